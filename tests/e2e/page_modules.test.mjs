// The pages' pure helpers, loaded as the same ES modules the pages load.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { errorText } from '../../app/static/js/api.js';
import { baseName, folderOf, isWithin, joinPath, pathSteps } from '../../app/static/js/paths.js';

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
