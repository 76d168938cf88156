// The folder tree and the page's keys in a real browser against the real
// service: single clicks that open folders and preview files, the tree
// following the active tab and refreshing its marks by itself, deep folders
// scrolling sideways, the keys that move the focus or open one thing each,
// and the focus coming back to the editor after a dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, artifactPath } from './support.mjs';
import { makeProject } from './project_fixture.mjs';
import { escape, openWorkbench as openSignedIn, treeItem, waitFor } from './workbench_page.mjs';

// A chain of folders deep enough to pass any sensible width of the tree.
const DEEP = Array.from({ length: 14 }, (_, index) => `level-${index}-folder`);
const DEEP_FILE = 'the-deepest-file-with-a-long-name.txt';
const LONG_FOLDER = 'long';
const LONG_COUNT = 80;

let server;
let browser;
let project;

before(async () => {
  server = await startServer((root) => {
    project = makeProject(root);
    const deep = join(project, ...DEEP);
    mkdirSync(deep, { recursive: true });
    writeFileSync(join(deep, DEEP_FILE), 'deep\n');
    mkdirSync(join(project, LONG_FOLDER));
    for (let index = 0; index < LONG_COUNT; index++)
      writeFileSync(join(project, LONG_FOLDER, `file-${String(index).padStart(2, '0')}.txt`), `${index}\n`);
    return [project];
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const openWorkbench = () => openSignedIn(browser, server.address);
const tab = (page, name) => page.getByRole('tab', { name: new RegExp(`^${escape(name)}`) });
const tabTitles = (page) => page.locator('#tabs .tab-title').allTextContents();
const isPreview = (page, name) => tab(page, name).evaluate((node) =>
  node.classList.contains('preview') && getComputedStyle(node.querySelector('.tab-title')).fontStyle === 'italic');
const focusIn = (page, selector) => page.evaluate((inside) => Boolean(document.activeElement?.closest(inside)), selector);
const editorText = (page) => page.evaluate(() => window.monaco.editor.getEditors()[0].getValue());
const selectedRow = (page) => page.locator('#tree [role="treeitem"][aria-selected="true"] .tree-name').textContent({ timeout: 1000 });

async function clickIntoEditor(page) {
  await page.locator('.code-view .view-lines').first().click();
  await waitFor(() => focusIn(page, '.code-view .monaco-editor'), 'the editor to take the focus');
}

test('a click opens and closes a folder; a click previews a file, which the next click replaces and a double click or an edit keeps', async () => {
  const page = await openWorkbench();
  // Folders: a click on the row, or on its arrow, toggles it.
  await treeItem(page, 'src').click();
  await treeItem(page, 'app.js').waitFor();
  assert.equal(await treeItem(page, 'src').getAttribute('aria-expanded'), 'true');
  await treeItem(page, 'src').click();
  await treeItem(page, 'app.js').waitFor({ state: 'detached' });
  await treeItem(page, 'src').locator('.tree-icon').click();
  await treeItem(page, 'app.js').waitFor();

  // A file: one click shows it in the preview tab, the focus stays in the tree.
  await treeItem(page, 'notes.txt').click();
  await tab(page, 'notes.txt').waitFor();
  assert.equal(await isPreview(page, 'notes.txt'), true);
  assert.equal(await focusIn(page, '#tree'), true);
  await treeItem(page, 'README.md').click();
  await tab(page, 'README.md').waitFor();
  await tab(page, 'notes.txt').waitFor({ state: 'detached' });
  assert.deepEqual(await tabTitles(page), ['README.md']);
  assert.equal(await isPreview(page, 'README.md'), true);
  await page.screenshot({ path: artifactPath('tree-preview-tab.png') });

  // A double click keeps the file: the next preview gets a tab of its own.
  await treeItem(page, 'README.md').dblclick();
  await waitFor(async () => !(await isPreview(page, 'README.md')), 'README.md to be kept');
  await treeItem(page, 'new.txt').click();
  await tab(page, 'new.txt').waitFor();
  assert.deepEqual(await tabTitles(page), ['README.md', 'new.txt']);

  // An edit keeps the preview's file too, and a double click on its tab.
  await waitFor(async () => (await editorText(page)) === 'brand new\n', 'the text of new.txt');
  await clickIntoEditor(page);
  await page.keyboard.type('edited ');
  await waitFor(async () => !(await isPreview(page, 'new.txt')), 'new.txt to be kept after the edit');
  await treeItem(page, 'many.md').click();
  await tab(page, 'many.md').waitFor();
  assert.deepEqual(await tabTitles(page), ['README.md', 'new.txt', 'many.md']);
  await tab(page, 'many.md').dblclick();
  assert.equal(await isPreview(page, 'many.md'), false);
  await treeItem(page, 'notes.txt').click();
  await tab(page, 'notes.txt').waitFor();
  assert.deepEqual(await tabTitles(page), ['README.md', 'new.txt', 'many.md', 'notes.txt']);

  // Clicks in quick turn: the last file clicked is the one previewed.
  await treeItem(page, 'app.js').click();
  await treeItem(page, 'logo.png').click();
  await tab(page, 'logo.png').waitFor();
  await waitFor(async () => (await tabTitles(page)).join() === 'README.md,new.txt,many.md,logo.png', 'one preview, of logo.png');
  await page.close();
});

test('the tree follows the active tab, scrolling its row into view, and leaves folders as they are', async () => {
  const page = await openWorkbench();
  const tree = page.locator('#tree');
  const scrollTo = (top) => tree.evaluate((node, value) => { node.scrollTop = value; }, top);
  const last = `file-${LONG_COUNT - 1}.txt`;
  await treeItem(page, 'src').click();
  await treeItem(page, LONG_FOLDER).click();
  await treeItem(page, 'file-00.txt').waitFor();
  await scrollTo(1e6);
  await treeItem(page, 'app.js').dblclick();
  await tab(page, 'app.js').waitFor();
  await treeItem(page, last).dblclick();
  await tab(page, last).waitFor();

  for (const name of ['app.js', last]) {
    await scrollTo(0);
    await tab(page, name).click();
    await waitFor(async () => (await selectedRow(page)) === name, `the row of ${name} to be selected`);
    const [row, shown] = await Promise.all([treeItem(page, name).boundingBox(), tree.boundingBox()]);
    assert.ok(row.y >= shown.y && row.y + row.height <= shown.y + shown.height, `${name}: row at ${row.y}, tree ${shown.y}..${shown.y + shown.height}`);
  }

  // A file whose folder is closed: the selection stays and the folder stays closed.
  await scrollTo(0);
  await treeItem(page, LONG_FOLDER).click();
  await treeItem(page, 'file-00.txt').waitFor({ state: 'detached' });
  await tab(page, 'app.js').click();
  await waitFor(async () => (await selectedRow(page)) === 'app.js', 'the row of app.js to be selected');
  await tab(page, last).click();
  assert.equal(await selectedRow(page), 'app.js');
  assert.equal(await treeItem(page, LONG_FOLDER).getAttribute('aria-expanded'), 'false');
  await page.screenshot({ path: artifactPath('tree-follows-tab.png') });
  await page.close();
});

// Each way the window tells that the user is back, with the file it changes
// meanwhile and the mark that change gets.
const COMEBACKS = [
  { how: 'focus', signal: () => window.dispatchEvent(new Event('focus')), file: 'README.md' },
  { how: 'visibilitychange', signal: () => document.dispatchEvent(new Event('visibilitychange')), file: 'notes-extra.txt' },
];
for (const { how, signal, file } of COMEBACKS) {
  test(`coming back to the window (${how}) refreshes the marks, keeping expanded folders and the scroll`, async () => {
    const page = await openWorkbench();
    await treeItem(page, 'src').click();
    await treeItem(page, LONG_FOLDER).click();
    await treeItem(page, 'file-00.txt').waitFor();
    const tree = page.locator('#tree');
    const scrolled = await tree.evaluate((node) => { node.scrollTop = 300; return node.scrollTop; });
    assert.ok(scrolled > 0);

    // Changes made outside the program: a file of the top folder, and a new
    // file in an expanded folder that lists beside the rows in view.
    const added = `file-05-${how}.txt`;
    writeFileSync(join(project, file), 'changed outside\n');
    writeFileSync(join(project, LONG_FOLDER, added), 'new\n');
    await page.evaluate(signal);
    await treeItem(page, added).waitFor();
    assert.equal(await tree.evaluate((node) => node.scrollTop), scrolled);
    // The files of the top folder list after the folders, at the end.
    await tree.evaluate((node) => { node.scrollTop = node.scrollHeight; });
    await waitFor(async () => (await treeItem(page, file).locator('.git-mark').textContent({ timeout: 1000 })) === (file === 'README.md' ? 'M' : 'U'),
      `the mark of ${file}`);
    await tree.evaluate((node) => { node.scrollTop = 0; });
    assert.equal(await treeItem(page, LONG_FOLDER).getAttribute('aria-expanded'), 'true');
    await tree.evaluate((node) => { node.scrollTop = node.scrollHeight; });
    assert.equal(await treeItem(page, 'src').getAttribute('aria-expanded'), 'true');
    await page.close();
  });
}

test('deep folders scroll sideways, every name keeping its whole width', async () => {
  const page = await openWorkbench();
  await page.locator('#layout').evaluate((layout) => layout.style.setProperty('--folder-width', '200px'));
  for (const name of DEEP) await treeItem(page, name).click();
  const name = treeItem(page, DEEP_FILE).locator('.tree-name');
  await name.waitFor();
  assert.equal(await name.evaluate((node) => node.scrollWidth <= node.clientWidth && node.getBoundingClientRect().width > 200), true,
    'the deepest name is not cut');
  const tree = page.locator('#tree');
  assert.equal(await tree.evaluate((node) => node.scrollWidth > node.clientWidth), true, 'the tree scrolls sideways');
  // Change marks stay in sight at the tree's right edge, scrolled or not.
  for (const left of [0, 1e6]) {
    await tree.evaluate((node, value) => { node.scrollLeft = value; }, left);
    const [mark, box] = await Promise.all([treeItem(page, 'notes.txt').locator('.git-mark').boundingBox(), tree.boundingBox()]);
    assert.ok(mark.x >= box.x && mark.x + mark.width <= box.x + box.width, `the mark of notes.txt at ${mark.x}, scrolled to ${left}`);
  }
  await tree.evaluate((node) => { node.scrollLeft = node.scrollWidth; });
  const [box, shown] = await Promise.all([name.boundingBox(), tree.boundingBox()]);
  assert.ok(box.x + box.width <= shown.x + shown.width, 'the end of the deepest name can be scrolled into view');
  await page.screenshot({ path: artifactPath('tree-deep-sideways.png') });
  await page.close();
});

test('row tooltips go while the context menu is open and come back after it', async () => {
  const page = await openWorkbench();
  const titled = () => page.locator('#tree [title]').count();
  assert.ok((await titled()) > 0);
  await treeItem(page, 'notes.txt').click({ button: 'right' });
  await page.getByRole('menu').waitFor();
  assert.equal(await titled(), 0);
  await page.keyboard.press('Escape');
  await page.getByRole('menu').waitFor({ state: 'detached' });
  assert.ok((await titled()) > 0);
  await page.close();
});

test('Ctrl+Shift+E and Ctrl+Shift+A move the focus from the editor to the tree and to the AI panel', async () => {
  const page = await openWorkbench();
  await treeItem(page, 'notes.txt').dblclick();
  await tab(page, 'notes.txt').waitFor();
  await page.locator('#side-panel').getByRole('tab', { name: 'Git', exact: true }).click();

  await clickIntoEditor(page);
  await page.keyboard.press('Control+Shift+E');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('role')), 'treeitem');
  assert.equal(await page.evaluate(() => document.activeElement.querySelector('.tree-name').textContent), 'notes.txt');

  await clickIntoEditor(page);
  await page.keyboard.press('Control+Shift+A');
  assert.equal(await page.locator('#side-panel').getByRole('tab', { name: 'AI', exact: true }).getAttribute('aria-selected'), 'true');
  assert.equal(await focusIn(page, '#slot-ai'), true);
  assert.equal(await page.locator('#slot-ai').isVisible(), true);
  await page.screenshot({ path: artifactPath('keys-ai-panel.png') });
  // Nothing was typed into the file on the way.
  assert.equal(await editorText(page), 'third\n');
  await page.close();
});

// Keys pressed in the editor that open a page of their own, each once, and
// never the editor's command palette as well.
const PAGE_KEYS = [
  { key: 'F1', page: '/static/instructions.html' },
  { key: 'Control+Shift+F', page: '/static/grep.html' },
];
for (const { key, page: address } of PAGE_KEYS) {
  test(`${key} in the editor opens ${address} and nothing else`, async () => {
    const page = await openWorkbench();
    await treeItem(page, 'notes.txt').dblclick();
    await clickIntoEditor(page);
    const opened = [];
    page.context().on('page', (other) => opened.push(other));
    const popup = page.waitForEvent('popup');
    await page.keyboard.press(key);
    const other = await popup;
    assert.equal(new URL(other.url()).pathname, address);
    await other.close();
    assert.equal(opened.length, 1);
    assert.equal(await page.locator('.quick-input-widget:visible').count(), 0);
    assert.equal(await editorText(page), 'third\n');
    await page.close();
  });
}

test('Ctrl+P finds a file of the folder by a fuzzy part of its path and opens it; Escape leaves everything as it was', async () => {
  const page = await openWorkbench();
  await treeItem(page, 'notes.txt').dblclick();
  await clickIntoEditor(page);
  await page.keyboard.press('Control+P');
  const dialog = page.getByRole('dialog', { name: 'ファイルを開く' });
  const field = dialog.getByRole('combobox');
  await field.waitFor();
  assert.equal(await page.locator('.quick-input-widget:visible').count(), 0);
  // Letters of the deep file's name, in order but not together.
  await field.fill('dpstfile');
  const first = dialog.getByRole('option').first();
  await waitFor(async () => (await first.getAttribute('title')) === `${DEEP.join('/')}/${DEEP_FILE}`, 'the deep file ranked first');
  assert.match(await dialog.locator('.quick-open-note').textContent(), /件中 1 件を表示/);
  await page.screenshot({ path: artifactPath('quick-open.png') });
  await page.keyboard.press('Enter');
  await tab(page, DEEP_FILE).waitFor();
  assert.equal(await dialog.count(), 0);
  assert.equal(await editorText(page), 'deep\n');

  // The arrows choose among several; Escape closes without opening.
  await page.keyboard.press('Control+P');
  await field.fill('app');
  await waitFor(async () => (await dialog.getByRole('option').count()) >= 1, 'matches for app');
  assert.equal(await dialog.getByRole('option').first().getAttribute('title'), 'src/app.js');
  await page.keyboard.press('Escape');
  assert.equal(await dialog.count(), 0);
  assert.deepEqual(await tabTitles(page), ['notes.txt', DEEP_FILE]);
  await page.close();
});

test('the editor\'s command palette opens on Ctrl+Shift+P', async () => {
  const page = await openWorkbench();
  await treeItem(page, 'notes.txt').dblclick();
  await clickIntoEditor(page);
  await page.keyboard.press('Control+Shift+P');
  await page.locator('.quick-input-widget').waitFor({ state: 'visible' });
  await page.screenshot({ path: artifactPath('keys-command-palette.png') });
  await page.keyboard.press('Escape');
  await page.close();
});

test('after a save question opened from the editor, typing goes on in the editor', async () => {
  const file = join(project, 'conflict.txt');
  writeFileSync(file, 'loaded\n');
  const page = await openWorkbench();
  await treeItem(page, 'conflict.txt').dblclick();
  await waitFor(async () => (await editorText(page)) === 'loaded\n', 'the text of conflict.txt');
  await clickIntoEditor(page);
  await page.keyboard.press('Control+End');
  await page.keyboard.type('mine');
  writeFileSync(file, 'theirs\n');
  await page.keyboard.press('Control+s');
  const question = page.getByRole('dialog', { name: '「conflict.txt」の保存' });
  await question.waitFor({ timeout: 10000 });
  await page.keyboard.press('Escape');
  await question.waitFor({ state: 'detached' });
  assert.equal(await focusIn(page, '.code-view .monaco-editor'), true);
  await page.keyboard.type('!');
  assert.equal(await editorText(page), 'loaded\nmine!');
  assert.equal(readFileSync(file, 'utf8'), 'theirs\n');
  await page.close();
});

// Ways to leave the fix dialog without applying; each ends in the editor.
const FIX_EXITS = [
  { how: '破棄', leave: (dialog) => dialog.getByRole('button', { name: '破棄' }).click() },
  { how: 'Escape', leave: (dialog, page) => page.keyboard.press('Escape') },
];
for (const { how, leave } of FIX_EXITS) {
  test(`leaving the fix dialog by ${how} gives the focus back to the editor`, async () => {
    const page = await openWorkbench();
    await treeItem(page, 'notes.txt').dblclick();
    await waitFor(async () => (await editorText(page)) === 'third\n', 'the text of notes.txt');
    await clickIntoEditor(page);
    await page.getByRole('button', { name: '差分補正' }).click();
    const dialog = page.locator('.fix-dialog');
    await dialog.waitFor();
    await leave(dialog, page);
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await focusIn(page, '.code-view .monaco-editor'), true);
    await page.close();
  });
}

test('a tab with unsaved changes closes from its × after the question, leaving the file as it was', async () => {
  const page = await openWorkbench();
  await treeItem(page, 'many.md').dblclick();
  await tab(page, 'many.md').waitFor();
  await clickIntoEditor(page);
  await page.keyboard.type('draft');
  await page.getByRole('button', { name: '閉じる: many.md' }).click();
  const question = page.getByRole('dialog');
  await question.waitFor();
  assert.match(await question.textContent(), /「many\.md」には保存していない変更があります。/);
  await question.getByRole('button', { name: 'OK' }).click();
  await tab(page, 'many.md').waitFor({ state: 'detached' });
  assert.equal(readFileSync(join(project, 'many.md'), 'utf8'), 'needle\n'.repeat(600));
  await page.close();
});
