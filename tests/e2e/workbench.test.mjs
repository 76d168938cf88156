// The workbench pages in a real browser against the real service, on a small
// git project: the tree and its marks, editing and saving, file management
// through the menu, git history and commit, settings, and the search page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { startServer, launchBrowser, artifactPath, onWindowsServer, serverPath, shownPath } from './support.mjs';
import { makeProject, git, MARKUP_NAME } from './project_fixture.mjs';
import { escape, openWorkbench as openSignedIn, treeItem, waitFor } from './workbench_page.mjs';

let server;
let browser;
let project;
const policyViolations = [];

before(async () => {
  server = await startServer((root) => {
    project = makeProject(root);
    return [serverPath(project)];
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// The Windows server looks for git.exe on its PATH as every Windows program
// does. Wine's prefix holds no Git for Windows, and a Linux git started from
// a Windows program under Wine is not handed the pipes it should write to:
// there, marks, the branch, history, commit and init are not seen.
const WITHOUT_GIT = onWindowsServer && 'the Windows server under Wine has no git: its prefix holds no Git for Windows';

// A part of a test that needs git, reported as skipped where there is none.
const withGit = (t, name, check) => t.test(name, { skip: WITHOUT_GIT }, check);

const tab = (page, name) => page.getByRole('tab', { name: new RegExp(`^${escape(name)}`) });
const editorText = (page) => page.evaluate(() => window.monaco.editor.getEditors()[0].getValue());
const dialog = (page) => page.getByRole('dialog');

function watch(page) {
  page.on('console', (message) => {
    if (/Content Security Policy|Refused to/i.test(message.text())) policyViolations.push(message.text());
  });
}

const openWorkbench = (address = server.address) => openSignedIn(browser, address, { beforeLoad: watch });

// Through the "open folder" question, as a user types a path.
async function openFolder(page, folder) {
  await page.getByRole('button', { name: 'フォルダを開く' }).click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type(serverPath(folder));
  await page.keyboard.press('Enter');
}

async function typeInEditor(page, text) {
  await page.locator('.code-view .view-lines').first().click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

test('the tree lists folders first, shows change marks, and shows every name as text', async (t) => {
  const page = await openWorkbench();
  const names = await page.getByRole('treeitem').evaluateAll((rows) => rows.map((row) => row.querySelector('.tree-name').textContent));
  assert.deepEqual(names, ['src', MARKUP_NAME, 'latin1.txt', 'logo.png', 'many.md', 'new.txt', 'notes.txt', 'README.md']);

  await withGit(t, 'the change marks and the branch', async () => {
    for (const [name, letter, meaning] of [['notes.txt', 'M', '変更あり'], ['new.txt', 'U', '未追跡'], ['src', 'M', '変更あり']]) {
      const mark = treeItem(page, name).locator('.git-mark');
      assert.equal(await mark.textContent(), letter, name);
      assert.match(await mark.getAttribute('title'), new RegExp(meaning), name);
      assert.equal(await mark.evaluate((node) => node.classList.contains(`mark-${node.textContent}`)), true);
    }
    assert.equal(await treeItem(page, 'README.md').locator('.git-mark').count(), 0);
    await waitFor(async () => (await page.textContent('#status-git', { timeout: 1000 })) === 'ブランチ: main', 'the branch in the status bar');
  });

  // A name that is markup stays text: no picture, no handler run.
  assert.equal(await treeItem(page, MARKUP_NAME).locator('.tree-name').textContent(), MARKUP_NAME);
  assert.equal(await page.locator('#tree img').count(), 0);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);

  // Keyboard: close the folder the click opened, expand it again in place,
  // then back out of it.
  await treeItem(page, 'src').click();
  await treeItem(page, 'app.js').waitFor();
  await page.keyboard.press('ArrowLeft');
  await treeItem(page, 'app.js').waitFor({ state: 'detached' });
  await page.keyboard.press('ArrowRight');
  await treeItem(page, 'app.js').waitFor();
  assert.equal(await treeItem(page, 'app.js').getAttribute('aria-level'), '2');
  await withGit(t, 'the mark of a changed file below', async () => {
    assert.equal(await treeItem(page, 'app.js').locator('.git-mark').textContent(), 'M');
  });
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await treeItem(page, 'src').getAttribute('aria-selected'), 'true');

  // Breadcrumbs and "up" move through the folders above.
  await page.getByRole('button', { name: '上へ' }).click();
  await treeItem(page, 'proj').waitFor();
  assert.equal(await page.locator('.crumb[aria-current]').textContent(), basename(dirname(project)));
  await treeItem(page, 'proj').dblclick();
  await treeItem(page, 'notes.txt').waitFor();
  await page.screenshot({ path: artifactPath('tree.png') });
  await page.close();
});

// A folder whose listing fails: the double click says why where the user
// looks, and the row stays closed. Root reads every folder whatever its
// mode, so the permission case cannot happen for a test run as root.
const UNLISTABLE = [
  {
    name: 'locked',
    skip: process.getuid?.() === 0 && 'run as root, which may list a folder of mode 000',
    spoil: (folder) => chmodSync(folder, 0o000),
    restore: (folder) => chmodSync(folder, 0o755),
    reason: 'ディレクトリの展開に失敗しました。',
  },
  {
    name: 'vanished',
    spoil: (folder) => rmSync(folder, { recursive: true }),
    restore: () => {},
    reason: '対象のファイルまたはフォルダが見つかりません。',
  },
];
for (const { name, skip, spoil, restore, reason } of UNLISTABLE) {
  test(`a folder that cannot be listed (${name}) says so on double click`, { skip }, async () => {
    const folder = join(project, name);
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'inside.txt'), 'inside\n');
    const page = await openWorkbench();
    await treeItem(page, name).waitFor();
    spoil(folder);
    try {
      await treeItem(page, name).dblclick();
      const message = dialog(page);
      await message.waitFor({ timeout: 10000 });
      const said = await message.textContent();
      assert.match(said, /フォルダを開けませんでした/);
      assert.ok(said.includes(`「${name}」`) && said.includes(reason), said);
      await page.screenshot({ path: artifactPath(`tree-unlistable-${name}.png`) });
      await message.getByRole('button', { name: 'OK' }).click();
      assert.equal(await treeItem(page, name).getAttribute('aria-expanded'), 'false');
      assert.equal(await treeItem(page, 'inside.txt').count(), 0);
    } finally {
      restore(folder);
      rmSync(folder, { recursive: true, force: true });
      await page.close();
    }
  });
}

test('a file opens in a tab, Ctrl+S saves it to disk and the unsaved mark goes', async (t) => {
  const page = await openWorkbench();
  await treeItem(page, 'notes.txt').dblclick();
  await tab(page, 'notes.txt').waitFor();
  await waitFor(async () => (await editorText(page)) === 'third\n', 'the text of notes.txt');
  await page.locator('.code-view .view-lines').first().click();
  await page.keyboard.press('Control+Home');
  await page.keyboard.press('End');
  await page.keyboard.type(' edited');
  assert.equal(await tab(page, 'notes.txt').locator('.unsaved-mark').textContent(), '●');
  assert.equal(await page.textContent('#status-save'), '未保存');
  await page.keyboard.press('Control+s');
  await waitFor(() => readFileSync(join(project, 'notes.txt'), 'utf8') === 'third edited\n', 'the saved file');
  await waitFor(async () => (await tab(page, 'notes.txt').locator('.unsaved-mark').textContent({ timeout: 1000 })) === '', 'the mark to go');
  assert.equal(await page.textContent('#status-save'), '保存済み');
  await page.screenshot({ path: artifactPath('editor.png') });

  await withGit(t, 'saving a committed file gives it its change mark', async () => {
    assert.equal(await treeItem(page, 'README.md').locator('.git-mark').count(), 0);
    await treeItem(page, 'README.md').dblclick();
    await tab(page, 'README.md').waitFor();
    await typeInEditor(page, 'more');
    await page.getByRole('button', { name: '保存', exact: true }).click();
    await waitFor(async () => (await treeItem(page, 'README.md').locator('.git-mark').allTextContents()).join('') === 'M', 'the new mark');
  });

  // Pictures open in a picture view; a file that is not UTF-8 shows the service's message.
  await treeItem(page, 'logo.png').dblclick();
  await page.locator('.picture-view img').waitFor();
  assert.equal(await page.locator('.picture-view img').evaluate((img) => img.complete && img.naturalWidth), 1);
  await treeItem(page, 'latin1.txt').dblclick();
  await page.locator('.load-failure').waitFor();
  assert.match(await page.textContent('.load-failure'), /読み込みに失敗しました。/);
  await page.close();
});

test('with two files open and both edited, Ctrl+S saves the active one only', async () => {
  const folder = join(project, 'tabs');
  mkdirSync(folder);
  const [first, second] = [join(folder, 'first.txt'), join(folder, 'second.txt')];
  writeFileSync(first, 'first\n');
  writeFileSync(second, 'second\n');
  const page = await openWorkbench();
  await treeItem(page, 'tabs').dblclick();
  await treeItem(page, 'first.txt').dblclick();
  await waitFor(async () => (await editorText(page)) === 'first\n', 'the text of first.txt');
  await typeInEditor(page, 'one');
  await treeItem(page, 'second.txt').dblclick();
  await waitFor(async () => (await editorText(page)) === 'second\n', 'the text of second.txt');
  await typeInEditor(page, 'two');

  await page.keyboard.press('Control+s');
  await waitFor(() => readFileSync(second, 'utf8') === 'second\ntwo', 'second.txt on disk with its edit');
  await waitFor(async () => (await tab(page, 'second.txt').locator('.unsaved-mark').textContent({ timeout: 1000 })) === '',
    'the mark of second.txt to go');
  assert.equal(readFileSync(first, 'utf8'), 'first\n');
  assert.equal(await tab(page, 'first.txt').locator('.unsaved-mark').textContent(), '●');

  // Back on the first tab, Ctrl+S saves that one.
  await tab(page, 'first.txt').click();
  await page.keyboard.press('Control+s');
  await waitFor(() => readFileSync(first, 'utf8') === 'first\none', 'first.txt on disk with its edit');
  assert.equal(readFileSync(second, 'utf8'), 'second\ntwo');
  await page.close();
  rmSync(folder, { recursive: true });
});

test('the editor\'s language worker runs: a JavaScript syntax error gets its marker', async () => {
  // The marker comes from the language worker alone, so it shows the worker started.
  writeFileSync(join(project, 'broken.js'), 'function broken( {\n  return 1;\n');
  const page = await openWorkbench();
  await treeItem(page, 'broken.js').dblclick();
  await tab(page, 'broken.js').waitFor();
  // The worker's scripts are large: their first load can take seconds on a busy machine.
  await page.waitForFunction(() => window.monaco.editor.getModelMarkers({}).length > 0, null, { timeout: 30000 });
  await page.close();
  rmSync(join(project, 'broken.js'));
});

async function saveAgainAfterDeletion(page) {
  const question = page.getByRole('dialog', { name: '「app.js」の保存' });
  await question.waitFor({ timeout: 10000 });
  assert.match(await question.textContent(), /ファイルは開いた後に削除されています。/);
  await question.getByRole('button', { name: '保存し直す' }).click();
}

test('a save that fails keeps the text and the unsaved mark and shows why', async () => {
  const page = await openWorkbench();
  await treeItem(page, 'src').dblclick();
  await treeItem(page, 'app.js').dblclick();
  await tab(page, 'app.js').waitFor();
  await typeInEditor(page, '// kept');
  // The folder of the file becomes a file, so the save cannot write.
  rmSync(join(project, 'src'), { recursive: true });
  writeFileSync(join(project, 'src'), 'not a folder');
  // The file is gone from where it was loaded: the save asks first, and
  // saving it again there fails.
  await page.keyboard.press('Control+s');
  await saveAgainAfterDeletion(page);
  await waitFor(async () => /保存に失敗しました。/.test(await dialog(page).textContent({ timeout: 1000 })), 'the failure');
  assert.equal(await page.textContent('#status-save'), '未保存（保存に失敗）');
  await page.screenshot({ path: artifactPath('save-failed.png') });
  await dialog(page).getByRole('button', { name: 'OK' }).click();
  assert.equal(await tab(page, 'app.js').locator('.unsaved-mark').textContent(), '●');
  assert.match(await editorText(page), /\/\/ kept$/);

  rmSync(join(project, 'src'));
  mkdirSync(join(project, 'src'));
  await page.keyboard.press('Control+s');
  await saveAgainAfterDeletion(page);
  await waitFor(() => existsSync(join(project, 'src', 'app.js')) &&
    readFileSync(join(project, 'src', 'app.js'), 'utf8').endsWith('// kept'), 'the second save');
  await waitFor(async () => (await tab(page, 'app.js').locator('.unsaved-mark').textContent({ timeout: 1000 })) === '', 'the mark to go');
  await page.close();
});

test('closing a tab, reloading or leaving with unsaved edits asks first', async () => {
  const page = await openWorkbench();
  await treeItem(page, 'README.md').dblclick();
  await tab(page, 'README.md').waitFor();
  const before = readFileSync(join(project, 'README.md'), 'utf8');
  await typeInEditor(page, 'draft');
  await page.getByRole('button', { name: '閉じる: README.md' }).click();
  await dialog(page).waitFor();
  assert.match(await dialog(page).textContent(), /README\.md/);
  await dialog(page).getByRole('button', { name: 'キャンセル' }).click();
  assert.equal(await tab(page, 'README.md').count(), 1);
  assert.match(await editorText(page), /draft$/);

  const asked = new Promise((resolve) => page.once('dialog', async (question) => {
    resolve(question.type());
    await question.dismiss();
  }));
  await page.close({ runBeforeUnload: true });
  assert.equal(await asked, 'beforeunload');
  assert.equal(readFileSync(join(project, 'README.md'), 'utf8'), before);
});

test('new file, new folder, rename, copy and delete work from the menu and the keys', async () => {
  const page = await openWorkbench();
  // New file from the context menu of the focused entry (Shift+F10).
  await treeItem(page, 'README.md').click();
  await page.keyboard.press('Shift+F10');
  await page.getByRole('menu').waitFor();
  await page.screenshot({ path: artifactPath('context-menu.png') });
  await page.getByRole('menuitem', { name: '新規ファイル' }).click();
  assert.equal(await page.evaluate(() => document.activeElement.closest('[role=dialog]') !== null && document.activeElement.tagName), 'INPUT');
  await page.keyboard.type('made.txt');
  await page.keyboard.press('Enter');
  await treeItem(page, 'made.txt').waitFor();
  assert.equal(readFileSync(join(project, 'made.txt'), 'utf8'), '');
  await tab(page, 'made.txt').waitFor();

  // Rename by right click; the field holds the name with its stem selected.
  await treeItem(page, 'made.txt').click({ button: 'right' });
  await page.getByRole('menuitem', { name: '名前の変更' }).click();
  assert.equal(await page.evaluate(() => document.activeElement.value.slice(document.activeElement.selectionStart, document.activeElement.selectionEnd)), 'made');
  await page.keyboard.type('renamed');
  await page.keyboard.press('Enter');
  await treeItem(page, 'renamed.txt').waitFor();
  assert.ok(existsSync(join(project, 'renamed.txt')) && !existsSync(join(project, 'made.txt')));
  await tab(page, 'renamed.txt').waitFor();

  // Copy into the same folder gets the next free name.
  await treeItem(page, 'renamed.txt').click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'コピー' }).click();
  await page.keyboard.press('Enter');
  await treeItem(page, 'renamed(1).txt').waitFor();

  // Delete key asks with the entry's name; キャンセル keeps it, OK removes it.
  await treeItem(page, 'renamed(1).txt').click();
  await page.keyboard.press('Delete');
  assert.match(await dialog(page).textContent(), /「renamed\(1\)\.txt」を削除しますか/);
  await page.keyboard.press('Escape');
  assert.ok(existsSync(join(project, 'renamed(1).txt')));
  await treeItem(page, 'renamed(1).txt').click();
  await page.getByRole('button', { name: '削除' }).click();
  await dialog(page).getByRole('button', { name: 'OK' }).click();
  await waitFor(async () => !existsSync(join(project, 'renamed(1).txt')) && (await treeItem(page, 'renamed(1).txt').count()) === 0, 'the deletion');

  // New folder from the toolbar, then a failure answer shown as the service's message.
  await page.getByRole('button', { name: '新規フォルダ' }).click();
  await page.keyboard.type('docs');
  await page.keyboard.press('Enter');
  await treeItem(page, 'docs').waitFor();
  await treeItem(page, 'README.md').click();
  await page.getByRole('button', { name: '新規フォルダ' }).click();
  await page.keyboard.type('docs');
  await page.keyboard.press('Enter');
  await waitFor(async () => /同名のファイルまたはフォルダが既に存在します。/.test(await dialog(page).textContent({ timeout: 1000 })), 'the refusal');
  await page.keyboard.press('Enter');
  // F2 renames the focused entry.
  await treeItem(page, 'docs').click();
  await page.keyboard.press('F2');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('guide');
  await page.keyboard.press('Enter');
  await treeItem(page, 'guide').waitFor();
  assert.ok(existsSync(join(project, 'guide')));
  await page.close();
});

test('history lists the commits, a past version opens read-only and as a diff, and a commit clears the mark', { skip: WITHOUT_GIT }, async () => {
  const page = await openWorkbench();
  await treeItem(page, 'notes.txt').dblclick();
  await tab(page, 'notes.txt').waitFor();
  await page.getByRole('button', { name: '履歴', exact: true }).click();
  const entries = page.locator('.history-entry');
  await entries.first().waitFor();
  assert.deepEqual(await page.locator('.history-message').allTextContents(), ['second notes', 'first notes']);

  await entries.nth(1).getByRole('button', { name: /^表示/ }).click();
  const hash = (await entries.nth(1).locator('.history-hash').textContent()).trim();
  await tab(page, `notes.txt @${hash}`).waitFor();
  assert.equal(await page.evaluate(() => window.monaco.editor.getEditors()[0].getValue()), 'first\n');
  assert.equal(await page.evaluate(() => window.monaco.editor.getEditors()[0].getOption(window.monaco.editor.EditorOption.readOnly)), true);

  await entries.nth(1).getByRole('button', { name: /^差分/ }).click();
  await page.locator('.monaco-diff-editor').first().waitFor();
  await page.waitForTimeout(500);
  // No empty gutter column beside the line numbers.
  assert.equal(await page.locator('.monaco-diff-editor .gutter').count(), 0);
  await page.screenshot({ path: artifactPath('diff.png') });

  await page.getByRole('button', { name: 'コミット', exact: true }).click();
  // The question opens once the paths the commit takes are known.
  const question = page.getByRole('dialog', { name: 'コミット' });
  await question.waitFor();
  assert.deepEqual(await question.locator('.dialog-list li').allTextContents(), ['notes.txt']);
  await page.keyboard.type('notes by the page');
  await page.keyboard.press('Enter');
  await waitFor(async () => (await page.textContent('#status-message', { timeout: 1000 })) === '「notes by the page」でコミットが完了しました。', 'the commit message');
  assert.match(git(project, 'log', '-1', '--format=%s'), /notes by the page/);
  await waitFor(async () => (await treeItem(page, 'notes.txt').locator('.git-mark').count()) === 0, 'the mark to go');
  await page.close();
});

test('the Git section shows the active tab\'s history by itself, across a rename, with author and age, and after a commit', { skip: WITHOUT_GIT }, async () => {
  const repo = join(project, '..', 'renames');
  mkdirSync(repo, { recursive: true });
  git(repo, 'init', '-q');
  writeFileSync(join(repo, 'tool.py'), 'one\n');
  writeFileSync(join(repo, 'other.txt'), 'other\n');
  git(repo, 'add', '-A');
  git(repo, 'commit', '-q', '-m', 'add tool');
  mkdirSync(join(repo, 'src'));
  git(repo, 'mv', 'tool.py', 'src/tool.py');
  git(repo, 'commit', '-q', '-m', 'move into src');
  const page = await openWorkbench();
  await openFolder(page, repo);
  await treeItem(page, 'other.txt').dblclick();
  await tab(page, 'other.txt').waitFor();
  // Showing the section is enough; switching tabs follows.
  await page.locator('#side-panel').getByRole('tab', { name: 'Git', exact: true }).click();
  const messages = () => page.locator('.history-message').allTextContents();
  await waitFor(async () => (await messages()).join('|') === 'add tool', 'the history of other.txt');
  await treeItem(page, 'src').click();
  await treeItem(page, 'tool.py').dblclick();
  await tab(page, 'tool.py').waitFor();
  await waitFor(async () => (await messages()).join('|') === 'move into src|add tool', 'the history across the rename');
  const before = page.locator('.history-entry').nth(1);
  assert.equal(await before.locator('.history-author').textContent(), git(repo, 'log', '-1', '--format=%an', 'HEAD~1').trim());
  assert.equal(await before.locator('.history-path').textContent(), 'tool.py');
  assert.match(await before.locator('.history-date').textContent(), /前$|たった今/);
  await before.getByRole('button', { name: /^表示/ }).click();
  const hash = (await before.locator('.history-hash').textContent()).trim();
  await tab(page, `tool.py @${hash}`).waitFor();
  assert.equal(await page.evaluate(() => window.monaco.editor.getEditors()[0].getValue()), 'one\n');
  await page.screenshot({ path: artifactPath('history-followed.png') });

  // A commit from the section adds its entry to the list shown.
  writeFileSync(join(repo, 'src', 'tool.py'), 'two\n');
  await tab(page, 'tool.py').first().click();
  await page.getByRole('button', { name: 'コミット', exact: true }).click();
  const question = page.getByRole('dialog', { name: 'コミット' });
  await question.waitFor();
  await page.keyboard.type('second tool');
  await page.keyboard.press('Enter');
  await waitFor(async () => (await messages())[0] === 'second tool', 'the new commit at the top');
  await page.close();
});

test('git init starts a repository in a plain folder', { skip: WITHOUT_GIT }, async () => {
  const plain = join(project, '..', 'plain');
  mkdirSync(plain, { recursive: true });
  writeFileSync(join(plain, 'one.txt'), 'one\n');
  const page = await openWorkbench();
  await openFolder(page, plain);
  await treeItem(page, 'one.txt').waitFor();
  assert.equal(await page.textContent('#status-git'), 'Git管理外');
  await page.getByRole('button', { name: 'Git初期化' }).click();
  await waitFor(async () => (await treeItem(page, 'one.txt').locator('.git-mark').allTextContents()).join('') === 'A', 'the new marks');
  assert.equal(await page.textContent('#status-message'), 'Gitリポジトリを初期化し、すべてのファイルを管理対象に追加しました。');
  assert.ok(existsSync(join(plain, '.git')));
  const branch = git(plain, 'symbolic-ref', '--short', 'HEAD').trim();
  await waitFor(async () => (await page.textContent('#status-git', { timeout: 1000 })) === `ブランチ: ${branch}`, 'the new branch');
  await page.close();
});

test('the commit question names every path the commit takes; a refusal says git\'s reason and what stays staged', { skip: WITHOUT_GIT }, async () => {
  const repo = join(project, '..', 'staging');
  mkdirSync(repo, { recursive: true });
  git(repo, 'init', '-q');
  writeFileSync(join(repo, 'target.txt'), 'one\n');
  writeFileSync(join(repo, 'staged before.txt'), 'one\n');
  writeFileSync(join(repo, 'left alone.txt'), 'one\n');
  git(repo, 'add', '-A');
  git(repo, 'commit', '-q', '-m', 'base');
  writeFileSync(join(repo, 'target.txt'), 'two\n');
  writeFileSync(join(repo, 'staged before.txt'), 'two\n');
  writeFileSync(join(repo, 'left alone.txt'), 'two\n');
  git(repo, 'add', 'staged before.txt');
  // A hook that refuses every commit, with its reason on its error output.
  writeFileSync(join(repo, '.git', 'hooks', 'pre-commit'), '#!/bin/sh\necho "hook: tabs are not allowed" >&2\nexit 1\n', { mode: 0o755 });

  const page = await openWorkbench();
  await openFolder(page, repo);
  await treeItem(page, 'target.txt').click({ button: 'right' });
  await page.getByRole('menu').getByRole('menuitem', { name: 'コミット', exact: true }).click();
  const question = page.getByRole('dialog', { name: 'コミット' });
  await question.waitFor();
  assert.match(await question.textContent(), /このコミットに含まれるファイル（2件）/);
  assert.deepEqual(await question.locator('.dialog-list li').allTextContents(), ['staged before.txt（ステージ済み）', 'target.txt']);
  await page.screenshot({ path: artifactPath('commit-question.png') });
  await page.keyboard.type('refused by the hook');
  await page.keyboard.press('Enter');

  const refusal = page.getByRole('dialog', { name: 'コミットできませんでした' });
  await refusal.waitFor();
  const text = await refusal.textContent();
  assert.match(text, /コミットする変更がないか、コミットに失敗しました。/);
  assert.match(text, /hook: tabs are not allowed/);
  assert.match(text, /ステージされたままのファイル（2件）/);
  assert.deepEqual(await refusal.locator('.dialog-list li').allTextContents(), ['staged before.txt', 'target.txt']);
  await page.screenshot({ path: artifactPath('commit-refused.png') });
  await refusal.getByRole('button', { name: 'OK' }).click();
  assert.equal(git(repo, 'status', '--porcelain'), ' M "left alone.txt"\nM  "staged before.txt"\nM  target.txt\n');
  await page.close();
});

test('a detached HEAD shows its commit in the status bar', { skip: WITHOUT_GIT }, async () => {
  const detached = join(project, '..', 'detached');
  mkdirSync(detached, { recursive: true });
  git(detached, 'init', '-q');
  writeFileSync(join(detached, 'one.txt'), 'one\n');
  git(detached, 'add', '-A');
  git(detached, 'commit', '-q', '-m', 'one');
  git(detached, 'checkout', '-q', '--detach');
  const hash = git(detached, 'rev-parse', '--short', 'HEAD').trim();
  const page = await openWorkbench();
  await openFolder(page, detached);
  await treeItem(page, 'one.txt').waitFor();
  await waitFor(async () => (await page.textContent('#status-git', { timeout: 1000 })) === `ブランチ: ${hash} (detached)`, 'the detached commit');
  await page.screenshot({ path: artifactPath('status-bar-detached.png') });
  await page.close();
});

test('settings are saved and shown again after a reload', async () => {
  const page = await openWorkbench();
  await page.getByRole('button', { name: '設定', exact: true }).click();
  const settings = dialog(page);
  await settings.getByLabel('プロバイダ').selectOption('openai');
  await settings.getByLabel('OpenAI APIキー', { exact: true }).fill('sk-local-test');
  await settings.getByLabel('OpenAIモデル').fill('my-own-model');
  await settings.getByLabel('Gemini APIキー', { exact: true }).fill('gm-local-test');
  await settings.getByLabel('Docker連携を許可').check();
  await settings.getByLabel('ブラウザで開くことを許可').uncheck();
  assert.equal(await settings.getByLabel('OpenAI APIキー', { exact: true }).getAttribute('type'), 'password');
  const offered = await settings.locator('datalist option').evaluateAll((options) => options.map((option) => option.value));
  assert.ok(offered.length >= 2, 'the model lists are offered');
  await page.screenshot({ path: artifactPath('settings.png') });
  await settings.getByRole('button', { name: '設定を保存' }).click();
  await waitFor(async () => (await dialog(page).count()) === 0, 'the dialog to close');
  const ini = readFileSync(join(server.tool, 'config.ini'), 'utf8');
  assert.match(ini, /provider = openai/);
  assert.match(ini, /model = my-own-model/);

  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  await page.getByRole('button', { name: '設定', exact: true }).click();
  const again = dialog(page);
  assert.equal(await again.getByLabel('プロバイダ').inputValue(), 'openai');
  assert.equal(await again.getByLabel('OpenAI APIキー', { exact: true }).inputValue(), 'sk-local-test');
  assert.equal(await again.getByLabel('Gemini APIキー', { exact: true }).inputValue(), 'gm-local-test');
  assert.equal(await again.getByLabel('OpenAIモデル').inputValue(), 'my-own-model');
  assert.equal(await again.getByLabel('Docker連携を許可').isChecked(), true);
  assert.equal(await again.getByLabel('ブラウザで開くことを許可').isChecked(), false);
  assert.equal(await again.getByLabel('ターミナルでの実行を許可').isChecked(), true);
  await again.getByRole('button', { name: 'OpenAI APIキーを表示' }).click();
  assert.equal(await again.getByLabel('OpenAI APIキー', { exact: true }).getAttribute('type'), 'text');
  await again.getByRole('button', { name: 'キャンセル' }).click();
  await page.close();
});

test('the search page finds lines, marks the keyword, and a result opens the file at its line', async () => {
  const page = await openWorkbench();
  const [search] = await Promise.all([page.waitForEvent('popup'), page.getByRole('button', { name: '検索', exact: true }).click()]);
  watch(search);
  await search.waitForSelector('body[data-ready="true"]');
  assert.equal(await search.getByLabel('フォルダ').inputValue(), shownPath(project));
  await search.getByLabel('キーワード').fill('GREETING');
  await search.getByLabel('キーワード').press('Enter');
  await search.locator('.result-file').first().waitFor();
  assert.deepEqual(await search.locator('.result-file').allTextContents(), ['src/app.js（3件）']);
  assert.deepEqual(await search.locator('.line-number').allTextContents(), ['1', '2', '3']);
  assert.deepEqual(await search.locator('mark').allTextContents(), ['greeting', 'greeting', 'greeting']);
  await search.screenshot({ path: artifactPath('search.png') });

  // With letter case respected the upper-case keyword finds nothing.
  await search.getByLabel('大文字と小文字を区別').check();
  await search.getByLabel('キーワード').press('Enter');
  await waitFor(async () => (await search.textContent('#summary', { timeout: 1000 })) === '見つかりませんでした。', 'no results');

  await search.getByLabel('キーワード').fill('needle');
  await search.getByLabel('キーワード').press('Enter');
  await waitFor(async () => /500件に達した/.test(await search.textContent('#summary', { timeout: 1000 })), 'the limit notice');

  await search.getByLabel('大文字と小文字を区別').uncheck();
  await search.getByLabel('キーワード').fill('length');
  await search.getByLabel('キーワード').press('Enter');
  await search.locator('.result-line').first().click();
  await tab(page, 'app.js').waitFor();
  await waitFor(async () => (await page.evaluate(() => window.monaco.editor.getEditors()[0].getPosition()?.lineNumber)) === 3, 'the cursor on line 3');
  await search.close();
  await page.close();

  // Opened on its own, the search page goes to the main page with the file and line.
  const alone = await browser.newPage();
  watch(alone);
  await alone.goto(server.pageAddress('/static/grep.html', { dir: serverPath(project) }));
  await alone.getByLabel('キーワード').fill('console.log(greeting)');
  await alone.getByLabel('キーワード').press('Enter');
  await alone.locator('.result-line').first().click();
  await alone.waitForSelector('body[data-ready="true"]');
  await waitFor(async () => (await alone.evaluate(() => window.monaco?.editor.getEditors()[0]?.getPosition()?.lineNumber)) === 2, 'line 2 in the main page');
  await alone.close();
});

test('the instructions page explains the files, switches and base_url', async () => {
  const page = await openWorkbench();
  const [help] = await Promise.all([page.waitForEvent('popup'), page.getByRole('button', { name: '使い方' }).click()]);
  watch(help);
  await help.waitForLoadState();
  const text = await help.textContent('main');
  for (const word of ['config.ini', 'gemini_models.json', 'docker_projects.json', 'error.log', 'base_url', 'Ctrl', 'Docker連携を許可'])
    assert.ok(text.includes(word), word);
  await help.screenshot({ path: artifactPath('instructions.png'), fullPage: true });
  await help.close();
  await page.close();
});

test('pages carry the security headers and break none of their own rules', async () => {
  const page = await openWorkbench();
  for (const path of ['/', '/static/grep.html', '/static/js/main.js']) {
    const response = await browser.request.get(new URL(path, page.url()).href);
    const headers = response.headers();
    assert.match(headers['content-security-policy'] || '', /script-src 'self';/, path);
    assert.doesNotMatch(headers['content-security-policy'], /unsafe-eval/, path);
    assert.equal(headers['x-content-type-options'], 'nosniff', path);
  }
  await page.close();
  assert.deepEqual(policyViolations, []);
});

test('a burst of script failures reaches the error log only a few times', async () => {
  const page = await openWorkbench();
  // The page reports 3 at once and 3 more a second: how many may go depends
  // on how long the burst took, which a busy machine stretches.
  const burstSeconds = await page.evaluate(() => new Promise((resolve) => {
    const times = [];
    for (let i = 0; i < 40; i++) {
      setTimeout(() => {
        times.push(performance.now());
        if (times.length === 40) setTimeout(() => resolve((times[39] - times[0]) / 1000), 0);
        throw new Error(`burst ${i}`);
      }, 0);
    }
  }));
  const reported = () => (readFileSync(join(server.tool, 'error.log'), 'utf8').match(/Uncaught Error: burst/g) || []).length;
  await waitFor(() => reported() >= 1, 'the first report in the error log');
  // Reports still on their way only raise the count; give them a moment.
  await page.waitForTimeout(1000);
  const allowed = 3 + Math.ceil(burstSeconds * 3);
  assert.ok(reported() <= allowed, `${reported()} reports of a burst over ${burstSeconds.toFixed(2)} s, at most ${allowed} allowed`);
  await page.close();
});
