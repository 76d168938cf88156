// Shared set-up of the page tests: orindel-server in a temporary program
// folder, and headless Chromium driven by playwright-core.
//
// With ORINDEL_WINDOWS_SERVER_EXE naming the Windows build's
// orindel-server.exe (scripts/test-windows sets it), that program is the
// server, run under Wine; otherwise ORINDEL_SERVER, the Linux build.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, realpathSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const WINDOWS_SERVER_EXE = process.env.ORINDEL_WINDOWS_SERVER_EXE || '';
const WINE_RUN = fileURLToPath(new URL('../../scripts/wine-run', import.meta.url));

// True when the server under test is the Windows build under Wine.
export const onWindowsServer = WINDOWS_SERVER_EXE !== '';

// A path of this test as the server takes it: under Wine the Linux file
// system is drive Z:, so /tmp/x is Z:\tmp\x there.
export function serverPath(linuxPath) {
  return onWindowsServer ? `Z:${linuxPath.replaceAll('/', '\\')}` : linuxPath;
}

// The same path as the service's answers and its pages give it: with "/"
// for every separator.
export function shownPath(linuxPath) {
  return onWindowsServer ? `Z:${linuxPath}` : linuxPath;
}

// A text as the service writes it into a new file: each LF as the system's
// line end. (A file that is there keeps the line ends it has.)
export function newFileText(text) {
  return onWindowsServer ? text.replaceAll('\n', '\r\n') : text;
}

// The command that starts the server with `args`.
function serverCommand(args) {
  if (onWindowsServer) return [WINE_RUN, resolve(WINDOWS_SERVER_EXE), ...args];
  return [resolve(process.env.ORINDEL_SERVER), ...args];
}

// `args` may be a function of the temporary root folder, for a test that
// puts a project there first; `env` may be one too (variables added to this
// process's own).
export async function startServer(args = [], { env = {} } = {}) {
  const root = realpathSync(mkdtempSync(join(tmpdir(), 'orindel-e2e-')));
  const tool = join(root, 'tool');
  mkdirSync(tool);
  if (typeof args === 'function') args = await args(root);
  if (typeof env === 'function') env = await env(root);
  // setpriv makes the kernel kill the server should this test process die
  // first. wine-run replaces itself with wine64, which is the Windows
  // program: the signal and SIGTERM reach the server itself either way. It
  // must not hold the output back as it does for test programs.
  const child = spawn('/usr/bin/setpriv', ['--pdeathsig', 'KILL', ...serverCommand(args)],
    { cwd: tool, env: { ...process.env, ...env, ORINDEL_WINE_RUN_TESTS: '' }, stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  let firstLine = await new Promise((resolve, reject) => {
    // Only a hang ends here; Wine starts a program more slowly.
    const timer = setTimeout(() => reject(new Error('no address from orindel-server')), onWindowsServer ? 60000 : 20000);
    createInterface({ input: child.stdout }).once('line', (line) => { clearTimeout(timer); resolve(line); });
    child.once('exit', (code) => reject(new Error(`orindel-server ended with ${code}`)));
  });
  // The first line is the start address with the access token
  // (http://127.0.0.1:PORT/?token=TOKEN): a page opened on it keeps the
  // token for its tab and sends it with every request.
  // The Windows build ends it with CR LF.
  firstLine = firstLine.replace(/\r$/, '');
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
    // Ends the server and waits for it, so that no file of the folder is
    // still open when it is removed.
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        const killer = setTimeout(() => child.kill('SIGKILL'), 10000);
        await exited;
        clearTimeout(killer);
      }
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
