// Helpers for page tests that drive the main page: open it signed in, find
// tree entries, wait for a condition, change settings through the service.
import assert from 'node:assert/strict';

export const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

export const treeItem = (page, name) => page.getByRole('treeitem', { name: new RegExp(`^${escape(name)}`) });

// `beforeLoad(page)` runs before the page loads (to listen to its console).
// The first load of the editor's scripts can be slow on a busy machine.
export async function openWorkbench(browser, address, { beforeLoad } = {}) {
  const page = await browser.newPage();
  beforeLoad?.(page);
  await page.goto(address, { timeout: 90000 });
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  return page;
}

// Checks every 100 ms, `tries` times.
export async function waitFor(check, what, tries = 100) {
  for (let i = 0; i < tries; i++) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}

// Stores `changes` over the current settings, as the settings dialog would,
// without telling the page.
export async function changeSettings(page, changes) {
  const status = await page.evaluate(async (wanted) => {
    const current = await (await fetch('/api/settings')).json();
    const answer = await fetch('/api/settings', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ ...current, ...wanted }),
    });
    return answer.status;
  }, changes);
  assert.equal(status, 200);
}
