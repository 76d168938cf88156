// The launchers of the tree's and the editor's context menus, against the
// real service with recording stand-ins for the desktop's programs first on
// its PATH (and the paint tool in its program folder): each entry starts its
// program with exactly the path, a switch that is off is named as the
// settings dialog names it, and the export says where its file went.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, artifactPath } from './support.mjs';
import { PNG } from './project_fixture.mjs';
import { recordingPrograms, pathWith } from './recording_programs.mjs';
import { openWorkbench, treeItem, waitFor, changeSettings } from './workbench_page.mjs';

const SCRIPT = "tool's script.py";
const LAUNCHER_LABELS = ['ターミナルで開く', 'フォルダを開く', 'ブラウザで開く', 'VS Codeで開く', 'ペイントで開く', '実行', 'NotebookLM書き出し'];

let server;
let browser;
let project;
let programs;
let downloads;

before(async () => {
  server = await startServer((root) => {
    // Blanks and a quote in the project's own name.
    project = join(root, "it's my proj");
    mkdirSync(join(project, 'sub dir'), { recursive: true });
    writeFileSync(join(project, 'notes.txt'), 'notes\n');
    writeFileSync(join(project, 'page.html'), '<p>page</p>\n');
    writeFileSync(join(project, 'logo.png'), PNG);
    writeFileSync(join(project, SCRIPT), "print('hello')\n");
    writeFileSync(join(project, 'sub dir', 'inner.md'), '# inner\n');
    programs = recordingPrograms(join(root, 'stand-ins'), ['x-terminal-emulator', 'xdg-open', 'code', 'python3']);
    programs.installInto(join(root, 'tool'), 'brushwyn.exe');
    downloads = join(root, 'home', 'Downloads');
    mkdirSync(downloads, { recursive: true });
    return [project];
  }, { env: (root) => ({ PATH: pathWith(programs.bin), HOME: join(root, 'home'), XDG_CONFIG_HOME: join(root, 'home', '.config') }) });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const open = () => openWorkbench(browser, server.address);

async function treeMenu(page, name) {
  await treeItem(page, name).click({ button: 'right' });
  const menu = page.getByRole('menu');
  await menu.waitFor();
  return menu;
}

const launcherLabels = async (menu) => (await menu.getByRole('menuitem').allTextContents()).filter((label) => LAUNCHER_LABELS.includes(label));

test('the tree offers each launcher where it applies and each starts its program with the exact path', async () => {
  const page = await open();
  const offered = {
    'notes.txt': ['ターミナルで開く', 'フォルダを開く', 'ブラウザで開く', 'VS Codeで開く'],
    'logo.png': ['ターミナルで開く', 'フォルダを開く', 'ブラウザで開く', 'VS Codeで開く', 'ペイントで開く'],
    [SCRIPT]: ['ターミナルで開く', 'フォルダを開く', 'ブラウザで開く', 'VS Codeで開く', '実行'],
    'sub dir': ['ターミナルで開く', 'フォルダを開く', 'VS Codeで開く', 'NotebookLM書き出し'],
  };
  for (const [name, labels] of Object.entries(offered)) {
    const menu = await treeMenu(page, name);
    assert.deepEqual(await launcherLabels(menu), labels, name);
    if (name === SCRIPT) await page.screenshot({ path: artifactPath('launchers-tree-menu.png') });
    await page.keyboard.press('Escape');
  }

  const sub = join(project, 'sub dir');
  const cases = [
    // A terminal opens in the folder; for a file, in the file's folder.
    { entry: 'sub dir', label: 'ターミナルで開く', starts: [['x-terminal-emulator', [], sub]] },
    { entry: 'notes.txt', label: 'ターミナルで開く', starts: [['x-terminal-emulator', [], project]] },
    // The file browser shows the folder; for a file, the file's folder.
    { entry: 'sub dir', label: 'フォルダを開く', starts: [['xdg-open', [sub]]] },
    { entry: 'notes.txt', label: 'フォルダを開く', starts: [['xdg-open', [project]]] },
    { entry: 'page.html', label: 'ブラウザで開く', starts: [['xdg-open', [join(project, 'page.html')]]] },
    { entry: 'sub dir', label: 'VS Codeで開く', starts: [['code', [sub]]] },
    { entry: 'logo.png', label: 'ペイントで開く', starts: [['brushwyn.exe', [join(project, 'logo.png')]]] },
    // The script runs in a new terminal, in its own folder.
    { entry: SCRIPT, label: '実行', starts: [['python3', [SCRIPT], project], ['x-terminal-emulator', null]] },
  ];
  for (const { entry, label, starts } of cases) {
    programs.clear();
    const menu = await treeMenu(page, entry);
    await menu.getByRole('menuitem', { name: label, exact: true }).click();
    for (const [program, args, folder] of starts) {
      const [start] = await programs.waitFor(program);
      if (args) assert.deepEqual(start.args, args, `${label} on ${entry}`);
      if (folder) assert.equal(start.workingDir, folder, `${label} on ${entry}`);
    }
    // Nothing else was started.
    await page.waitForTimeout(200);
    const started = ['x-terminal-emulator', 'xdg-open', 'code', 'python3', 'brushwyn.exe'].filter((program) => programs.starts(program).length);
    assert.deepEqual(started.sort(), starts.map(([program]) => program).sort(), `${label} on ${entry}`);
    await waitFor(async () => (await page.textContent('#status-message')) !== '', 'the status message');
  }
  assert.equal(await page.textContent('#status-message'), `「${SCRIPT}」を新しいターミナルで実行しました。`);
  await page.close();
});

test('the NotebookLM export of a folder writes the file, names its whole path and opens its folder', async () => {
  const page = await open();
  const menu = await treeMenu(page, 'sub dir');
  await menu.getByRole('menuitem', { name: 'NotebookLM書き出し' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  const written = join(downloads, 'NotebookLM_Source_sub dir.md');
  assert.ok((await dialog.textContent()).includes(`ダウンロードフォルダに ${written} を出力しました！`), await dialog.textContent());
  await page.screenshot({ path: artifactPath('launchers-export.png') });
  assert.match(readFileSync(written, 'utf8'), /## File: inner\.md\n```md\n# inner\n/);
  programs.clear();
  await dialog.getByRole('button', { name: 'フォルダを開く' }).click();
  assert.deepEqual((await programs.waitFor('xdg-open'))[0].args, [downloads]);
  await waitFor(async () => (await page.textContent('#status-message')) === 'フォルダを開きました。', 'the status message');
  assert.equal(await page.getByRole('dialog').count(), 0);
  await page.close();
});

test('a launcher whose program fails at once shows the program\'s own reason', async () => {
  const page = await open();
  programs.remove('code');
  writeFileSync(join(programs.bin, 'code'), '#!/bin/sh\necho "code: cannot open display" >&2\nexit 1\n', { mode: 0o755 });
  try {
    const menu = await treeMenu(page, 'notes.txt');
    await menu.getByRole('menuitem', { name: 'VS Codeで開く' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    const text = await dialog.textContent();
    assert.match(text, /「VS Codeで開く」に失敗しました/);
    assert.match(text, /VS Codeの起動に失敗しました。/);
    assert.match(text, /理由: code: cannot open display/);
    await page.screenshot({ path: artifactPath('launchers-failed-at-once.png') });
    await dialog.getByRole('button', { name: 'OK' }).click();
  } finally {
    programs.restore('code');
  }
  await page.close();
});

test('the editor\'s context menu offers the launchers for the open file, and a picture tab has them too', async () => {
  const page = await open();
  const editorMenuLabels = async () => {
    await page.locator('.code-view .view-lines').first().click({ button: 'right' });
    const menu = page.locator('.monaco-menu');
    await menu.getByRole('menuitem').first().waitFor();
    return (await menu.getByRole('menuitem').allTextContents()).map((label) => label.trim()).filter((label) => LAUNCHER_LABELS.includes(label));
  };

  // The editor's menu ignores a mouse-up that comes right after it opened (so
  // a right-click drag picks nothing): move onto the entry, pause, then click.
  const chooseEditorMenuItem = async (label) => {
    const item = page.locator('.monaco-menu').getByRole('menuitem', { name: label, exact: true });
    await item.hover();
    await page.waitForTimeout(400);
    await item.click();
  };

  await treeItem(page, SCRIPT).dblclick();
  await page.getByRole('tab', { name: SCRIPT }).waitFor();
  assert.deepEqual(await editorMenuLabels(), ['ターミナルで開く', 'フォルダを開く', 'ブラウザで開く', 'VS Codeで開く', '実行', 'NotebookLM書き出し']);
  // The editor's own entries speak Japanese too.
  const editorOwnLabels = await page.locator('.monaco-menu').getByRole('menuitem').allTextContents();
  assert.ok(!editorOwnLabels.some((label) => /Copy|Paste|Command Palette/.test(label)), editorOwnLabels.join(' | '));
  await page.screenshot({ path: artifactPath('launchers-editor-menu.png') });
  programs.clear();
  await chooseEditorMenuItem('実行');
  const [run] = await programs.waitFor('python3');
  assert.deepEqual(run.args, [SCRIPT]);
  assert.equal(run.workingDir, project);

  // A plain text file has no "実行".
  await treeItem(page, 'notes.txt').dblclick();
  await page.getByRole('tab', { name: 'notes.txt' }).waitFor();
  assert.deepEqual(await editorMenuLabels(), ['ターミナルで開く', 'フォルダを開く', 'ブラウザで開く', 'VS Codeで開く', 'NotebookLM書き出し']);
  programs.clear();
  await chooseEditorMenuItem('VS Codeで開く');
  assert.deepEqual((await programs.waitFor('code'))[0].args, [join(project, 'notes.txt')]);

  // A picture shows no editor; its view has the menu.
  await treeItem(page, 'logo.png').dblclick();
  await page.locator('.picture-view img').click({ button: 'right' });
  const menu = page.getByRole('menu');
  assert.deepEqual(await launcherLabels(menu), ['ターミナルで開く', 'フォルダを開く', 'ブラウザで開く', 'VS Codeで開く', 'ペイントで開く', 'NotebookLM書き出し']);
  programs.clear();
  await menu.getByRole('menuitem', { name: 'ペイントで開く' }).click();
  assert.deepEqual((await programs.waitFor('brushwyn.exe'))[0].args, [join(project, 'logo.png')]);
  await page.close();
});

test('a launcher refused by a switch names the switch as the settings show it and opens the settings', async () => {
  const page = await open();
  const cases = [
    { setting: 'allow_run_terminal', entry: SCRIPT, label: '実行', switchLabel: 'ターミナルでの実行を許可' },
    { setting: 'allow_open_browser', entry: 'page.html', label: 'ブラウザで開く', switchLabel: 'ブラウザで開くことを許可' },
  ];
  for (const { setting, entry, label, switchLabel } of cases) {
    await changeSettings(page, { [setting]: false });
    programs.clear();
    const menu = await treeMenu(page, entry);
    await menu.getByRole('menuitem', { name: label, exact: true }).click();
    const notice = page.getByRole('dialog', { name: '設定で許可されていません' });
    await notice.waitFor();
    assert.match(await notice.textContent(), new RegExp(`設定の「${switchLabel}」がオフ`), label);
    if (label === '実行') await page.screenshot({ path: artifactPath('launchers-refused.png') });
    await notice.getByRole('button', { name: '設定を開く' }).click();
    const settings = page.getByRole('dialog', { name: '設定', exact: true });
    await settings.waitFor();
    assert.equal(await settings.getByLabel(switchLabel).isChecked(), false);
    await settings.getByLabel(switchLabel).check();
    await settings.getByRole('button', { name: '設定を保存' }).click();
    await waitFor(async () => (await page.getByRole('dialog').count()) === 0, 'the settings to close');
    await page.waitForTimeout(200);
    assert.deepEqual(['x-terminal-emulator', 'xdg-open', 'python3'].flatMap((program) => programs.starts(program)), [], `${label} started nothing`);

    // Turned on in the dialog, the same entry now works.
    await (await treeMenu(page, entry)).getByRole('menuitem', { name: label, exact: true }).click();
    await programs.waitFor(label === '実行' ? 'python3' : 'xdg-open');
  }
  await page.close();
});

test('a launcher failure shows the service\'s message', async () => {
  const page = await open();
  const tool = join(server.tool, 'brushwyn.exe');
  renameSync(tool, `${tool}.away`);
  try {
    const menu = await treeMenu(page, 'logo.png');
    await menu.getByRole('menuitem', { name: 'ペイントで開く' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    assert.match(await dialog.textContent(), /「ペイントで開く」に失敗しました/);
    assert.match(await dialog.textContent(), /brushwyn\.exe が同じフォルダにありません。/);
  } finally {
    renameSync(`${tool}.away`, tool);
  }
  assert.ok(existsSync(tool));
  await page.close();
});
