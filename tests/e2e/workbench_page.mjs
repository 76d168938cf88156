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

// Checks every 100 ms, `tries` times. A check that throws counts as not yet
// true, and the last such failure is named when the wait gives up. Reads of
// the page inside a check should carry a short timeout of their own
// ({ timeout: 1000 }); a check that still hangs is given up once the whole
// wait's time is spent, so a broken page fails in seconds with this message
// rather than after Playwright's default for every try.
export async function waitFor(check, what, tries = 100) {
  const giveUpAt = Date.now() + tries * 100 + 2000;
  let failure = null;
  for (let i = 0; i < tries && Date.now() < giveUpAt; i++) {
    let timer;
    const outOfTime = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error('the check did not finish')), Math.max(0, giveUpAt - Date.now()));
    });
    try {
      if (await Promise.race([check(), outOfTime])) return;
      failure = null;
    } catch (error) {
      failure = error;
    } finally {
      clearTimeout(timer);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const why = failure ? ` (the last check failed: ${String(failure.message).split('\n')[0]})` : '';
  assert.fail(`timed out waiting for ${what}${why}`);
}

// Stores `changes` over the current settings, as the settings dialog would,
// without telling the page.
export async function changeSettings(page, changes) {
  const status = await page.evaluate(async (wanted) => {
    const authorization = `Bearer ${sessionStorage.getItem('orindel-access-token')}`;
    const current = await (await fetch('/api/settings', { headers: { Authorization: authorization } })).json();
    const answer = await fetch('/api/settings', {
      method: 'POST', headers: { 'Content-Type': 'application/json', Authorization: authorization },
      body: JSON.stringify({ ...current, ...wanted }),
    });
    return answer.status;
  }, changes);
  assert.equal(status, 200);
}
