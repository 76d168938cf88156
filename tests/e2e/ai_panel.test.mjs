// The AI panel in a real browser against the real service, whose base_url
// points at a loopback stand-in for the Gemini API: the answer streams in
// piece by piece, stops on request, shows failure markers as alerts, runs
// nothing the answer carries, loads nothing from other sites, stays smooth
// for a long answer, and is copied and saved as Markdown.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, artifactPath, newFileText, onWindowsServer, serverPath, shownPath } from './support.mjs';
import { makeProject } from './project_fixture.mjs';
import { startStandIn, signal, standInConfig } from './ai_stand_in.mjs';
import { ORIGINAL, REWRITE } from './fix_fixture.mjs';
import { longAnswer, piecesOf, sendAll } from './long_answer.mjs';
import { waitFor as waitForCheck } from './workbench_page.mjs';

let server;
let browser;
let standIn;
let project;

before(async () => {
  standIn = await startStandIn();
  server = await startServer((root) => {
    project = makeProject(root);
    writeFileSync(join(root, 'tool', 'config.ini'), standInConfig(standIn.origin));
    return [serverPath(project)];
  });
  browser = await launchBrowser();
  await browser.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await standIn?.close();
});

const answer = (page) => page.locator('#slot-ai .ai-answer');
const alertBox = (page) => page.locator('#slot-ai [role="alert"]');
const statusText = (page) => page.locator('#slot-ai .ai-status').textContent();

// Up to 15 s here (150 checks), not the shared 10 s.
const waitFor = (check, what, tries = 150) => waitForCheck(check, what, tries);

// Where Wine's WinHTTP, through which the Windows server reaches the AI
// service, differs from a Windows one: a read started with WinHttpReadData
// runs in the caller's thread until its buffer is full or the answer ends,
// so the server gets no piece sooner and cannot hang up on the AI service
// meanwhile; and a connection dropped halfway through an answer counts as
// its end.
const WINE_READS_TO_THE_END = onWindowsServer &&
  "under Wine, WinHTTP holds back a piece that came in one packet with the answer's head until more arrives, so the Windows server sees the stand-in's first piece only at the end and cannot hang up meanwhile";
const WINE_MISSES_A_DROP = onWindowsServer &&
  "under Wine, WinHTTP takes a connection dropped halfway through an answer for its end";

// A part of a test that needs the server to pass on an answer while it is
// still coming, reported as skipped where it cannot.
const whileItComes = (t, name, check) => t.test(name, { skip: WINE_READS_TO_THE_END }, check);

// The workbench with `file` open and the AI tab shown. The page takes the
// file as the search page hands it on: a path as the service answers it.
async function openWithFile(file = join(project, 'src', 'app.js')) {
  const page = await browser.newPage();
  await page.goto(server.address, { timeout: 90000 });
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  await page.goto(`${server.origin}/?${new URLSearchParams({ open: shownPath(file) })}`, { timeout: 90000 });
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  await page.getByRole('tab', { name: 'AI' }).click();
  return page;
}

async function review(page, label = 'レビュー') {
  await page.locator('#slot-ai').getByRole('button', { name: label, exact: true }).click();
}

// `tries` checks, 100 ms apart: a bound that only tells a hang.
async function finished(page, tries = 150) {
  await waitFor(async () => (await page.locator('#slot-ai').getByRole('button', { name: '停止' }).isDisabled({ timeout: 1000 })),
    'the answer to end', tries);
}

test('an answer streams in piece by piece, with the provider and model above it', async (t) => {
  const rest = signal();
  standIn.answerWith(async (stream) => {
    await stream.send('# 指摘事項\n\n最初の段落です。\n\n');
    await rest.promise;
    await stream.send('## 二つ目\n\n- 項目A\n- 項目B\n\n```js\nconst fixed = 1;\n```\n\n最後の段落です。\n');
    await stream.end();
  });
  const page = await openWithFile();
  assert.match(await page.locator('#slot-ai .ai-provider').textContent(), /Gemini ・ gemini-stand-in/);
  assert.equal(await page.locator('#ai-target-file').isChecked(), true);
  await review(page);

  await whileItComes(t, 'the first piece is on the page while the stand-in still holds the rest back', async () => {
    await answer(page).getByRole('heading', { name: '指摘事項' }).waitFor();
    assert.match(await answer(page).textContent(), /最初の段落です。/);
    assert.doesNotMatch(await answer(page).textContent(), /最後の段落/);
    assert.equal(await page.locator('#slot-ai').getByRole('button', { name: '停止' }).isEnabled(), true);
    await page.screenshot({ path: artifactPath('ai-panel-streaming.png') });
  });

  rest.release();
  await finished(page);
  await answer(page).getByText('最後の段落です。').waitFor();
  assert.deepEqual(await answer(page).locator('li').allTextContents(), ['項目A', '項目B']);
  // The code block is coloured by the editor's tokenizer, its text unchanged.
  await answer(page).locator('pre code.highlighted span').first().waitFor();
  assert.equal(await answer(page).locator('pre code').textContent(), 'const fixed = 1;\n');
  assert.match(await statusText(page), /レビューの回答が届きました/);
  assert.equal(await alertBox(page).count(), 0);

  // The request carried the open file; the prompt asked for a review.
  const sent = JSON.parse(standIn.reviews().at(-1).body);
  assert.match(sent.contents[0].parts[0].text, /レビューし/);
  assert.match(sent.contents[0].parts[0].text, /\/\* === File: app\.js === \*\//);
  await page.screenshot({ path: artifactPath('ai-panel-finished.png') });

  // The settings link opens the settings dialog.
  await page.locator('#slot-ai').getByRole('link', { name: '設定を開く' }).click();
  await page.getByRole('dialog', { name: '設定' }).waitFor();
  await page.keyboard.press('Escape');
  await page.close();
});

test('"停止" ends the answer, keeps what arrived, and the AI service sees its connection closed', async (t) => {
  const first = signal();
  let sent = 0;
  standIn.answerWith(async (stream) => {
    await stream.send('途中までの回答です。\n\n');
    first.release(stream.record);
    // Like a real service, it goes on writing until the service hangs up.
    for (; sent < 300; sent++) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      if (!stream.open()) return;
      await stream.send('続き。');
    }
    await stream.end();
  });
  const page = await openWithFile();
  await review(page, 'テストケース');
  const record = await first.promise;
  await whileItComes(t, 'the first piece is on the page before the stop',
    () => answer(page).getByText('途中までの回答です。').waitFor());
  await page.locator('#slot-ai').getByRole('button', { name: '停止' }).click();
  await finished(page);
  const shownAtStop = await answer(page).textContent();
  await whileItComes(t, 'the AI service sees its connection closed', async () => {
    const cutShort = await Promise.race([record.closed.promise, new Promise((resolve) => setTimeout(() => resolve('still open'), 10000))]);
    assert.equal(cutShort, true);
    assert.ok(sent < 300, `${sent} pieces sent`);
  });
  assert.match(await statusText(page), /停止しました/);
  await whileItComes(t, 'what arrived stays on the page', () => assert.match(shownAtStop, /途中までの回答です。/));
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await answer(page).textContent(), shownAtStop);
  assert.equal(await alertBox(page).count(), 0);
  assert.match(JSON.parse(record.body).contents[0].parts[0].text, /テストケースを洗い出し/);
  await page.close();
});

test('a failure is shown as an alert in words, saying whether any of the answer arrived', async (t) => {
  const page = await openWithFile();
  const cases = [
    {
      name: 'refused',
      script: (stream) => stream.fail(401, '{"error":{"code":401,"message":"API key not valid","status":"INVALID_ARGUMENT"}}'),
      alert: ['Gemini API エラー (401): API key not valid', '回答は届いていません。'],
      status: '回答を受け取れませんでした。',
      answerText: '',
    },
    {
      name: 'cut',
      skip: WINE_MISSES_A_DROP,
      script: async (stream) => { await stream.send('ここまでは届きました。\n'); await new Promise((r) => setTimeout(r, 300)); await stream.drop(); },
      alert: [/^通信エラーが発生しました: .+$/s, 'ここまでに届いた回答を下に表示しています。'],
      status: '回答の途中でエラーになりました。',
      answerText: 'ここまでは届きました。',
    },
  ];
  for (const { name, skip, script, alert, status, answerText } of cases) {
    await t.test(name, { skip }, async () => {
      standIn.answerWith(script);
      await review(page);
      await alertBox(page).waitFor();
      await finished(page);
      const lines = await alertBox(page).locator('.ai-error-line').allTextContents();
      assert.equal(lines.length, alert.length, lines.join(' / '));
      alert.forEach((expected, i) => (expected instanceof RegExp ? assert.match(lines[i], expected) : assert.equal(lines[i], expected)));
      assert.equal(await statusText(page), status);
      assert.equal((await answer(page).textContent()).trim(), answerText);
      assert.doesNotMatch(await answer(page).textContent(), /\u26A0/);
      await page.screenshot({ path: artifactPath(`ai-panel-error-${name}.png`) });
    });
  }
  // An error before the stream begins (the file went away) shows the service's message the same way.
  const gone = join(project, 'gone.js');
  writeFileSync(gone, 'let x;\n');
  const other = await openWithFile(gone);
  rmSync(gone);
  await review(other);
  await alertBox(other).waitFor();
  assert.equal(await alertBox(other).textContent(), '対象のファイルまたはフォルダが見つかりません。');
  await other.close();
  await page.close();
});

test('markup in an answer runs nothing, links open outside the workbench, and pictures from elsewhere are not loaded', async () => {
  const before = standIn.others().length;
  standIn.answerWith(async (stream) => {
    await stream.send([
      '# 危険な回答',
      '',
      '<img src=x onerror="window.__pwned = 1"> <script>window.__pwned = 2</script>',
      '',
      `[押してください](javascript:window.__pwned=3) と [外のページ](${standIn.origin}/outside) と [内側](/api/init_state)`,
      '',
      `![遠くの画像](${standIn.origin}/remote.png) <img src="${standIn.origin}/remote2.png" style="background:url(${standIn.origin}/bg.png)">`,
      '',
      '<div class="modal-backdrop" id="tree" onclick="window.__pwned=4">重なり</div>',
      '',
      `<form action="${standIn.origin}/form"><input type="text" name="q" value="入力欄"><button>送信</button></form>`,
      '',
      '- [x] 済んだ項目',
      '- [ ] 残りの項目',
      '',
    ].join('\n'));
    await stream.end();
  });
  const page = await openWithFile();
  await review(page);
  await finished(page);
  await answer(page).getByRole('heading', { name: '危険な回答' }).waitFor();
  const area = answer(page);
  assert.equal(await area.locator('script, [onerror], [onclick], [style], [id]').count(), 0);
  assert.equal(await area.locator('img').count(), 0);
  assert.equal(await area.locator('.blocked-picture-note').count(), 3);
  assert.equal(await area.locator('.modal-backdrop').count(), 0);
  // Forms and fields go; the boxes of a task list stay, and cannot be changed.
  assert.equal(await area.locator('form, button:not(.code-actions button), input:not([type="checkbox"])').count(), 0);
  assert.deepEqual(await area.locator('input[type="checkbox"]').evaluateAll((boxes) => boxes.map((box) => [box.checked, box.disabled])),
    [[true, true], [false, true]]);

  // The script link and the link into the service lost their target; clicking them does nothing.
  assert.equal(await area.getByText('押してください').getAttribute('href'), null);
  assert.equal(await area.getByText('内側').getAttribute('href'), null);
  await area.getByText('押してください').click();
  await area.getByText('重なり').click();

  // The outside link opens beside the workbench, which stays where it was.
  const outside = area.getByRole('link', { name: '外のページ' });
  assert.equal(await outside.getAttribute('target'), '_blank');
  assert.match(await outside.getAttribute('rel'), /noopener/);
  const [popup] = await Promise.all([page.waitForEvent('popup'), outside.click()]);
  await popup.waitForLoadState();
  assert.equal(popup.url(), `${standIn.origin}/outside`);
  await popup.close();
  assert.equal(new URL(page.url()).origin, server.origin);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);

  // Only the followed link reached the other site: no picture was asked for.
  await new Promise((resolve) => setTimeout(resolve, 300));
  const asked = standIn.others().slice(before).map((request) => request.path).filter((path) => path !== '/favicon.ico');
  assert.deepEqual(asked, ['/outside']);
  await page.close();
});

test('code blocks can be copied or handed to the fix merge; the whole answer is copied as Markdown', async () => {
  const markdown = '修正案です。\n\n```js\nconst greeting = "hi";\nconsole.log(greeting);\n```\n\n別案:\n\n~~~\nplain text\n~~~\n';
  standIn.answerWith(async (stream) => { await stream.send(markdown); await stream.end(); });
  const page = await openWithFile();
  await review(page);
  await finished(page);
  await page.evaluate(() => {
    window.__fixRequests = [];
    document.addEventListener('orindel:fix-request', (event) => window.__fixRequests.push(event.detail));
  });
  const blocks = answer(page).locator('.code-block');
  assert.equal(await blocks.count(), 2);
  await blocks.nth(0).getByRole('button', { name: /^差分補正で適用/ }).click();
  assert.deepEqual(await page.evaluate(() => window.__fixRequests), [{ rewrite: 'const greeting = "hi";\nconsole.log(greeting);\n' }]);
  // The request opened the fix dialog; it is left without merging.
  await page.getByRole('dialog').getByRole('button', { name: '破棄' }).click();
  await waitFor(async () => (await page.getByRole('dialog').count()) === 0, 'the fix dialog to close');

  await blocks.nth(1).getByRole('button', { name: /^コピー/ }).click();
  await waitFor(async () => (await page.evaluate(() => navigator.clipboard.readText())) === 'plain text\n', 'the code on the clipboard');
  await page.locator('#slot-ai').getByRole('button', { name: '回答をコピー' }).click();
  await waitFor(async () => (await page.evaluate(() => navigator.clipboard.readText())) === markdown, 'the answer on the clipboard');
  await page.close();
});

test('a code block of an answer goes through the fix dialog into the editor, and Ctrl+S saves the merge', async () => {
  const file = join(project, 'calc.js');
  writeFileSync(file, ORIGINAL);
  standIn.answerWith(async (stream) => {
    await stream.send('`format` の表示に単位がありません。次のように直せます。\n\n```js\n');
    await stream.send(`${REWRITE}\n\`\`\`\n`);
    await stream.end();
  });
  const page = await openWithFile(file);
  await review(page);
  await finished(page);
  await answer(page).getByRole('button', { name: /^差分補正で適用/ }).click();

  const fix = page.getByRole('dialog');
  await fix.waitFor();
  assert.equal(await fix.getByLabel('AIの修正コード').inputValue(), `${REWRITE}\n`);
  await fix.getByRole('button', { name: 'マージ' }).click();
  await page.locator('.fix-dialog .monaco-diff-editor').waitFor();
  await waitFor(() => page.evaluate(() => window.monaco.editor.getDiffEditors()
    .find((editor) => editor.getContainerDomNode().closest('.fix-dialog'))?.getLineChanges()?.length > 0), 'the diff');
  const merged = ORIGINAL.replace('  return value.toFixed(2);', '  return `${value.toFixed(2)} 円`;');
  await page.screenshot({ path: artifactPath('ai-panel-fix-diff.png') });

  await fix.getByRole('button', { name: '適用' }).click();
  await waitFor(async () => (await page.getByRole('dialog').count()) === 0, 'the dialog to close');
  assert.equal(readFileSync(file, 'utf8'), ORIGINAL);
  await page.keyboard.press('Control+s');
  await waitFor(() => readFileSync(file, 'utf8') === merged, 'the merged file on disk');
  await page.close();
});

test('"回答を保存" writes the answer beside its target and asks before replacing a file', async () => {
  standIn.answerWith(async (stream) => { await stream.send('# 仕様\n\n本文です。'); await stream.end(); });
  const page = await openWithFile();
  await review(page, '仕様書');
  await finished(page);
  const saved = join(project, 'src', 'app.js_仕様書.md');
  const save = () => page.locator('#slot-ai').getByRole('button', { name: '回答を保存' }).click();

  await save();
  const nameField = page.getByRole('dialog', { name: '回答を保存' }).getByRole('textbox');
  assert.equal(await nameField.inputValue(), 'app.js_仕様書.md');
  await page.keyboard.press('Enter');
  await waitFor(() => existsSync(saved), 'the saved answer');
  assert.equal(readFileSync(saved, 'utf8'), newFileText('# 仕様\n\n本文です。\n'));

  // A second save finds the file and asks; "キャンセル" leaves it alone.
  writeFileSync(saved, 'kept by the user\n');
  await save();
  await page.keyboard.press('Enter');
  const question = page.getByRole('dialog', { name: '上書きの確認' });
  await question.waitFor();
  assert.match(await question.textContent(), /app\.js_仕様書\.md」は既にあります/);
  await question.getByRole('button', { name: 'キャンセル' }).click();
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(readFileSync(saved, 'utf8'), 'kept by the user\n');

  await save();
  await page.keyboard.press('Enter');
  await question.getByRole('button', { name: 'OK' }).click();
  await waitFor(() => readFileSync(saved, 'utf8') === '# 仕様\n\n本文です。\n', 'the replaced file');
  await page.close();
});

test('the folder selected in the tree can be the target', async () => {
  standIn.answerWith(async (stream) => { await stream.send('フォルダの説明'); await stream.end(); });
  const page = await openWithFile();
  // The tree shows the open file's folder; its parent holds the folder to pick.
  await page.getByRole('button', { name: '上へ' }).click();
  await page.getByRole('treeitem', { name: /^src/ }).click();
  await page.locator('#slot-ai').getByRole('radio', { name: /フォルダ: src/ }).check();
  await review(page, 'マニュアル');
  await finished(page);
  const prompt = JSON.parse(standIn.reviews().at(-1).body).contents[0].parts[0].text;
  assert.match(prompt, /操作マニュアル/);
  assert.match(prompt, /\/\* === File: app\.js === \*\//);
  await page.close();
});

// The work per arriving piece must not grow with the answer: finished blocks
// go into the page once each and stay, and only the open end (less than a
// block and a piece) is drawn again. Counted in the page's own changes, not
// in milliseconds, so a busy machine cannot fail it; the time on screen and
// the worst long task are figures of bench/answer_bench.mjs.
test('a 1 MB answer streams with each finished block put into the page once', async () => {
  const sections = longAnswer();
  const text = sections.join('');
  standIn.answerWith(sendAll(piecesOf(text)));
  const page = await openWithFile();
  await page.evaluate(() => {
    const tally = { added: 0, removed: 0, largestTail: 0 };
    window.__answerTally = tally;
    const host = document.querySelector('#slot-ai .ai-answer');
    new MutationObserver((records) => {
      for (const record of records) {
        const target = record.target;
        if (target.classList?.contains('answer-blocks')) {
          tally.added += record.addedNodes.length;
          tally.removed += record.removedNodes.length;
        }
        const tail = target.closest?.('.answer-tail') ?? target.parentElement?.closest?.('.answer-tail');
        if (tail) tally.largestTail = Math.max(tally.largestTail, tail.textContent.length);
      }
    }).observe(host, { childList: true, subtree: true, characterData: true });
  });
  await review(page);
  // A busy machine may take long over a megabyte; only a hang fails here.
  await finished(page, 1800);
  const tally = await page.evaluate(() => window.__answerTally);

  assert.equal(await answer(page).locator('h2').count(), sections.length);
  assert.equal(await answer(page).locator('.code-block').count(), sections.length);
  assert.equal(await answer(page).locator('table').count(), sections.length);
  assert.match(await answer(page).locator('h2').last().textContent(), new RegExp(`${sections.length}\\. 指摘`));
  assert.equal(tally.removed, 0, 'a finished block was taken out of the page again');
  assert.ok(tally.added >= 1 && tally.added <= sections.length * 8, `${tally.added} finished groups for ${sections.length} sections`);
  // The open end never holds more than a few pieces' worth, however long the answer.
  assert.ok(tally.largestTail <= 16 * 1024, `the open end grew to ${tally.largestTail} characters`);
  await page.close();
});

// Last, as it leaves OpenAI chosen in the settings.
test('with OpenAI chosen in the settings, the panel names it and its answers and failures show the same way', async () => {
  const page = await openWithFile();
  // Saved from the toolbar's settings, not the panel's link: the panel follows all the same.
  await page.locator('#open-settings').click();
  const settings = page.getByRole('dialog', { name: '設定' });
  await settings.getByLabel('プロバイダ').selectOption('openai');
  await settings.getByRole('button', { name: '設定を保存' }).click();
  await waitFor(async () => /OpenAI ・ gpt-stand-in/.test(await page.locator('#slot-ai .ai-provider').textContent()), 'the provider line');

  standIn.answerWith(async (stream) => { await stream.send('## OpenAIの回答\n\n'); await stream.send('本文。'); await stream.end(); });
  await review(page);
  await finished(page);
  await answer(page).getByRole('heading', { name: 'OpenAIの回答' }).waitFor();
  assert.equal(standIn.reviews().at(-1).path, '/v1/chat/completions');
  assert.equal(JSON.parse(standIn.reviews().at(-1).body).model, 'gpt-stand-in');

  standIn.answerWith((stream) => stream.fail(401, '{"error": {"code": "invalid_api_key"}}'));
  await review(page);
  await alertBox(page).waitFor();
  assert.deepEqual(await alertBox(page).locator('.ai-error-line').allTextContents(),
    ['OpenAI API エラー (401): {"error": {"code": "invalid_api_key"}}', '回答は届いていません。']);
  await page.close();
});
