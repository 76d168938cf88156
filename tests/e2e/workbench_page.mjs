// Helpers for page tests that drive the main page: open it signed in, find
// tree entries, wait for a condition, change settings through the service.
import assert from 'node:assert/strict';

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

export const treeItem = (page, name) => page.getByRole('treeitem', { name: new RegExp(`^${escape(name)}`) });

export async function openWorkbench(browser, address) {
  const page = await browser.newPage();
  await page.goto(address);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  return page;
}

export async function waitFor(check, what) {
  for (let i = 0; i < 100; i++) {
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
