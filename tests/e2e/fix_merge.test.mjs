// The AI fix dialog in a real browser against the real service: a rewrite
// is merged back through /api/fix, shown as a diff, its left-out lines
// listed and put back, applied as one undoable edit and saved.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startServer, launchBrowser, artifactPath } from './support.mjs';
import { ORIGINAL, REWRITE, FIX } from './fix_fixture.mjs';
import { waitFor } from './workbench_page.mjs';
import { onFixDiff, mergedText } from './fix_page.mjs';

// What the merge gives: the comments and the loop kept, format() changed.
const MERGED = ORIGINAL.replace('  return value.toFixed(2);', '  return `${value.toFixed(2)} 円`;');

let server;
let browser;
let project;

before(async () => {
  server = await startServer((root) => {
    project = join(root, 'shop');
    mkdirSync(project);
    for (const name of ['calc.js', 'cart.js', 'events.js']) writeFileSync(join(project, name), ORIGINAL);
    writeFileSync(join(project, 'plain.txt'), 'alpha\nbeta');
    return [project];
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const tab = (page, name) => page.getByRole('tab', { name: new RegExp(`^${escape(name)}`) });
const dialog = (page) => page.getByRole('dialog');
const editorText = (page) => page.evaluate(() => window.monaco.editor.getEditors()[0].getValue());
const leftOut = (page) => page.locator('.left-out-entry code').allTextContents();

async function openWith(file) {
  const page = await browser.newPage();
  const address = new URL(server.address);
  if (file) address.searchParams.set('open', join(project, file));
  await page.goto(address.href);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  if (file) await waitFor(async () => (await tab(page, file).count()) === 1 && (await editorText(page)).length > 0, `${file} in the editor`);
  return page;
}

async function merge(page, rewrite, mode = 'safe') {
  await page.getByLabel('AIの修正コード').fill(rewrite);
  await dialog(page).getByLabel(mode, { exact: true }).check();
  await dialog(page).getByRole('button', { name: 'マージ' }).click();
  await page.locator('.fix-dialog .monaco-diff-editor').waitFor();
  // The diff is drawn once both sides are compared.
  await waitFor(() => onFixDiff(page, 'diff?.getLineChanges() !== null'), 'the computed diff');
}

test('a rewrite with an omission note is merged, its dropped fix put back, applied, undone and saved', async () => {
  const page = await openWith('calc.js');
  await page.getByRole('button', { name: '差分補正', exact: true }).click();
  await dialog(page).waitFor();
  assert.equal(await dialog(page).getByLabel('safe', { exact: true }).isChecked(), true);
  assert.equal(await dialog(page).getByRole('button', { name: '適用' }).isDisabled(), true);
  await merge(page, REWRITE);

  // The comments and the elided loop stay, the genuine change is taken, and
  // the final line break the file had is still there.
  assert.equal(await mergedText(page), MERGED);
  assert.equal(await page.locator('.fix-warning').isVisible(), false);
  // The editor draws the change marks a frame after the diff is computed.
  await waitFor(async () => (await page.locator('.fix-dialog .line-insert, .fix-dialog .char-insert').count()) > 0, 'the change marks');

  // The fix written next to the note is listed as left out, with its place.
  assert.deepEqual(await leftOut(page), ['// ... existing code ...', FIX.trim()]);
  await page.getByRole('button', { name: `マージ結果の該当箇所へ: ${FIX.trim()}` }).click();
  const cursor = await onFixDiff(page, 'diff.getModifiedEditor().getPosition().lineNumber');
  assert.equal(cursor, 7, 'the place before "return sum;"');
  await page.waitForTimeout(400);
  await page.screenshot({ path: artifactPath('fix-diff.png') });

  // Put back, it stands after the loop the note stood for.
  await page.getByRole('button', { name: `戻す: ${FIX.trim()}` }).click();
  const withFix = MERGED.replace('  }\n  return sum;', `  }\n${FIX}\n  return sum;`);
  await waitFor(async () => (await mergedText(page)) === withFix, 'the line put back');
  assert.deepEqual(await leftOut(page), ['// ... existing code ...']);

  // Applied: the editor holds the merge, unsaved; Ctrl+Z takes it back in one step.
  await dialog(page).getByRole('button', { name: '適用' }).click();
  await waitFor(async () => (await dialog(page).count()) === 0, 'the dialog to close');
  assert.equal(await editorText(page), withFix);
  assert.equal(await tab(page, 'calc.js').locator('.unsaved-mark').textContent(), '●');
  assert.equal(readFileSync(join(project, 'calc.js'), 'utf8'), ORIGINAL);
  await page.keyboard.press('Control+z');
  await waitFor(async () => (await editorText(page)) === ORIGINAL, 'the undo');
  assert.equal(await tab(page, 'calc.js').locator('.unsaved-mark').textContent(), '');
  await page.keyboard.press('Control+y');
  await waitFor(async () => (await editorText(page)) === withFix, 'the redo');

  await page.keyboard.press('Control+s');
  await waitFor(() => readFileSync(join(project, 'calc.js'), 'utf8') === withFix, 'the saved file');
  await waitFor(async () => (await tab(page, 'calc.js').locator('.unsaved-mark').textContent()) === '', 'the mark to go');
  await page.close();
});

test('a cut-off rewrite is flagged before applying and can be applied anyway; a full one is not flagged', async () => {
  const page = await openWith('cart.js');
  const cutOff = `${ORIGINAL.split('\n').slice(0, 4).join('\n')}\n    sum +=`;
  await page.getByRole('button', { name: '差分補正', exact: true }).click();
  await merge(page, cutOff, 'auto');
  const warning = page.locator('.fix-warning');
  await warning.waitFor();
  assert.equal(await warning.getAttribute('role'), 'alert');
  // Much shorter than the file, it is placed on total() and its comment,
  // the first 8 lines; format() below stays as it is.
  assert.match(await warning.textContent(), /当てはめた範囲の8行に対して5行しかなく.*途中で切れている可能性があります/);
  await page.waitForTimeout(400);
  await page.screenshot({ path: artifactPath('fix-warning.png') });
  const merged = await mergedText(page);
  assert.equal(merged, `${cutOff}\n${ORIGINAL.split('\n').slice(8).join('\n')}`);
  // It removes 4 of the file's 10 code lines, so applying asks once more.
  await dialog(page).getByRole('button', { name: '適用' }).click();
  const question = page.getByRole('dialog', { name: '適用の確認' });
  await question.waitFor();
  assert.match(await question.textContent(), /ファイルのコード10行のうち4行が消えます/);
  await question.getByRole('button', { name: 'OK' }).click();
  await waitFor(async () => (await dialog(page).count()) === 0, 'the dialog to close');
  assert.equal(await editorText(page), merged);
  await page.keyboard.press('Control+z');
  await waitFor(async () => (await editorText(page)) === ORIGINAL, 'the undo');

  await page.getByRole('button', { name: '差分補正', exact: true }).click();
  await merge(page, ORIGINAL.replace('toFixed(2)', 'toFixed(3)'));
  assert.equal(await page.locator('.fix-warning').isVisible(), false);
  assert.equal(await mergedText(page), ORIGINAL.replace('toFixed(2)', 'toFixed(3)'));
  assert.deepEqual(await leftOut(page), []);
  assert.match(await page.textContent('.left-out-caption'), /ありません/);
  await dialog(page).getByRole('button', { name: '破棄' }).click();
  assert.equal(await editorText(page), ORIGINAL);
  await page.close();
});

test('the request event, the editor menu and the toolbar open the dialog; without a text file it says so', async () => {
  const page = await openWith(null);
  await page.getByRole('button', { name: '差分補正', exact: true }).click();
  await dialog(page).waitFor();
  assert.match(await dialog(page).textContent(), /テキストファイルを先に開いてください/);
  await dialog(page).getByRole('button', { name: 'OK' }).click();
  await page.close();

  const withFile = await openWith('events.js');
  // Another part of the page hands over a code block.
  await withFile.evaluate((rewrite) => document.dispatchEvent(new CustomEvent('orindel:fix-request', { detail: { rewrite } })), REWRITE);
  await dialog(withFile).waitFor();
  assert.equal(await withFile.getByLabel('AIの修正コード').inputValue(), REWRITE);
  assert.equal(await withFile.evaluate(() => document.activeElement.tagName), 'TEXTAREA');
  await merge(withFile, REWRITE);
  assert.equal(await mergedText(withFile), MERGED);
  await dialog(withFile).getByRole('button', { name: '破棄' }).click();
  await waitFor(async () => (await dialog(withFile).count()) === 0, 'the dialog to close');
  assert.equal(await editorText(withFile), ORIGINAL);

  // The editor's own context menu, and an empty rewrite refused in place.
  await withFile.locator('.code-view .view-lines').first().click({ button: 'right' });
  // The editor's menu takes mouse clicks only a moment after it opens (against
  // a release of the right button choosing an item); a user's click comes later.
  await withFile.getByRole('menuitem', { name: '差分補正' }).waitFor();
  await withFile.waitForTimeout(500);
  await withFile.getByRole('menuitem', { name: '差分補正' }).click();
  await dialog(withFile).waitFor();
  await dialog(withFile).getByRole('button', { name: 'マージ' }).click();
  assert.equal(await withFile.locator('.fix-error').textContent(), 'AIの修正コードを入力してください。');
  await withFile.keyboard.press('Escape');
  await waitFor(async () => (await dialog(withFile).count()) === 0, 'Escape to close');
  await withFile.close();
});

test('a file without a final line break gets none from the merge', async () => {
  const page = await openWith('plain.txt');
  await page.getByRole('button', { name: '差分補正', exact: true }).click();
  await merge(page, 'alpha\nBETA\n');
  assert.equal(await mergedText(page), 'alpha\nBETA');
  await dialog(page).getByRole('button', { name: '適用' }).click();
  await page.keyboard.press('Control+s');
  await waitFor(() => readFileSync(join(project, 'plain.txt'), 'utf8') === 'alpha\nBETA', 'the saved file');
  await page.close();
});
