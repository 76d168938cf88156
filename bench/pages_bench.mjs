// Speed of the main page in headless Chromium against orindel-server:
//  - navigation to interactive (tree shown, editor ready) with a 1,000-entry folder;
//  - a 10,000-entry folder listed and rendered, from the listing's answer arriving;
//  - a 1 MB file opened in a tab, from the double click to the text in the editor.
// Prints the median and the range of RUNS runs of each.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser } from '../tests/e2e/support.mjs';

const RUNS = Number(process.env.RUNS || 7);

function folderOf(root, name, count) {
  const folder = join(root, name);
  mkdirSync(folder);
  for (let i = 0; i < count; i++) writeFileSync(join(folder, `file-${String(i).padStart(5, '0')}.txt`), '');
  for (let i = 0; i < count / 100; i++) mkdirSync(join(folder, `dir-${i}`));
  return folder;
}

function bigFile(root) {
  const line = "export function work(value) { return String(value).padStart(8, '0') + ' done'; } // filler\n";
  const path = join(root, 'big.js');
  writeFileSync(path, line.repeat(Math.ceil(1024 * 1024 / line.length)));
  return path;
}

const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const fmt = (v) => `${v.toFixed(0)} ms`;
  return `median ${fmt(sorted[Math.floor(sorted.length / 2)])}  (min ${fmt(sorted[0])}, max ${fmt(sorted[sorted.length - 1])}, ${values.length} runs)`;
};

async function measure(browser, address, what) {
  const page = await browser.newPage();
  await page.goto(address);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  const figure = await page.evaluate(what);
  await page.close();
  return figure;
}

async function main() {
  let small, large, big;
  const server = await startServer((root) => {
    small = folderOf(root, 'small', 1000);
    large = folderOf(root, 'large', 10000);
    big = bigFile(root);
    return [small];
  });
  const browser = await launchBrowser();
  try {
    const interactive = [];
    const rendered = [];
    const opened = [];
    for (let run = 0; run < RUNS + 1; run++) {
      // First run warms the caches; it is not counted.
      const keep = run > 0;
      const ready = await measure(browser, server.address, () => performance.getEntriesByName('workbench-ready')[0].startTime);
      const render = await measure(browser, server.pageAddress('/', { open: join(large, 'file-00000.txt') }), () => {
        const answer = performance.getEntriesByType('resource').filter((entry) => entry.name.includes('/api/explore'))[0];
        return performance.getEntriesByName('tree-rendered')[0].startTime - answer.responseEnd;
      });
      const page = await browser.newPage();
      await page.goto(server.pageAddress('/', { open: join(large, 'file-00000.txt') }));
      await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
      await page.evaluate((path) => window.dispatchEvent(new MessageEvent('message', {
        origin: location.origin, data: { type: 'open-file', path } })), big);
      await page.waitForFunction(() => performance.getEntriesByName('file-shown').length >= 2, null, { timeout: 30000 });
      const open = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
        const start = performance.getEntriesByName('file-open-start').at(-1).startTime;
        resolve(performance.now() - start);
      }))));
      await page.close();
      if (keep) { interactive.push(ready); rendered.push(render); opened.push(open); }
    }
    console.log(`chromium headless, ${RUNS} runs each`);
    console.log(`main page interactive, 1,000-entry folder:       ${summary(interactive)}`);
    console.log(`10,000-entry folder rendered after its answer:   ${summary(rendered)}`);
    console.log(`1 MB file opened in a tab (to painted):          ${summary(opened)}`);
  } finally {
    await browser.close();
    await server.stop();
  }
}

await main();
