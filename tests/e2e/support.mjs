// Shared set-up of the page tests: orindel-server in a temporary program
// folder, and headless Chromium driven by playwright-core.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, realpathSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

export async function startServer(args = []) {
  const root = realpathSync(mkdtempSync(join(tmpdir(), 'orindel-e2e-')));
  const tool = join(root, 'tool');
  mkdirSync(tool);
  // setpriv makes the kernel kill the server should this test process die first.
  const child = spawn('/usr/bin/setpriv', ['--pdeathsig', 'KILL', resolve(process.env.ORINDEL_SERVER), ...args],
    { cwd: tool, stdio: ['ignore', 'pipe', 'inherit'] });
  const firstLine = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no address from orindel-server')), 20000);
    createInterface({ input: child.stdout }).once('line', (line) => { clearTimeout(timer); resolve(line); });
    child.once('exit', (code) => reject(new Error(`orindel-server ended with ${code}`)));
  });
  // The first line is the start address with the access token
  // (http://127.0.0.1:PORT/?token=TOKEN): opening it as it is signs the
  // browser in with a cookie.
  const url = new URL(firstLine);
  const token = url.searchParams.get('token');
  return {
    root, tool, address: firstLine, port: Number(url.port), token,
    origin: url.origin,
    // The start address under another loopback name.
    addressFor(host) { return `http://${host}:${url.port}/?token=${token}`; },
    async stop() {
      child.kill('SIGTERM');
      rmSync(root, { recursive: true, force: true });
    },
  };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}
