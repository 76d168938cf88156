// The Docker section of the main page against the real service, with a
// recording `docker` (and terminal) stand-in first on its PATH: the switch
// that is off, the status lights, the registered projects (list, add, edit in
// place, remove after a confirmation), and start and stop reaching
// "docker compose" in the project's folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, artifactPath } from './support.mjs';
import { recordingPrograms, pathWith } from './recording_programs.mjs';
import { openWorkbench, waitFor, changeSettings } from './workbench_page.mjs';

let server;
let browser;
let programs;
let site;      // registered before the page opens
let webApp;    // added through the page; its name holds a blank, a quote and a dollar sign

before(async () => {
  server = await startServer((root) => {
    site = join(root, 'site');
    webApp = join(root, "web app's $HOME");
    mkdirSync(site);
    mkdirSync(webApp);
    writeFileSync(join(root, 'tool', 'docker_projects.json'), JSON.stringify([
      { path: site, name: '既存サイト', description: '最初の登録', port: '8080', doc_root: 'public', owner: 'hand-edited' },
    ], null, 4));
    programs = recordingPrograms(join(root, 'stand-ins'), ['docker', 'x-terminal-emulator']);
    return [root];
  }, { env: () => ({ PATH: pathWith(programs.bin) }) });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const panel = (page) => page.locator('#slot-docker');
// The main page with the side panel showing its Docker tab.
async function openDockerTab() {
  const page = await openWorkbench(browser, server.address);
  await page.locator('#side-panel').getByRole('tab', { name: 'Docker', exact: true }).click();
  return page;
}
const project = (page, name) => panel(page).getByRole('listitem', { name, exact: true });
const registry = () => JSON.parse(readFileSync(join(server.tool, 'docker_projects.json'), 'utf8'));
const lightState = (page, which) => panel(page).locator(`.docker-light[data-light=${which}]`).getAttribute('data-state');
const composeStarts = () => programs.starts('docker').filter((start) => start.args[0] === 'compose');

async function waitForLights(page, cli, engine) {
  await waitFor(async () => (await lightState(page, 'cli')) === cli && (await lightState(page, 'engine')) === engine,
    `lights ${cli} / ${engine}`);
}

test('with the switch off the panel says so, links to the settings and offers no start', async () => {
  const page = await openDockerTab();
  assert.equal(await panel(page).getAttribute('data-title'), 'Docker');
  assert.equal(await panel(page).isVisible(), true);
  const notice = panel(page).getByRole('note');
  await notice.waitFor();
  assert.match(await notice.textContent(), /「Docker連携を許可」をオンに/);
  await project(page, '既存サイト').waitFor();
  assert.equal(await project(page, '既存サイト').getByRole('button', { name: '起動' }).isDisabled(), true);
  assert.equal(await project(page, '既存サイト').getByRole('button', { name: '停止' }).isDisabled(), true);
  await page.screenshot({ path: artifactPath('docker-switch-off.png') });

  // The link opens the settings; once the switch is saved on, the panel follows.
  await notice.getByRole('button', { name: '設定を開く' }).click();
  const settings = page.getByRole('dialog', { name: '設定', exact: true });
  await settings.getByLabel('Docker連携を許可').check();
  await settings.getByRole('button', { name: '設定を保存' }).click();
  await notice.waitFor({ state: 'hidden' });
  await waitFor(() => project(page, '既存サイト').getByRole('button', { name: '起動' }).isEnabled(), 'the start button');
  assert.deepEqual(composeStarts(), []);
  await page.close();
});

test('the lights show the Docker CLI and engine, and the refresh asks again', async () => {
  const page = await openDockerTab();
  const refresh = panel(page).getByRole('button', { name: '状態を更新' });
  const cases = [
    { what: 'CLI present, engine up', set: () => { programs.restore('docker'); programs.setEngineDown(false); }, cli: 'on', engine: 'on',
      text: /Docker CLI:インストール済み.*Docker エンジン:起動中/ },
    { what: 'engine down', set: () => programs.setEngineDown(true), cli: 'on', engine: 'off', text: /エンジン:応答なし/ },
    { what: 'CLI absent', set: () => programs.remove('docker'), cli: 'off', engine: 'off', text: /Docker CLI:見つかりません/ },
  ];
  try {
    for (const { what, set, cli, engine, text } of cases) {
      set();
      await refresh.click();
      await waitForLights(page, cli, engine);
      assert.match(await panel(page).locator('.docker-status').textContent(), text, what);
      if (what === 'engine down') await panel(page).screenshot({ path: artifactPath('docker-engine-down.png') });
    }
  } finally {
    programs.restore('docker');
    programs.setEngineDown(false);
  }
  await refresh.click();
  await waitForLights(page, 'on', 'on');
  // This system has no Docker Desktop to start.
  assert.equal(await panel(page).getByRole('button', { name: 'Docker Desktopを起動' }).isVisible(), false);
  await page.close();
});

test('projects are listed, added with folder and document root, edited in place and removed after a confirmation', async () => {
  const page = await openDockerTab();
  const existing = project(page, '既存サイト');
  await existing.waitFor();
  assert.match(await existing.textContent(), /既存サイト.*site.*ドキュメントルート: public.*ポート: 8080.*最初の登録/);

  // Add.
  await panel(page).getByRole('button', { name: 'プロジェクトを追加' }).click();
  const form = panel(page).getByRole('form', { name: '新しいDockerプロジェクト' });
  await form.getByLabel('フォルダ').fill(webApp);
  await form.getByLabel('ドキュメントルート').fill('htdocs');
  await form.getByLabel('ポート').fill('3000');
  await form.getByLabel('説明').fill('開発用');
  await panel(page).screenshot({ path: artifactPath('docker-add-form.png') });
  await form.getByRole('button', { name: '登録' }).click();
  const added = project(page, "web app's $HOME");
  await added.waitFor();
  assert.equal(await panel(page).locator('.docker-message').textContent(), 'Dockerプロジェクトを登録しました。');
  assert.deepEqual(registry()[1], { path: webApp, name: "web app's $HOME", description: '開発用', port: '3000', doc_root: 'htdocs' });

  // The same folder again is refused, and the registry stays as it is.
  await panel(page).getByRole('button', { name: 'プロジェクトを追加' }).click();
  await form.getByLabel('フォルダ').fill(site);
  await form.getByRole('button', { name: '登録' }).click();
  assert.match(await form.getByRole('alert').textContent(), /すでに登録されています/);
  await form.getByRole('button', { name: 'キャンセル' }).click();
  assert.equal(registry().length, 2);

  // Edit in place: the record keeps its place and its other keys.
  await existing.getByRole('button', { name: '編集' }).click();
  const editForm = panel(page).getByRole('form', { name: '「既存サイト」の編集' });
  assert.equal(await editForm.getByLabel('フォルダ').getAttribute('readonly'), '');
  await editForm.getByLabel('名前').fill('本番サイト');
  await editForm.getByLabel('ポート').fill('8081');
  await editForm.getByLabel('ポート').press('Enter');
  await project(page, '本番サイト').waitFor();
  assert.equal(await panel(page).locator('.docker-message').textContent(), 'Dockerプロジェクト設定を更新しました。');
  assert.deepEqual(registry()[0], { path: site, name: '本番サイト', description: '最初の登録', port: '8081', doc_root: 'public', owner: 'hand-edited' });
  await panel(page).screenshot({ path: artifactPath('docker-panel.png') });

  // Remove: the question names the project; キャンセル keeps it, OK removes it.
  await project(page, '本番サイト').getByRole('button', { name: '登録解除' }).click();
  const question = page.getByRole('dialog', { name: '登録の解除' });
  assert.match(await question.textContent(), /Dockerプロジェクト「本番サイト」の登録を解除しますか？/);
  await question.getByRole('button', { name: 'キャンセル' }).click();
  assert.equal(registry().length, 2);
  await project(page, '本番サイト').getByRole('button', { name: '登録解除' }).click();
  await page.screenshot({ path: artifactPath('docker-remove-confirm.png') });
  await question.getByRole('button', { name: 'OK' }).click();
  await project(page, '本番サイト').waitFor({ state: 'detached' });
  assert.deepEqual(registry().map((record) => record.path), [webApp]);
  await page.close();
});

test('a project registered with its folder alone shows no empty details', async () => {
  const page = await openDockerTab();
  const bare = join(server.root, 'bare');
  await panel(page).getByRole('button', { name: 'プロジェクトを追加' }).click();
  const form = panel(page).getByRole('form', { name: '新しいDockerプロジェクト' });
  await form.getByLabel('フォルダ').fill(bare);
  await form.getByRole('button', { name: '登録' }).click();
  const item = project(page, 'bare');
  await item.waitFor();
  assert.doesNotMatch(await item.textContent(), /null|undefined/);
  assert.equal(await item.locator('.project-details, .project-description').count(), 0);
  await panel(page).screenshot({ path: artifactPath('docker-bare-project.png') });

  await item.getByRole('button', { name: '登録解除' }).click();
  await page.getByRole('dialog', { name: '登録の解除' }).getByRole('button', { name: 'OK' }).click();
  await item.waitFor({ state: 'detached' });
  await page.close();
});

test('起動 and 停止 run docker compose in the project folder in a new terminal', async () => {
  const page = await openDockerTab();
  const item = project(page, "web app's $HOME");
  await waitFor(() => item.getByRole('button', { name: '起動' }).isEnabled(), 'the start button');
  for (const [label, args, said] of [
    ['起動', ['compose', 'up', '-d'], '新しいターミナルで「docker compose up -d」を始めました。'],
    ['停止', ['compose', 'down'], '新しいターミナルで「docker compose down」を始めました。'],
  ]) {
    programs.clear();
    await item.getByRole('button', { name: label }).click();
    const [compose] = await programs.waitFor('docker', { match: (start) => start.args[0] === 'compose' });
    assert.deepEqual(compose.args, args);
    assert.equal(compose.workingDir, webApp);
    // The terminal's record is complete once its command has ended.
    assert.equal((await programs.waitFor('x-terminal-emulator'))[0].args[0], '-e');
    await waitFor(async () => (await item.locator('.project-result').textContent()).startsWith(said), `the result of ${label}`);
  }
  await page.screenshot({ path: artifactPath('docker-compose-started.png') });

  // Turned off behind the page's back: the refusal names the switch, the
  // panel shows its notice, and nothing starts.
  await changeSettings(page, { allow_docker_integration: false });
  programs.clear();
  await item.getByRole('button', { name: '起動' }).click();
  const notice = page.getByRole('dialog', { name: '設定で許可されていません' });
  assert.match(await notice.textContent(), /設定の「Docker連携を許可」がオフ/);
  await notice.getByRole('button', { name: '閉じる' }).click();
  await panel(page).getByRole('note').waitFor();
  assert.equal(await item.getByRole('button', { name: '起動' }).isDisabled(), true);
  assert.deepEqual(composeStarts(), []);
  await changeSettings(page, { allow_docker_integration: true });
  await page.close();
});

test('where the system has Docker Desktop the panel offers to start it and shows the answer', async () => {
  const page = await browser.newPage();
  // The page believes it runs on Windows; the service, on Linux, refuses.
  await page.addInitScript(() => Object.defineProperty(Navigator.prototype, 'platform', { get: () => 'Win32' }));
  await page.addInitScript(() => Object.defineProperty(Navigator.prototype, 'userAgentData', { get: () => undefined }));
  await page.goto(server.address);
  await page.waitForSelector('body[data-ready="true"]');
  await page.locator('#side-panel').getByRole('tab', { name: 'Docker', exact: true }).click();
  const start = panel(page).getByRole('button', { name: 'Docker Desktopを起動' });
  await waitFor(() => start.isEnabled(), 'the switch to be read');
  await start.click();
  await waitFor(async () => (await panel(page).locator('.docker-message').textContent()) === 'Linux環境での自動起動には対応していません。', 'the answer');
  await page.close();
});
