// A 1 MB AI answer streamed into the AI panel in headless Chromium, from a
// loopback stand-in through orindel-server: the time from asking for the
// review to the whole answer on screen, and the page's worst long task
// meanwhile (the quiet-machine target is under 200 ms). Prints the median and
// range of RUNS runs of each.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser } from '../tests/e2e/support.mjs';
import { startStandIn, standInConfig } from '../tests/e2e/ai_stand_in.mjs';
import { longAnswer, piecesOf, sendAll } from '../tests/e2e/long_answer.mjs';

const RUNS = Number(process.env.RUNS || 5);

const summary = (values, unit, digits = 0) => {
  const sorted = [...values].sort((a, b) => a - b);
  const fmt = (v) => `${v.toFixed(digits)} ${unit}`;
  return `median ${fmt(sorted[Math.floor(sorted.length / 2)])}  (min ${fmt(sorted[0])}, max ${fmt(sorted.at(-1))}, ${values.length} runs)`;
};

async function oneRun(browser, server, file) {
  const page = await browser.newPage();
  await page.goto(server.pageAddress('/', { open: file }));
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  await page.getByRole('tab', { name: 'AI' }).click();
  await page.evaluate(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => { for (const entry of list.getEntries()) window.__longTasks.push(entry.duration); })
      .observe({ type: 'longtask' });
  });
  const stop = page.locator('#slot-ai').getByRole('button', { name: '停止' });
  const started = Date.now();
  await page.locator('#slot-ai').getByRole('button', { name: 'レビュー', exact: true }).click();
  await page.waitForFunction(() => document.querySelector('#slot-ai .ai-status')?.textContent.includes('回答が届きました'),
    null, { timeout: 120000, polling: 50 });
  const seconds = (Date.now() - started) / 1000;
  const worst = Math.max(0, ...await page.evaluate(() => window.__longTasks));
  await stop.isDisabled();
  await page.close();
  return { seconds, worst };
}

async function main() {
  const text = longAnswer().join('');
  const standIn = await startStandIn();
  let file;
  const server = await startServer((root) => {
    mkdirSync(join(root, 'project'));
    file = join(root, 'project', 'app.js');
    writeFileSync(file, 'export const answer = 42;\n');
    writeFileSync(join(root, 'tool', 'config.ini'), standInConfig(standIn.origin));
    return [join(root, 'project')];
  });
  const browser = await launchBrowser();
  try {
    const shown = [];
    const worst = [];
    for (let run = 0; run < RUNS + 1; run++) {
      standIn.answerWith(sendAll(piecesOf(text)));
      const figures = await oneRun(browser, server, file);
      // The first run warms the caches; it is not counted.
      if (run > 0) { shown.push(figures.seconds); worst.push(figures.worst); }
    }
    console.log(`chromium headless, ${text.length} characters in ${piecesOf(text).length} pieces, ${RUNS} runs`);
    console.log(`1 MB answer on screen (s):      ${summary(shown, 's', 2)}`);
    console.log(`1 MB answer worst long task:    ${summary(worst, 'ms')}`);
  } finally {
    await browser.close();
    await server.stop();
    await standIn.close();
  }
}

await main();
