// Placing a short rewrite in a real browser against the real service, on a
// Python module of about 900 lines: an AI answer's code block that rewrites
// one method is merged on that method only and saved; a block that cannot
// be placed is not guessed; a merge that removes code lists what it removes
// and asks once more before it is applied. The AI service is a loopback
// stand-in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, artifactPath } from './support.mjs';
import { startStandIn, standInConfig } from './ai_stand_in.mjs';
import { escape, openWorkbench, waitFor } from './workbench_page.mjs';
import { pythonModule, PARSE_HEADER, PARSE_HEADER_BLOCK, DESCRIBE_BLOCK, NEW_CODE_BLOCK } from './fix_python_fixture.mjs';
import { onFixDiff, mergedText } from './fix_page.mjs';

const MODULE = pythonModule();
const LINES = MODULE.split('\n');
const HEAD = LINES.indexOf(PARSE_HEADER[0]);   // 0-based line of the rewritten method's head
const TAIL = LINES.length - HEAD - PARSE_HEADER.length;   // the lines below it

let server;
let browser;
let standIn;
let project;

before(async () => {
  standIn = await startStandIn();
  server = await startServer((root) => {
    project = join(root, 'service');
    mkdirSync(project);
    for (const name of ['answered.py', 'ambiguous.py', 'unmatched.py', 'method.py', 'lower.py']) writeFileSync(join(project, name), MODULE);
    writeFileSync(join(root, 'tool', 'config.ini'), standInConfig(standIn.origin));
    return [project];
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await standIn?.close();
});

const dialog = (page) => page.locator('.fix-dialog');
const question = (page) => page.getByRole('dialog', { name: '適用の確認' });
const editorText = (page) => page.evaluate(() => window.monaco.editor.getEditors()[0].getValue());
// Whether line `line` of the merged text is on screen.
const inView = (page, line) => onFixDiff(page, `diff.getModifiedEditor().getVisibleRanges()
  .some((range) => range.startLineNumber <= ${line} && ${line} <= range.endLineNumber)`);
const removedLines = (page) => page.locator('.removed-entry code').allTextContents();
const checkedMode = (page) => dialog(page).locator('input[type="radio"]:checked').getAttribute('value');

async function openFile(name) {
  const address = new URL(server.address);
  address.searchParams.set('open', join(project, name));
  const page = await openWorkbench(browser, address.href);
  await waitFor(async () => (await editorText(page)) === MODULE, `${name} in the editor`);
  return page;
}

// The merges the page asks the service for from now on.
function fixRequestsOf(page) {
  const requests = [];
  page.on('request', (request) => { if (new URL(request.url()).pathname === '/api/fix') requests.push(request); });
  return requests;
}

// Pastes `rewrite` into the dialog the toolbar opens.
async function pasteThroughToolbar(page, rewrite) {
  await page.getByRole('button', { name: '差分補正', exact: true }).click();
  await page.getByLabel('AIの修正コード').fill(rewrite);
}

async function mergeShown(page) {
  await dialog(page).locator('.monaco-diff-editor').waitFor();
  await waitFor(() => onFixDiff(page, 'diff?.getLineChanges()?.length > 0'), 'the computed diff');
}

async function saved(page, file, text) {
  await page.keyboard.press('Control+s');
  await waitFor(() => readFileSync(file, 'utf8') === text, `${file} saved`);
}

test("an answer's code block that rewrites one method is merged on that method only, and the saved module still compiles", async () => {
  standIn.answerWith(async (stream) => {
    await stream.send('`parse_header` に厳密でない読み方を足せます。\n\n```python\n');
    await stream.send(`${PARSE_HEADER_BLOCK}\n\`\`\`\n`);
    await stream.end();
  });
  const file = join(project, 'answered.py');
  const page = await openFile('answered.py');
  await page.getByRole('tab', { name: 'AI' }).click();
  await page.locator('#slot-ai').getByRole('button', { name: 'レビュー', exact: true }).click();
  await waitFor(() => page.locator('#slot-ai').getByRole('button', { name: '停止' }).isDisabled({ timeout: 1000 }), 'the answer to end');
  await page.locator('#slot-ai .ai-answer').getByRole('button', { name: /^差分補正で適用/ }).click();

  // The omission notes make "auto" the mode, and the dialog says why.
  await dialog(page).waitFor();
  assert.equal(await checkedMode(page), 'auto');
  assert.match(await dialog(page).locator('.fix-mode-advice').textContent(), /省略の注記（「...」）があるため、autoを選んでいます/);
  await dialog(page).getByRole('button', { name: 'マージ', exact: true }).click();
  await mergeShown(page);

  // Placed on the method; the diff holds the whole file, changed only there.
  assert.equal(await dialog(page).locator('.fix-placement').textContent(),
    `AIの修正コードをファイルの${HEAD + 1}〜${HEAD + PARSE_HEADER.length}行目に当てはめ、その範囲だけをマージしました。範囲の外の行は変わりません。`);
  assert.equal(await onFixDiff(page, 'diff.getOriginalEditor().getValue()'), MODULE);
  await waitFor(() => inView(page, HEAD + 1), 'the method in view');
  const changes = await onFixDiff(page, 'diff.getLineChanges()');
  for (const change of changes) {
    assert.ok(change.originalStartLineNumber > HEAD && change.originalEndLineNumber <= HEAD + PARSE_HEADER.length, JSON.stringify(change));
  }
  const outside = (text) => { const lines = text.split('\n'); return [lines.slice(0, HEAD), lines.slice(lines.length - TAIL)]; };
  assert.deepEqual(outside(await mergedText(page)), outside(MODULE));

  // The merge pairs the AI's "continue" with the file's first one, so the
  // unchanged partition line goes with the stretch the note stands for; both
  // lists show it, and it is put back from the list of removed code.
  const partition = PARSE_HEADER[9].trim();
  assert.deepEqual(await page.locator('.left-out-entry code').allTextContents(),
    ['# ... existing code ...', partition, 'if not sep and not strict:', '# ... existing code ...']);
  assert.deepEqual(await removedLines(page), [PARSE_HEADER[0].trim(), partition, PARSE_HEADER.at(-1).trim()]);
  await page.waitForTimeout(400);
  await page.screenshot({ path: artifactPath('fix-placed.png') });
  await dialog(page).getByRole('button', { name: `戻す（元の${HEAD + 10}行目）: ${partition}` }).click();
  const method = ['    def parse_header(self, raw, strict=False):', ...PARSE_HEADER.slice(1, -1), '        return dict(result)'];
  const expected = [...LINES.slice(0, HEAD), ...method, ...LINES.slice(HEAD + PARSE_HEADER.length)].join('\n');
  await waitFor(async () => (await mergedText(page)) === expected, 'the partition line back in the method');
  assert.deepEqual(await removedLines(page), [PARSE_HEADER[0].trim(), PARSE_HEADER.at(-1).trim()]);

  // Two changed lines are no large removal: applied without a question.
  await dialog(page).getByRole('button', { name: '適用' }).click();
  await waitFor(async () => (await dialog(page).count()) === 0, 'the dialog to close');
  assert.equal(await question(page).count(), 0);
  await saved(page, file, expected);
  assert.deepEqual(outside(readFileSync(file, 'utf8')), outside(MODULE), 'the lines outside the method');
  const compiled = spawnSync('python3', ['-m', 'py_compile', file], { encoding: 'utf8', env: { ...process.env, PYTHONPYCACHEPREFIX: join(server.root, 'pycache') } });
  assert.equal(compiled.status, 0, compiled.stderr);
  await page.close();
});

test('a block that cannot be placed is not guessed: it is merged with the whole file only when the user says so, with a warning', async () => {
  const describeAt = [LINES.indexOf('    def describe(self):') + 1, LINES.lastIndexOf('    def describe(self):') + 1];
  const cases = [
    // file, block, the sentence the dialog says
    ['ambiguous.py', DESCRIBE_BLOCK,
      `このコードはファイルの${describeAt[0]}行目からと${describeAt[1]}行目からの2か所に同じように当てはまり、どちらを書き直したものか決められないため、マージしていません。`],
    ['unmatched.py', NEW_CODE_BLOCK,
      'このコードは元のファイルと一致する行が少なく、ファイルのどこを書き直したものか決められないため、マージしていません。'],
  ];
  for (const [name, block, sentence] of cases) {
    const page = await openFile(name);
    const fixRequests = fixRequestsOf(page);
    await pasteThroughToolbar(page, block);
    await dialog(page).getByRole('button', { name: 'マージ', exact: true }).click();
    const unplaced = dialog(page).locator('.fix-unplaced');
    await unplaced.waitFor();
    assert.equal(await unplaced.locator('p').first().textContent(), sentence, name);
    assert.equal(await dialog(page).locator('.fix-result').isHidden(), true, name);
    assert.equal(await dialog(page).getByRole('button', { name: '適用' }).isDisabled(), true, name);
    assert.equal(fixRequests.length, 0, `${name}: nothing merged`);
    await page.screenshot({ path: artifactPath(`fix-unplaced-${name}.png`) });

    // The user's explicit choice merges with the whole file and warns of what that drops.
    await unplaced.getByRole('button', { name: 'ファイル全体とマージ' }).click();
    await mergeShown(page);
    assert.equal(fixRequests.length, 1, name);
    assert.equal(await unplaced.isHidden(), true, name);
    assert.equal(await dialog(page).locator('.fix-placement').isHidden(), true, name);
    assert.match(await dialog(page).locator('.fix-warning').textContent(),
      new RegExp(`^AIの修正コードは元の${LINES.length - 1}行に対して${block.split('\n').length}行しかなく`), name);
    await page.waitForTimeout(400);
    await page.screenshot({ path: artifactPath(`fix-whole-${name}.png`) });
    await dialog(page).getByRole('button', { name: '破棄' }).click();
    assert.equal(await editorText(page), MODULE, name);
    await page.close();
  }
});

test('a pasted text that drops code lists the removed lines to put back, and applying asks once more, naming how many go', async () => {
  const classAt = (name) => LINES.indexOf(`class ${name}:`);
  // The code lines, as the merge tells them in a .py file: not blank, not a comment or docstring.
  const code = (lines) => lines.map((line) => line.trim()).filter((line) => line && !/^(#|'''|""")/.test(line));
  const codeLines = code(LINES).length;
  const cases = [
    // file, the pasted text, the removed lines, the definitions that go whole,
    // whether applying still asks once one removed line is back
    ['method.py', [...LINES.slice(0, HEAD), ...LINES.slice(HEAD + PARSE_HEADER.length)].join('\n'),
      code(PARSE_HEADER), ['parse_header'], false],
    ['lower.py', LINES.slice(0, classAt('Store9')).join('\n'),
      code(LINES.slice(classAt('Store9'))), ['Store9', 'Store10', 'main'], true],
  ];
  const questionText = (count, definitions) => `適用すると、ファイルのコード${codeLines}行のうち${count}行が消えます。` +
    `定義「${definitions.join('」「')}」はまるごと消えます。消える行は「マージで消える元のコード」で確かめ、「戻す」で戻せます。このまま適用しますか？`;
  for (const [name, pasted, removed, definitions, asksAfterPutBack] of cases) {
    const page = await openFile(name);
    await pasteThroughToolbar(page, pasted);
    // Most of the file is there, so it is merged whole, in "safe".
    assert.equal(await checkedMode(page), 'safe', name);
    await dialog(page).getByRole('button', { name: 'マージ', exact: true }).click();
    await mergeShown(page);
    assert.equal(await dialog(page).locator('.fix-placement').isHidden(), true, name);
    const firstChange = await onFixDiff(page, 'diff.getLineChanges()[0].modifiedStartLineNumber');
    await waitFor(() => inView(page, firstChange), `${name}: the removal in view`);
    assert.deepEqual(await removedLines(page), removed, name);
    assert.match(await dialog(page).locator('.removed-caption').textContent(), new RegExp(`^${removed.length}行。`), name);
    await page.waitForTimeout(400);
    await page.screenshot({ path: artifactPath(`fix-removed-${name}.png`) });

    // A whole definition goes: applying asks first; cancelled, nothing is applied.
    await dialog(page).getByRole('button', { name: '適用' }).click();
    await question(page).waitFor();
    assert.equal(await question(page).locator('.dialog-message').textContent(), questionText(removed.length, definitions), name);
    await page.screenshot({ path: artifactPath(`fix-confirm-${name}.png`) });
    await question(page).getByRole('button', { name: 'キャンセル' }).click();
    assert.equal(await dialog(page).isVisible(), true, `${name}: the fix dialog stays`);
    assert.equal(await editorText(page), MODULE, `${name}: nothing applied`);

    // The removed "raise" (or the last "main()") is put back into the merge.
    const back = removed.find((line) => line.startsWith('raise')) ?? removed.at(-1);
    const before = await mergedText(page);
    await dialog(page).getByRole('button', { name: new RegExp(`^戻す（元の\\d+行目）: ${escape(back)}$`) }).click();
    await waitFor(async () => (await removedLines(page)).length === removed.length - 1, `${name}: the list without the line put back`);
    const merged = await mergedText(page);
    assert.equal(merged.split('\n').length, before.split('\n').length + 1, name);
    assert.ok(merged.split('\n').some((line) => line.trim() === back), name);

    // With a line of its body back the method no longer goes whole, and too
    // few lines go to ask; the lower part still does.
    await dialog(page).getByRole('button', { name: '適用' }).click();
    if (asksAfterPutBack) {
      await question(page).waitFor();
      assert.equal(await question(page).locator('.dialog-message').textContent(), questionText(removed.length - 1, definitions), name);
      await question(page).getByRole('button', { name: 'OK' }).click();
    }
    await waitFor(async () => (await dialog(page).count()) === 0, `${name}: the dialog to close`);
    assert.equal(await question(page).count(), 0, name);
    assert.equal(await editorText(page), merged, name);
    await page.close();
  }
});
