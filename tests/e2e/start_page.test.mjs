// The start page in a real browser: it loads through the request guard under
// both loopback names, asks the service for its start folder, and reports its
// own script failures to the error log.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser } from './support.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

for (const host of ['127.0.0.1', 'localhost']) {
  test(`the start page loads and calls the service at ${host}`, async () => {
    const page = await browser.newPage();
    await page.goto(server.addressFor(host));
    await page.waitForSelector('body[data-ready="true"]', { timeout: 15000 });
    assert.equal(await page.textContent('#status-path'), server.tool);
    await page.close();
  });
}

test('a script failure of the page reaches the error log', async () => {
  const page = await browser.newPage();
  await page.goto(server.address);
  await page.waitForSelector('body[data-ready="true"]');
  // The pages allow no inline script, so the failure is planted from outside.
  await page.evaluate(() => { setTimeout(() => { throw new Error('boom from the page'); }, 0); });
  const logFile = join(server.tool, 'error.log');
  for (let i = 0; i < 50 && !(existsSync(logFile) && readFileSync(logFile, 'utf8').includes('boom')); i++) {
    await new Promise((r) => setTimeout(r, 100));
  }
  const log = readFileSync(logFile, 'utf8');
  assert.match(log, /\[ERROR\] \[Frontend JS Error\] Uncaught Error: boom from the page\n  File: .*, Line: \d+, Col: \d+\n  Trace: Error: boom from the page/);
  await page.close();
});

test('a page of another site cannot call the service', async () => {
  const page = await browser.newPage();
  // A page served from another origin (here: a data URL) tries a JSON call.
  await page.goto('data:text/html,<p>elsewhere</p>');
  const outcome = await page.evaluate(async (address) => {
    try {
      const res = await fetch(address + '/api/log/error', {
        method: 'POST', headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ message: 'intruder', source: 'x', lineno: 1, colno: 1, error_str: '' }),
      });
      return 'status ' + res.status;
    } catch (e) {
      return 'blocked';
    }
  }, server.origin);
  assert.notEqual(outcome, 'status 200');
  const logFile = join(server.tool, 'error.log');
  const log = existsSync(logFile) ? readFileSync(logFile, 'utf8') : '';
  assert.ok(!log.includes('intruder'));
  await page.close();
});
