// The side panel's tab strip in a real browser: one section at a time, arrow
// keys, the choice kept across a reload, and sections that appear later.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, artifactPath } from './support.mjs';
import { openWorkbench as openSignedIn } from './workbench_page.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const openWorkbench = () => openSignedIn(browser, server.address);

const tabNames = (page) => page.locator('#side-panel [role="tab"]').allTextContents();
const selectedTab = (page) => page.locator('#side-panel [role="tab"][aria-selected="true"]').textContent();
const visiblePanels = (page) => page.locator('#side-panel [role="tabpanel"]:visible').evaluateAll((nodes) => nodes.map((node) => node.id));

test('each titled section is one tab, shown alone, reachable by arrow keys and kept across a reload', async () => {
  const page = await openWorkbench();
  const names = await tabNames(page);
  assert.ok(names.includes('Git') && names.includes('AI'), names.join(','));
  assert.equal((await visiblePanels(page)).length, 1);

  await page.getByRole('tab', { name: 'Git' }).click();
  assert.deepEqual(await visiblePanels(page), ['git-section']);
  await page.keyboard.press('ArrowRight');
  const next = names[names.indexOf('Git') + 1];
  assert.equal(await selectedTab(page), next);
  assert.equal(await page.evaluate(() => document.activeElement.textContent), next);
  const shown = await visiblePanels(page);
  assert.equal(shown.length, 1);
  assert.equal(await page.locator(`#${shown[0]}`).getAttribute('aria-labelledby'),
    await page.getByRole('tab', { name: next }).getAttribute('id'));
  await page.keyboard.press('Home');
  assert.equal(await selectedTab(page), names[0]);
  await page.keyboard.press('End');
  assert.equal(await selectedTab(page), names[names.length - 1]);

  await page.getByRole('tab', { name: 'AI' }).click();
  await page.reload({ timeout: 90000 });
  await page.waitForSelector('body[data-ready="true"]');
  assert.equal(await selectedTab(page), 'AI');
  assert.deepEqual(await visiblePanels(page), ['slot-ai']);
  await page.close();
});

test('a section that gets a title and shows itself later gets its tab; hiding it again removes the tab', async () => {
  const page = await openWorkbench();
  await page.getByRole('tab', { name: 'Git' }).click();
  await page.evaluate(() => {
    const section = document.getElementById('slot-docker');
    section.textContent = 'containers here';
    section.dataset.title = 'Docker';
    section.hidden = false;
  });
  const docker = page.getByRole('tab', { name: 'Docker' });
  await docker.waitFor();
  // The choice the user made stays; the new section waits behind its tab.
  assert.equal(await selectedTab(page), 'Git');
  await docker.click();
  assert.deepEqual(await visiblePanels(page), ['slot-docker']);
  await page.screenshot({ path: artifactPath('side-tabs.png') });

  // A section added to the panel by script is picked up too.
  await page.evaluate(() => {
    const section = document.createElement('section');
    section.className = 'panel-section';
    section.id = 'slot-extra';
    section.dataset.title = 'Extra';
    document.getElementById('side-panel').append(section);
  });
  await page.getByRole('tab', { name: 'Extra' }).waitFor();

  await page.evaluate(() => { document.getElementById('slot-docker').hidden = true; });
  await page.waitForFunction(() => ![...document.querySelectorAll('#side-panel [role="tab"]')].some((tab) => tab.textContent === 'Docker'));
  // The shown section went away: another one takes its place.
  assert.equal((await visiblePanels(page)).length, 1);
  await page.close();
});
