// The pages' pure helpers, loaded as the same ES modules the pages load.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { errorText } from '../../app/static/js/api.js';
import { baseName, folderOf, isWithin, joinPath, pathSteps } from '../../app/static/js/paths.js';
import { launchersFor, scriptExtension } from '../../app/static/js/launch_targets.js';
import { refusingSwitch, switchLabel } from '../../app/static/js/permission_notice.js';
import { projectTitle, systemHasDockerDesktop } from '../../app/static/js/docker_panel.js';
import { ApiError } from '../../app/static/js/api.js';
import { describeFailure, failureLine } from '../../app/static/js/ai_failure.js';

test('an error answer becomes one readable message', () => {
  const cases = [
    [404, { detail: '対象のファイルまたはフォルダが見つかりません。' }, '対象のファイルまたはフォルダが見つかりません。'],
    [422, { detail: [
      { type: 'missing', loc: ['body', 'code'], msg: 'Field required', input: {} },
      { type: 'bool_parsing', loc: ['query', 'ignore_case'], msg: 'Input should be a valid boolean', input: 'maybe' },
    ] }, 'body.code: Field required\nquery.ignore_case: Input should be a valid boolean'],
    [500, null, 'サービスがエラーを返しました (HTTP 500)。'],
    [502, { detail: '' }, 'サービスがエラーを返しました (HTTP 502)。'],
    [422, { detail: ['plain problem'] }, 'plain problem'],
  ];
  for (const [status, body, expected] of cases) assert.equal(errorText(status, body), expected, JSON.stringify(body));
});

test('forward-slash paths split and join as the tree needs', () => {
  assert.equal(joinPath('/', 'etc'), '/etc');
  assert.equal(joinPath('C:/', 'Users'), 'C:/Users');
  assert.equal(joinPath('/home/me', 'a.txt'), '/home/me/a.txt');
  for (const [path, name, folder] of [['/home/me/a.txt', 'a.txt', '/home/me'], ['/a', 'a', '/'], ['C:/Users/me', 'me', 'C:/Users'], ['/', '/', '']]) {
    assert.equal(baseName(path), name, path);
    if (folder) assert.equal(folderOf(path), folder, path);
  }
  assert.ok(isWithin('/p/src/app.js', '/p/src'));
  assert.ok(isWithin('/p/src', '/p/src'));
  assert.ok(!isWithin('/p/srcx/app.js', '/p/src'));
  assert.deepEqual(pathSteps('/home/me'), [{ label: '/', path: '/' }, { label: 'home', path: '/home' }, { label: 'me', path: '/home/me' }]);
  assert.deepEqual(pathSteps('C:/Users'), [{ label: 'C:/', path: 'C:/' }, { label: 'Users', path: 'C:/Users' }]);
  assert.deepEqual(pathSteps('/'), [{ label: '/', path: '/' }]);
});

test('the script extension is read as the script runner reads it', () => {
  const cases = [
    ['run.py', '.py'], ['RUN.PY', '.py'], ['tool.Py', '.py'], ['a.b.sh', '.sh'], ['.py', ''], ['..py', ''],
    ['.hidden.js', '.js'], ['Makefile', ''], ['trailing.', '.'], ['x.BAT', '.bat'], ['ÉTÉ.CMD', '.cmd'],
  ];
  for (const [name, extension] of cases) assert.equal(scriptExtension(name), extension, name);
});

test('each kind of entry offers the launchers that apply to it', () => {
  const labels = (target) => launchersFor(target).map((launcher) => launcher.label);
  const always = ['ターミナルで開く', 'フォルダを開く'];
  assert.deepEqual(labels({ path: '/p/notes.txt', type: 'file' }), [...always, 'ブラウザで開く', 'VS Codeで開く']);
  assert.deepEqual(labels({ path: '/p/Logo.PNG', type: 'file' }), [...always, 'ブラウザで開く', 'VS Codeで開く', 'ペイントで開く']);
  assert.deepEqual(labels({ path: '/p/build.SH', type: 'file' }), [...always, 'ブラウザで開く', 'VS Codeで開く', '実行']);
  assert.deepEqual(labels({ path: '/p/.py', type: 'file' }), [...always, 'ブラウザで開く', 'VS Codeで開く']);
  assert.deepEqual(labels({ path: '/p/src', type: 'folder' }), [...always, 'VS Codeで開く', 'NotebookLM書き出し']);
  // A folder whose name looks like a script is still a folder.
  assert.deepEqual(labels({ path: '/p/tools.py', type: 'folder' }), [...always, 'VS Codeで開く', 'NotebookLM書き出し']);
  assert.deepEqual(labels({ path: '/p/app.js', type: 'file', inEditor: true }),
    [...always, 'ブラウザで開く', 'VS Codeで開く', '実行', 'NotebookLM書き出し']);
  assert.deepEqual(labels(null), []);
});

test('a refusal names its switch by the settings dialog\'s label; other failures name none', () => {
  const refusal = (key) => new ApiError(`この操作は設定で許可されていません（${key}）。`, 403);
  assert.equal(refusingSwitch(refusal('ALLOW_RUN_TERMINAL')), 'allow_run_terminal');
  assert.equal(refusingSwitch(refusal('ALLOW_OPEN_BROWSER')), 'allow_open_browser');
  assert.equal(refusingSwitch(refusal('ALLOW_DOCKER_INTEGRATION')), 'allow_docker_integration');
  assert.equal(refusingSwitch(new ApiError('アクセストークンがないか、正しくありません。', 403)), null);
  assert.equal(refusingSwitch(new ApiError('ALLOW_RUN_TERMINAL', 500)), null);
  assert.equal(switchLabel('allow_run_terminal'), 'ターミナルでの実行を許可');
  assert.equal(switchLabel('allow_open_browser'), 'ブラウザで開くことを許可');
  assert.equal(switchLabel('allow_docker_integration'), 'Docker連携を許可');
});

test('Docker Desktop is offered on Windows and macOS, and a project is shown by a name', () => {
  for (const [platform, has] of [['Win32', true], ['Windows', true], ['MacIntel', true], ['macOS', true], ['Linux x86_64', false], ['Linux', false], ['', false], [undefined, false]])
    assert.equal(systemHasDockerDesktop(platform), has, String(platform));
  assert.equal(projectTitle({ path: '/srv/shop', name: 'お店' }), 'お店');
  assert.equal(projectTitle({ path: '/srv/shop/', name: '' }), 'shop');
  assert.equal(projectTitle({ name: 7 }), '7');
  assert.equal(projectTitle('not a record'), '（名前なし）');
});

test('an AI failure marker is told in words: the provider\'s message, or that nothing could connect', () => {
  const cases = [
    ['[\u26A0\uFE0F Gemini API エラー (401): {"error":{"code":401,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}}]',
      'Gemini API エラー (401): API key not valid. Please pass a valid API key.'],
    // Gemini may wrap its error document in an array.
    ['[\u26A0\uFE0F Gemini API エラー (404): [{"error":{"message":"models/x is not found"}}]]', 'Gemini API エラー (404): models/x is not found'],
    // A body without a message of its own is shown as it came.
    ['[\u26A0\uFE0F OpenAI API エラー (401): {"error": {"code": "invalid_api_key"}}]', 'OpenAI API エラー (401): {"error": {"code": "invalid_api_key"}}'],
    ['[\u26A0\uFE0F OpenAI API エラー (502): <html>Bad gateway</html>]', 'OpenAI API エラー (502): <html>Bad gateway</html>'],
    ['[\u26A0\uFE0F OpenAI API エラー (500): ]', 'OpenAI API エラー (500)'],
    [`[\u26A0\uFE0F Gemini API エラー (500): ${'x'.repeat(600)}]`, `Gemini API エラー (500): ${'x'.repeat(500)}…`],
    ['[\u26A0\uFE0F 通信エラーが発生しました: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn\'t connect to server]',
      '接続できませんでした: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn\'t connect to server'],
    ['[\u26A0\uFE0F OpenAI 通信エラー: Could not resolve host: api.example]', '接続できませんでした: Could not resolve host: api.example'],
    // A connection that broke after it was made keeps the marker's words.
    ['[\u26A0\uFE0F 通信エラーが発生しました: Recv failure: Connection reset by peer]', '通信エラーが発生しました: Recv failure: Connection reset by peer'],
  ];
  for (const [marker, line] of cases) assert.equal(failureLine(marker), line, marker);

  assert.deepEqual(describeFailure('x', { arrived: false }),
    { lines: ['x', '回答は届いていません。'], status: '回答を受け取れませんでした。' });
  assert.deepEqual(describeFailure('x', { arrived: true }),
    { lines: ['x', 'ここまでに届いた回答を下に表示しています。'], status: '回答の途中でエラーになりました。' });
});

test('quick open ranks the paths whose names take the typed letters best', async () => {
  const { matchPath, bestMatches } = await import('../../app/static/js/quick_open_match.js');
  assert.equal(matchPath('xyz', 'src/app.js'), null);
  assert.deepEqual(matchPath('apjs', 'src/app.js').indices, [4, 5, 8, 9]);
  assert.deepEqual(matchPath('', 'a').indices, []);
  assert.ok(matchPath('A P', 'src/app.js'));  // letter case and blanks aside
  const paths = ['docs/mapping/a.txt', 'src/main.js', 'src/domain/main_test.js', 'tools/make_index.js', 'main.c'];
  // Whole words first; letters scattered over a path still match, below them.
  assert.deepEqual(bestMatches('main', paths).map((m) => m.path),
    ['main.c', 'src/main.js', 'src/domain/main_test.js', 'tools/make_index.js', 'docs/mapping/a.txt']);
  assert.deepEqual(bestMatches('mjs', paths).map((m) => m.path).slice(0, 2), ['src/main.js', 'tools/make_index.js']);
  assert.equal(bestMatches('s', Array.from({ length: 80 }, (_, i) => `s${i}`)).length, 50);
});

test('a history entry\'s age is said in its largest whole unit', async () => {
  const { relativeTime } = await import('../../app/static/js/relative_time.js');
  const now = Date.parse('2026-12-18T12:00:00Z');
  const cases = [
    ['2026-12-18T11:59:30Z', 'たった今'], ['2026-12-18T11:55:00+00:00', '5分前'], ['2026-12-18T20:00:00+09:00', '1時間前'],
    ['2026-12-15T12:00:00Z', '3日前'], ['2026-12-01T12:00:00Z', '2週間前'], ['2026-09-01T12:00:00Z', '3か月前'],
    ['2024-03-05T10:00:00+00:00', '2年前'], ['not a time', ''],
  ];
  for (const [time, said] of cases) assert.equal(relativeTime(time, now), said, time);
});

test('a code fence or a file extension names the editor\'s language', async () => {
  const { languageFor, fileExtension } = await import('../../app/static/js/code_highlight.js');
  const languages = [{ id: 'javascript', aliases: ['JavaScript', 'js'], extensions: ['.js', '.mjs'] },
                     { id: 'python', aliases: ['Python', 'py'], extensions: ['.py'] }, { id: 'cpp', aliases: ['C++'], extensions: ['.cpp'] }];
  const cases = [['js', 'javascript'], ['JavaScript', 'javascript'], ['python', 'python'], ['.py', 'python'], ['mjs', 'javascript'],
                 ['c++', 'cpp'], ['', ''], ['cobol', '']];
  for (const [name, id] of cases) assert.equal(languageFor(languages, name), id, name);
  assert.equal(fileExtension('/p/src/a.test.py'), '.py');
  assert.equal(fileExtension('/p/.env'), '');
  assert.equal(fileExtension('/p/Makefile'), '');
});
