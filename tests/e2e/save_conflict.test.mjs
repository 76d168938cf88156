// A file changed, deleted or made read-only by another program after it was
// opened is never overwritten unasked: Ctrl+S offers to compare, overwrite or
// take the disk's version instead.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, artifactPath } from './support.mjs';
import { escape, openWorkbench, treeItem, waitFor } from './workbench_page.mjs';

let server;
let browser;
let project;

before(async () => {
  server = await startServer((root) => {
    project = join(root, 'project');
    mkdirSync(project);
    writeFileSync(join(project, 'a.py'), 'loaded = 1\n');
    return [project];
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const file = () => join(project, 'a.py');
const onDisk = () => readFileSync(file(), 'utf8');
const editorText = (page) => page.evaluate(() => window.monaco.editor.getEditors()[0].getValue());
const conflict = (page) => page.getByRole('dialog', { name: '「a.py」の保存' });
const tab = (page, name) => page.getByRole('tab', { name: new RegExp(`^${escape(name)}`) });

async function openFile(page) {
  await treeItem(page, 'a.py').dblclick();
  await waitFor(async () => (await editorText(page)).startsWith('loaded') || (await editorText(page)).startsWith('theirs'),
    'a.py in the editor');
}

async function edit(page, text) {
  await page.locator('.code-view .view-lines').first().click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

async function saveAndWaitForQuestion(page) {
  await page.keyboard.press('Control+s');
  await conflict(page).waitFor({ timeout: 15000 });
}

test('a file changed on disk: compare, overwrite, or take the disk version', async () => {
  writeFileSync(file(), 'loaded = 1\n');
  const page = await openWorkbench(browser, server.address);
  await openFile(page);
  await edit(page, 'mine = 2\n');
  writeFileSync(file(), 'theirs = 3\n');

  // Compare: the disk's text beside the editor's, nothing written.
  await saveAndWaitForQuestion(page);
  assert.match(await conflict(page).textContent(), /他のプログラムで変更されています/);
  await page.screenshot({ path: artifactPath('save-conflict.png') });
  await conflict(page).getByRole('button', { name: '比較' }).click();
  await tab(page, 'a.py @ディスク').waitFor({ timeout: 15000 });
  assert.equal(onDisk(), 'theirs = 3\n');

  // Overwrite, asked for: the editor's text goes to disk.
  await tab(page, 'a.py').first().click();
  await saveAndWaitForQuestion(page);
  await conflict(page).getByRole('button', { name: '上書き保存' }).click();
  await waitFor(() => onDisk() === 'loaded = 1\nmine = 2\n', 'the editor text on disk');

  // The save answered the new version: the next save asks nothing.
  await edit(page, 'more = 4\n');
  await page.keyboard.press('Control+s');
  await waitFor(() => onDisk().endsWith('more = 4\n'), 'the second save on disk');
  assert.equal(await conflict(page).count(), 0);

  // Take the disk's version: the editor shows it, with nothing unsaved.
  await edit(page, 'dropped = 5\n');
  writeFileSync(file(), 'theirs again\n');
  await saveAndWaitForQuestion(page);
  await conflict(page).getByRole('button', { name: 'ディスクの内容を読み込む' }).click();
  await waitFor(async () => (await editorText(page)) === 'theirs again\n', 'the disk text in the editor');
  assert.equal(onDisk(), 'theirs again\n');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.tab.dirty').length), 0);
  await page.close();
});

test('a file deleted meanwhile is saved again only when asked; a read-only one is left alone', async () => {
  writeFileSync(file(), 'loaded = 1\n');
  const page = await openWorkbench(browser, server.address);
  await openFile(page);
  await edit(page, 'mine = 2\n');
  rmSync(file());
  await saveAndWaitForQuestion(page);
  assert.match(await conflict(page).textContent(), /削除されています/);
  assert.equal(await conflict(page).getByRole('button', { name: '比較' }).count(), 0);
  await conflict(page).getByRole('button', { name: 'キャンセル' }).click();
  assert.equal(existsSync(file()), false, 'cancelled: not re-created');
  await page.keyboard.press('Control+s');
  await conflict(page).getByRole('button', { name: '保存し直す' }).click();
  await waitFor(() => existsSync(file()) && onDisk() === 'loaded = 1\nmine = 2\n', 'the file made again');

  chmodSync(file(), 0o444);
  await edit(page, 'not = 3\n');
  await page.keyboard.press('Control+s');
  const refusal = page.getByRole('dialog', { name: '保存できません' });
  await refusal.waitFor({ timeout: 15000 });
  assert.match(await refusal.textContent(), /読み取り専用/);
  await refusal.getByRole('button', { name: 'OK' }).click();
  assert.equal(onDisk(), 'loaded = 1\nmine = 2\n');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.tab.dirty').length), 1, 'the edit is kept');
  chmodSync(file(), 0o644);
  await page.close();
});
