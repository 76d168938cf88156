// The access token in a real browser: the printed start address signs the
// browser in with a cookie and leaves the token out of the address bar, and
// two services at once each keep their own session in one browser.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowserWithContexts } from './support.mjs';

let servers = [];
let browser;

before(async () => {
  servers = [await startServer(), await startServer()];
  browser = await launchBrowserWithContexts();
});

after(async () => {
  await browser?.close();
  for (const server of servers) await server.stop();
});

test('two services in one browser each keep their own session', async () => {
  const context = await browser.newContext();
  const pages = [];
  for (const server of servers) {
    const page = await context.newPage();
    await page.goto(server.address);
    await page.waitForSelector('body[data-ready="true"]', { timeout: 15000 });
    assert.equal(page.url(), `${server.origin}/`);
    assert.equal(await page.textContent('#status-path'), server.tool);
    pages.push(page);
  }
  // Both cookies live side by side; each service takes its own, and the
  // page's scripts cannot read either.
  const names = (await context.cookies()).map((c) => c.name).sort();
  assert.deepEqual(names, servers.map((s) => `orindel_token_${s.port}`).sort());
  for (const [i, page] of pages.entries()) {
    const outcome = await page.evaluate(async () => {
      const res = await fetch('/api/init_state');
      return { status: res.status, cookie: document.cookie };
    });
    assert.deepEqual(outcome, { status: 200, cookie: '' }, `page ${i}`);
  }
  await context.close();
});

test('a browser without the token gets nothing', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const res = await page.goto(`${servers[0].origin}/`);
  assert.equal(res.status(), 403);
  const wrong = await page.goto(`${servers[0].origin}/?token=${servers[1].token}`);
  assert.equal(wrong.status(), 403);
  assert.deepEqual(await context.cookies(), []);
  await context.close();
});
