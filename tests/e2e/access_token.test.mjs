// The access token in a real browser: the printed start address signs the
// page in, the token leaves the address bar and never reaches another server
// of 127.0.0.1 (no cookie holds it), a reload keeps the session, pictures
// and the search window still work, and two services at once each keep their
// own session in one browser.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import { startServer, launchBrowserWithContexts } from './support.mjs';

let servers = [];
let browser;
let project;

// A 2×2 PNG, so that the picture view has something real to decode.
function tinyPng() {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'ascii');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(2, 0);
  header.writeUInt32BE(2, 4);
  header[8] = 8; header[9] = 2;  // 8 bits, RGB
  const rows = Buffer.from([0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255]);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// Another local server, as any other account could run: records every
// request's head.
function startRecorder() {
  const heads = [];
  const server = createServer((req, res) => {
    heads.push({ url: req.url, headers: req.rawHeaders.join('\n') });
    res.writeHead(200, { 'Content-Type': 'text/html', 'Access-Control-Allow-Origin': '*' });
    res.end('<p>elsewhere</p>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    heads, origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close(),
  })));
}

before(async () => {
  servers = [
    await startServer((root) => {
      project = join(root, 'project');
      mkdirSync(project);
      writeFileSync(join(project, 'logo.png'), tinyPng());
      writeFileSync(join(project, 'notes.md'), 'needle in the notes\n');
      return [project];
    }),
    await startServer(),
  ];
  browser = await launchBrowserWithContexts();
});

after(async () => {
  await browser?.close();
  for (const server of servers) await server.stop();
});

async function openSignedIn(context, server) {
  const page = await context.newPage();
  await page.goto(server.address);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  return page;
}

test('the token reaches no other server of 127.0.0.1, and a reload keeps the session', async () => {
  const recorder = await startRecorder();
  const context = await browser.newContext();
  const [server] = servers;
  const page = await openSignedIn(context, server);
  assert.equal(page.url(), `${server.origin}/`, 'the token is out of the address bar');
  assert.deepEqual(await context.cookies(), [], 'no cookie');

  // The workbench's own policy keeps its pages from asking other origins;
  // the user can still follow a link or type an address, and from there a
  // page asks its own server with the browser's credentials and pictures.
  // A cookie of 127.0.0.1 would go with every one of these.
  await page.goto(`${recorder.origin}/followed`);
  await page.evaluate(async () => {
    await fetch('/fetched', { credentials: 'include' }).catch(() => {});
    await new Promise((resolve) => {
      const picture = new Image();
      picture.onload = picture.onerror = resolve;
      picture.src = '/picture.png';
    });
  });
  const other = await context.newPage();
  await other.goto(`${recorder.origin}/typed`);
  await other.close();
  recorder.close();
  const asked = recorder.heads.map((head) => head.url).filter((url) => url !== '/favicon.ico').sort();
  assert.deepEqual(asked, ['/fetched', '/followed', '/picture.png', '/typed']);
  for (const head of recorder.heads) {
    assert.ok(!head.headers.includes(server.token), `${head.url} carried the token:\n${head.headers}`);
    assert.doesNotMatch(head.headers, /orindel/i, head.url);
  }

  // Back on the workbench and reloaded: still signed in, with no token in sight.
  await page.goto(`${server.origin}/`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  assert.equal(await page.textContent('#status-path'), project);
  await context.close();
});

test('pictures and the search window work without a cookie', async () => {
  const context = await browser.newContext();
  const [server] = servers;
  const page = await openSignedIn(context, server);
  await page.getByRole('treeitem', { name: /^logo\.png/ }).dblclick();
  const picture = page.locator('img[alt="logo.png"]');
  await picture.waitFor({ timeout: 15000 });
  await page.waitForFunction(() => document.querySelector('img[alt="logo.png"]')?.naturalWidth === 2, null, { timeout: 15000 });

  const [search] = await Promise.all([page.waitForEvent('popup'), page.locator('#open-search').click()]);
  await search.waitForLoadState();
  assert.doesNotMatch(search.url(), /token=/, 'the search window took the token out of its address');
  await search.getByLabel('キーワード').fill('needle');
  await search.getByLabel('キーワード').press('Enter');
  await search.locator('.result-line').first().waitFor({ timeout: 15000 });
  await search.reload();
  await search.getByLabel('キーワード').fill('needle');
  await search.getByLabel('キーワード').press('Enter');
  await search.locator('.result-line').first().waitFor({ timeout: 15000 });
  assert.deepEqual(await context.cookies(), []);
  await context.close();
});

test('two services in one browser each keep their own session', async () => {
  const context = await browser.newContext();
  const pages = [];
  for (const server of servers) {
    const page = await openSignedIn(context, server);
    pages.push(page);
  }
  assert.equal(await pages[1].textContent('#status-path'), servers[1].tool);
  for (const [i, page] of pages.entries()) {
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
    const status = await page.evaluate(async () => (await fetch('/api/init_state', {
      headers: { Authorization: `Bearer ${sessionStorage.getItem('orindel-access-token')}` },
    })).status);
    assert.equal(status, 200, `page ${i}`);
  }
  await context.close();
});

test('a browser without the token reaches no data', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const shell = await page.goto(`${servers[0].origin}/`);
  assert.equal(shell.status(), 200, 'the page itself holds nothing of the user');
  const refusal = page.getByRole('dialog', { name: '起動に失敗しました' });
  await refusal.waitFor({ timeout: 30000 });
  assert.match(await refusal.textContent(), /アクセストークンがないか、正しくありません。/);
  const answers = await page.evaluate(async () => Promise.all(
    ['/api/init_state', '/api/image?filepath=logo.png'].map(async (path) => (await fetch(path)).status)));
  assert.deepEqual(answers, [403, 403]);
  const wrong = await page.goto(`${servers[0].origin}/?token=${servers[1].token}`);
  assert.equal(wrong.status(), 403, 'a wrong token in the start address is refused');
  await context.close();
});
