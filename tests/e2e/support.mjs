// Shared set-up of the page tests: orindel-server in a temporary program
// folder, and headless Chromium driven by playwright-core.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, realpathSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

// `args` may be a function of the temporary root folder, for a test that
// puts a project there first; `env` may be one too (variables added to this
// process's own).
export async function startServer(args = [], { env = {} } = {}) {
  const root = realpathSync(mkdtempSync(join(tmpdir(), 'orindel-e2e-')));
  const tool = join(root, 'tool');
  mkdirSync(tool);
  if (typeof args === 'function') args = await args(root);
  if (typeof env === 'function') env = await env(root);
  // setpriv makes the kernel kill the server should this test process die first.
  const child = spawn('/usr/bin/setpriv', ['--pdeathsig', 'KILL', resolve(process.env.ORINDEL_SERVER), ...args],
    { cwd: tool, env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'inherit'] });
  const firstLine = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no address from orindel-server')), 20000);
    createInterface({ input: child.stdout }).once('line', (line) => { clearTimeout(timer); resolve(line); });
    child.once('exit', (code) => reject(new Error(`orindel-server ended with ${code}`)));
  });
  // The first line is the start address with the access token
  // (http://127.0.0.1:PORT/?token=TOKEN): a page opened on it keeps the
  // token for its tab and sends it with every request.
  const url = new URL(firstLine);
  const token = url.searchParams.get('token');
  return {
    root, tool, address: firstLine, port: Number(url.port), token,
    origin: url.origin,
    // The start address under another loopback name.
    addressFor(host) { return `http://${host}:${url.port}/?token=${token}`; },
    // A page of the service (such as '/static/grep.html') with `params` and
    // the token, as a new tab must be opened to be signed in.
    pageAddress(path, params = {}) {
      return `${url.origin}${path}?${new URLSearchParams({ ...params, token })}`;
    },
    async stop() {
      child.kill('SIGTERM');
      rmSync(root, { recursive: true, force: true });
    },
  };
}

// Where the tests keep their screenshots.
export function artifactPath(name) {
  const folder = process.env.ORINDEL_E2E_ARTIFACTS || join(process.cwd(), 'e2e-artifacts');
  mkdirSync(folder, { recursive: true });
  return join(folder, name);
}

// No connection leaves this machine: Chromium's own background traffic is off.
const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                       '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// A browser whose contexts start empty, for tests that need several separate
// cookie jars.
export async function launchBrowserWithContexts() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: CHROMIUM_ARGS,
  });
}

export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'orindel-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    viewport: { width: 1400, height: 860 },
    args: CHROMIUM_ARGS,
  });
  // The persistent context stands in for the browser: newPage() and close().
  const close = context.close.bind(context);
  context.close = async () => { await close(); rmSync(profile, { recursive: true, force: true }); };
  return context;
}
