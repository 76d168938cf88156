// The AI fix dialog ("差分補正"): the user gives the AI's rewrite of the open
// file, the service merges it into the editor's text, and the merged text is
// shown against the current text in a diff editor, where it can still be
// edited. A rewrite much shorter than the file (a code block that rewrites
// one function) is first placed: only the stretch it rewrites is merged and
// put back, the rest of the file stays as it is; one that cannot be placed
// is not guessed. The merge keeps the original wherever the AI wrote an
// omission note, so the AI lines it left out are listed, each with its place
// and a way to put it back; so are the original's code lines the merge
// removes. A rewrite that looks cut off is flagged, and a merge that removes
// much of the file asks once more before it is applied. Applying is one
// undoable edit of the file's model: the tab becomes unsaved, Ctrl+Z takes
// it back, Ctrl+S saves it.
import { el, button } from './dom.js';
import { api } from './api.js';
import { openModal, showMessage, confirmAction } from './dialogs.js';
import {
  commentOrEmptyTest, cutOffCheck, isOmissionNote, leftOutLines, minimalEdit, omissionMarkerIn, putBackEdit,
  removalSummary, removedCodeLines, splitLines, withFinalLineBreak,
} from './fix_lines.js';
import { mergedStretchLines, placeRewrite, PLACE_SHARE, spliceStretch, stretchText, wantsPlacement } from './fix_placement.js';

// Other parts of the page (the AI panel's code blocks) open the dialog with
// this event on `document`, the rewrite in `detail.rewrite`.
export const FIX_REQUEST_EVENT = 'orindel:fix-request';

// What each mode does with what the AI dropped; a stretch with an omission
// note keeps the original in both.
const MODES = [
  { value: 'safe', note: 'AIが消したコメントと空行は残します。省略の注記なしにAIが消したコードは、マージ結果から消えます。' },
  { value: 'auto', note: 'さらに、AIがひと続きで3行以上（またはコメントや空行と一緒に）消したコードも残します。' },
];
const MODES_NOTE = '省略の注記（「...」「中略」「省略」「omitted」）のある箇所は、どちらでも元のコードが残ります。';

let openDialog = null;
let dialogCount = 0;
// One diff editor serves every dialog: it moves into each one and out again.
// Disposing a diff editor breaks the context menu of the editors that remain.
let sharedDiff = null;

function diffEditorIn(monaco, place) {
  if (!sharedDiff) {
    const host = el('div', { class: 'fix-diff-editor' });
    place.append(host);
    sharedDiff = {
      host,
      editor: monaco.editor.createDiffEditor(host, {
        automaticLayout: true, originalEditable: false, renderSideBySide: true, fontSize: 13, renderGutterMenu: false,
        minimap: { enabled: false }, scrollBeyondLastLine: false,
      }),
    };
  } else if (sharedDiff.host.parentNode !== place) {
    place.append(sharedDiff.host);
    sharedDiff.editor.layout();
  }
  return sharedDiff.editor;
}

// Wires the ways to open the dialog: the entry button, the editor's context
// menu and the request event.
export function installFixMerge({ editorArea, entryButton }) {
  const open = (rewrite) => openFixDialog(editorArea, rewrite);
  entryButton?.addEventListener('click', () => open(''));
  document.addEventListener(FIX_REQUEST_EVENT, (event) => {
    const rewrite = event.detail?.rewrite;
    open(typeof rewrite === 'string' ? rewrite : '');
  });
  editorArea.editor?.addAction({
    id: 'orindel.fix-merge', label: '差分補正', contextMenuGroupId: '1_modification', contextMenuOrder: 0, run: () => open(''),
  });
}

// The text tab the dialog works on: the active one, or the file of an active
// history diff.
function textTabOf(editorArea) {
  const tab = editorArea.activeTab();
  const file = tab?.kind === 'diff' ? tab.current : tab;
  return file?.kind === 'text' ? file : null;
}

export async function openFixDialog(editorArea, rewrite = '') {
  if (openDialog) {
    if (rewrite) openDialog.setRewrite(rewrite);
    return openDialog;
  }
  const tab = textTabOf(editorArea);
  if (!tab) {
    await showMessage('差分補正するテキストファイルを先に開いてください。', '差分補正');
    return null;
  }
  openDialog = new FixDialog(editorArea, tab, rewrite);
  return openDialog;
}

class FixDialog {
  constructor(editorArea, tab, rewrite) {
    this.editorArea = editorArea;
    this.monaco = editorArea.monaco;
    this.tab = tab;
    this.rewrite = '';          // the rewrite the shown merge was made from
    this.original = '';         // the editor's text the shown merge was made from
    this.placement = null;      // the stretch the shown merge replaces, or null for the whole file
    this.isCommentOrEmpty = commentOrEmptyTest(tab.path);
    this.modeChosen = false;    // the user picked a mode: no more advice overrides it
    this.diffEditor = null;
    this.models = null;
    this.marks = null;
    this.revealWatch = null;    // waits to show the first change of a new merge
    this.refreshTimer = 0;
    this.adviceTimer = 0;
    const id = ++dialogCount;

    this.modal = openModal(`差分補正: ${tab.title}`, { className: 'fix-dialog' });
    this.field = el('textarea', {
      id: `fix-rewrite-${id}`, class: 'fix-rewrite', rows: '8', spellcheck: 'false', autocomplete: 'off',
      placeholder: 'AIが書き直したファイル全体、または書き直した関数などのコードを貼り付けてください（Ctrl+Enterでマージ）。',
    });
    this.field.value = rewrite;
    this.field.addEventListener('input', () => {
      clearTimeout(this.adviceTimer);
      this.adviceTimer = setTimeout(() => this.adviseMode(), 200);
    });
    this.modeInputs = MODES.map((mode, index) => el('input', {
      type: 'radio', name: `fix-mode-${id}`, id: `fix-mode-${id}-${mode.value}`, value: mode.value,
      checked: index === 0, 'aria-describedby': `fix-mode-${id}-${mode.value}-note fix-mode-${id}-advice`,
      // A click counts even on the mode already checked: the user chose it.
      onclick: () => { this.modeChosen = true; this.modeAdvice.hidden = true; },
    }));
    this.modeAdvice = el('p', { class: 'fix-mode-advice', id: `fix-mode-${id}-advice`, role: 'status', hidden: true });
    this.mergeButton = button('マージ', () => this.merge(), { class: 'primary' });
    this.error = el('p', { class: 'fix-error', role: 'alert', hidden: true });
    this.unplacedText = el('span');
    this.unplaced = el('div', { class: 'fix-unplaced', role: 'alert', hidden: true },
      el('p', {}, this.unplacedText),
      el('p', {},
        button('ファイル全体とマージ', () => this.merge({ whole: true })),
        el('span', { class: 'field-note', text: ' このコードをファイル全体の書き直しとして扱います。コードにない行はマージ結果から消えることがあります。' })));
    this.placementNote = el('p', { class: 'fix-placement', role: 'status', hidden: true });
    this.warning = el('p', { class: 'fix-warning', role: 'alert', hidden: true });
    this.diffHost = el('div', { class: 'fix-diff', role: 'group', 'aria-label': '左: エディタの現在の内容、右: マージ結果' });
    this.leftOutCaption = el('p', { class: 'left-out-caption' });
    this.leftOutList = el('ol', { class: 'left-out-list', 'aria-label': '採用されなかったAIの行' });
    this.removedCaption = el('p', { class: 'left-out-caption removed-caption' });
    this.removedList = el('ol', { class: 'left-out-list removed-list', 'aria-label': 'マージで消える元のコード' });
    this.result = el('div', { class: 'fix-result', hidden: true },
      this.placementNote,
      this.warning,
      el('div', { class: 'fix-legend' },
        el('span', { text: '左: エディタの現在の内容' }), el('span', { text: '右: マージ結果（ここで直せます）' })),
      el('div', { class: 'fix-compare' },
        this.diffHost,
        el('div', { class: 'fix-side' },
          el('section', { class: 'left-out', 'aria-labelledby': `fix-left-out-${id}` },
            el('h3', { id: `fix-left-out-${id}`, text: '採用されなかったAIの行' }),
            this.leftOutCaption, this.leftOutList),
          el('section', { class: 'left-out removed-code', 'aria-labelledby': `fix-removed-${id}` },
            el('h3', { id: `fix-removed-${id}`, text: 'マージで消える元のコード' }),
            this.removedCaption, this.removedList))));

    this.modal.body.append(
      el('div', { class: 'fix-input' },
        el('label', { for: this.field.id, text: 'AIの修正コード' }),
        this.field,
        el('div', { class: 'fix-options' },
          el('fieldset', { class: 'fix-modes' },
            el('legend', { text: 'マージの方法' }),
            ...MODES.map((mode, index) => el('div', { class: 'fix-mode' },
              this.modeInputs[index],
              el('label', { for: this.modeInputs[index].id, text: mode.value }),
              el('span', { class: 'field-note', id: `fix-mode-${id}-${mode.value}-note`, text: mode.note }))),
            el('p', { class: 'field-note fix-modes-note', text: MODES_NOTE }),
            this.modeAdvice),
          this.mergeButton)),
      this.error, this.unplaced, this.result);
    this.applyButton = button('適用', () => this.apply(), { class: 'primary', disabled: true });
    this.modal.actions.append(this.applyButton, button('破棄', () => this.close()));
    this.modal.dialog.addEventListener('keydown', (event) => this.onKey(event));
    this.adviseMode();
    this.field.focus();
  }

  setRewrite(rewrite) {
    this.field.value = rewrite;
    this.adviseMode();
    this.field.focus();
  }

  mode() {
    return this.modeInputs.find((input) => input.checked)?.value || 'safe';
  }

  editorText() {
    return this.tab.model.getValue(this.monaco.editor.EndOfLinePreference.LF);
  }

  // Until the user picks a mode, "auto" is chosen for a rewrite that leaves
  // code out (omission notes, or far fewer lines than what it rewrites), and
  // the reason is shown; otherwise "safe".
  adviseMode() {
    clearTimeout(this.adviceTimer);
    this.adviceTimer = 0;
    if (this.modeChosen || !this.modal) return;
    const reason = this.autoReason(this.field.value);
    for (const input of this.modeInputs) input.checked = input.value === (reason ? 'auto' : 'safe');
    this.modeAdvice.textContent = reason || '';
    this.modeAdvice.hidden = !reason;
  }

  autoReason(rewrite) {
    if (!rewrite.trim()) return null;
    const aiLines = splitLines(rewrite);
    const note = aiLines.find(isOmissionNote);
    if (note) {
      return `AIの修正コードに省略の注記（「${omissionMarkerIn(note)}」）があるため、autoを選んでいます。注記のない箇所でAIがまとめて省いたコードも残すためです。`;
    }
    const original = this.editorText();
    let what = '元のファイル';
    let base = splitLines(original).length;
    if (wantsPlacement(original, rewrite)) {
      const placement = placeRewrite(original, rewrite, this.isCommentOrEmpty);
      if (placement.placed) { what = '当てはまる範囲'; base = placement.end - placement.start; }
    }
    if (aiLines.length >= base * PLACE_SHARE) return null;
    return `AIの修正コードは${what}の${base}行に対して${aiLines.length}行と大幅に短いため、autoを選んでいます。AIが書かずに省いたコードを消さないためです。`;
  }

  onKey(event) {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey) && event.target === this.field) {
      event.preventDefault();
      this.merge();
    } else if (event.key === 'Escape' && !event.target.closest?.('.monaco-editor')) {
      event.preventDefault();
      this.close();
    }
  }

  showError(message) {
    this.error.textContent = message;
    this.error.hidden = !message;
  }

  // A rewrite that could not be placed: no merge is shown, the reason is
  // said in one sentence, and the whole-file merge is offered instead.
  showUnplaced(placement) {
    this.unplaced.hidden = !placement;
    if (!placement) return;
    this.unplacedText.textContent = placement.reason === 'ambiguous'
      ? `このコードはファイルの${placement.places[0]}行目からと${placement.places[1]}行目からの2か所に同じように当てはまり、どちらを書き直したものか決められないため、マージしていません。`
      : 'このコードは元のファイルと一致する行が少なく、ファイルのどこを書き直したものか決められないため、マージしていません。';
    this.result.hidden = true;
    this.modal.dialog.classList.remove('merged');
    this.applyButton.disabled = true;
  }

  async merge({ whole = false } = {}) {
    const rewrite = this.field.value;
    if (!rewrite.trim()) { this.showError('AIの修正コードを入力してください。'); this.field.focus(); return; }
    if (this.adviceTimer) this.adviseMode();   // the mode shown is the mode used
    const original = this.editorText();
    this.showError('');
    this.showUnplaced(null);
    let placement = null;
    if (!whole && wantsPlacement(original, rewrite)) {
      placement = placeRewrite(original, rewrite, this.isCommentOrEmpty);
      if (!placement.placed) { this.showUnplaced(placement); return; }
    }
    const base = placement ? stretchText(original, placement) : original;
    this.mergeButton.disabled = true;
    this.mergeButton.textContent = 'マージ中…';
    let answer;
    try {
      answer = await api.fix(this.tab.path, base, rewrite, this.mode());
    } catch (failure) {
      this.showError(failure.message);
      return;
    } finally {
      this.mergeButton.disabled = false;
      this.mergeButton.textContent = 'マージ';
    }
    if (!this.modal) return;   // closed meanwhile
    this.rewrite = rewrite;
    this.original = original;
    this.placement = placement;
    const fixed = String(answer.fixed_code ?? '');
    this.showMerge(original, placement ? spliceStretch(original, placement, fixed) : withFinalLineBreak(fixed, original));
    this.placementNote.hidden = !placement;
    this.placementNote.textContent = placement
      ? `AIの修正コードをファイルの${placement.start + 1}〜${placement.end}行目に当てはめ、その範囲だけをマージしました。範囲の外の行は変わりません。`
      : '';
    const check = cutOffCheck(base, rewrite);
    this.warning.hidden = !check.suspicious;
    this.warning.textContent = check.suspicious
      ? `AIの修正コードは${placement ? '当てはめた範囲の' : '元の'}${check.originalLines}行に対して${check.rewriteLines}行しかなく、欠けた行の多くに省略の注記がないため、回答が途中で切れている可能性があります（確かめたうえで適用できます）。`
      : '';
    this.applyButton.disabled = false;
  }

  showMerge(original, merged) {
    const { editor } = this.monaco;
    const language = this.tab.model.getLanguageId();
    const previous = this.models;
    this.models = { original: editor.createModel(original, language), modified: editor.createModel(merged, language) };
    this.models.modified.setEOL(editor.EndOfLineSequence.LF);
    this.result.hidden = false;
    this.modal.dialog.classList.add('merged');
    if (!this.diffEditor) {
      this.diffEditor = diffEditorIn(this.monaco, this.diffHost);
      this.marks = this.diffEditor.getModifiedEditor().createDecorationsCollection();
    }
    this.diffEditor.setModel(this.models);
    this.revealFirstChange();
    previous?.original.dispose();
    previous?.modified.dispose();
    this.models.modified.onDidChangeContent(() => {
      clearTimeout(this.refreshTimer);
      this.refreshTimer = setTimeout(() => this.refreshLists(), 150);
    });
    this.refreshLists();
  }

  // The change of a long file may lie far below its top: once the diff of
  // the merge just shown is computed, the view moves to its first change.
  revealFirstChange() {
    this.revealWatch?.dispose();
    this.revealWatch = this.diffEditor.onDidUpdateDiff(() => {
      const changes = this.diffEditor.getLineChanges();
      if (!changes) return;
      this.revealWatch.dispose();
      this.revealWatch = null;
      if (changes.length) this.diffEditor.getModifiedEditor().revealLineInCenter(Math.max(changes[0].modifiedStartLineNumber, 1));
    });
  }

  mergedText() {
    return this.models.modified.getValue(this.monaco.editor.EndOfLinePreference.LF);
  }

  // The AI lines the merged text lacks, with their places in the merged
  // text. A placed rewrite is compared with its merged stretch only, so a
  // line found elsewhere in the file does not count as kept.
  leftOutEntries(merged) {
    if (!this.placement) return leftOutLines(this.rewrite, merged);
    const region = mergedStretchLines(merged, this.original, this.placement);
    const stretch = merged.split('\n').slice(region.start, region.end).join('\n');
    return leftOutLines(this.rewrite, stretch).map((entry) => ({ ...entry, at: entry.at + region.start }));
  }

  // Lists the AI lines the merged text lacks and marks their places, and the
  // original's code lines it removes.
  refreshLists() {
    clearTimeout(this.refreshTimer);
    if (!this.models) return;
    const merged = this.mergedText();
    const entries = this.leftOutEntries(merged);
    this.leftOutCaption.textContent = entries.length
      ? `${entries.length}行。省略の注記（「...」「中略」「省略」「omitted」）のある箇所では元のコードが残り、その箇所のAIの行は採用されません。必要な行は「戻す」でマージ結果に戻せます。`
      : 'ありません。AIの行はすべてマージ結果にあります。';
    this.leftOutList.replaceChildren(...entries.map((entry) => this.leftOutNode(entry)));
    const lineCount = this.models.modified.getLineCount();
    this.marks.set([...new Set(entries.map((entry) => entry.at))].map((at) => {
      const lineNumber = Math.min(at + 1, lineCount);
      return { range: new this.monaco.Range(lineNumber, 1, lineNumber, 1), options: { isWholeLine: true, linesDecorationsClassName: 'left-out-place' } };
    }));

    const removed = removedCodeLines(this.original, merged, this.isCommentOrEmpty);
    this.removedCaption.textContent = removed.length
      ? `${removed.length}行。エディタの内容にあってマージ結果にないコードの行です（コメントと空行は除く）。「置き換え」はAIの行に置き換わる行、「削除」は代わりのない行です。必要な行は「戻す」でマージ結果に戻せます。`
      : 'ありません。元のコードの行はすべてマージ結果にあります。';
    this.removedList.replaceChildren(...removed.map((entry) => this.removedNode(entry)));
  }

  leftOutNode(entry) {
    const shown = entry.text.trim() || '（空行）';
    const tag = entry.note ? '省略の注記' : entry.marker ? `「${entry.marker}」を含む` : '';
    return el('li', { class: 'left-out-entry' },
      el('button', { type: 'button', class: 'left-out-jump', 'aria-label': `マージ結果の該当箇所へ: ${shown}`, onclick: () => this.reveal(entry.at) },
        el('span', { class: 'left-out-line', text: `AI ${entry.aiLine}行目` }), el('code', { text: shown })),
      tag ? el('span', { class: 'left-out-tag', text: tag }) : null,
      button('戻す', () => this.putBack(entry, this.leftOutList), { class: 'left-out-restore', 'aria-label': `戻す: ${shown}` }));
  }

  removedNode(entry) {
    const shown = entry.text.trim();
    const where = `元の${entry.line}行目`;
    return el('li', { class: 'removed-entry' },
      el('button', { type: 'button', class: 'left-out-jump', 'aria-label': `マージ結果の該当箇所へ（${where}）: ${shown}`, onclick: () => this.revealRemoved(entry) },
        el('span', { class: 'left-out-line', text: `元 ${entry.line}行目` }), el('code', { text: shown })),
      el('span', { class: 'left-out-tag', text: entry.replaced ? '置き換え' : '削除' }),
      button('戻す', () => this.putBack(entry, this.removedList), { class: 'left-out-restore', 'aria-label': `戻す（${where}）: ${shown}` }));
  }

  // Puts the cursor of the merged text on the place before its 0-based line `at`.
  reveal(at) {
    const modified = this.diffEditor.getModifiedEditor();
    const lineNumber = Math.min(at + 1, this.models.modified.getLineCount());
    modified.setPosition({ lineNumber, column: 1 });
    modified.revealLineInCenter(lineNumber);
    modified.focus();
  }

  // Shows a removed line on the left and its place on the right.
  revealRemoved(entry) {
    const original = this.diffEditor.getOriginalEditor();
    original.setSelection(new this.monaco.Range(entry.line, 1, entry.line, this.models.original.getLineMaxColumn(entry.line)));
    original.revealLineInCenter(entry.line);
    this.reveal(entry.at);
  }

  // Puts a listed line back before the merged text's line `entry.at`.
  putBack(entry, list) {
    const model = this.models.modified;
    const index = [...list.children].findIndex((node) => node.contains(document.activeElement));
    const edit = putBackEdit(this.mergedText(), entry.at, entry.text);
    const at = model.getPositionAt(edit.offset);
    model.pushEditOperations([], [{ range: new this.monaco.Range(at.lineNumber, at.column, at.lineNumber, at.column), text: edit.text }], () => null);
    this.refreshLists();
    this.diffEditor.getModifiedEditor().revealLineInCenter(at.lineNumber);
    // Keyboard users stay in the list, on the entry that took this one's place.
    const items = list.children;
    const next = items[Math.min(Math.max(index, 0), items.length - 1)];
    (next?.querySelector('.left-out-restore') || this.applyButton).focus();
  }

  // A merge that takes away much of the file is applied only when the user
  // says so once more, knowing how many code lines go.
  async confirmRemoval(current, merged) {
    const removed = removedCodeLines(current, merged, this.isCommentOrEmpty);
    const summary = removalSummary(current, merged, removed, this.isCommentOrEmpty);
    if (!summary.asks) return true;
    const definitions = summary.definitions.length
      ? `定義「${summary.definitions.join('」「')}」はまるごと消えます。` : '';
    this.asking = true;
    try {
      return await confirmAction(
        `適用すると、ファイルのコード${summary.codeLines}行のうち${summary.removed}行が消えます。${definitions}` +
        '消える行は「マージで消える元のコード」で確かめ、「戻す」で戻せます。このまま適用しますか？', '適用の確認');
    } finally {
      this.asking = false;
    }
  }

  async apply() {
    if (!this.models || this.asking) return;
    const target = this.tab.model;
    if (target.isDisposed()) { this.showError('ファイルのタブが閉じられたため、適用できません。'); return; }
    if (!(await this.confirmRemoval(target.getValue(this.monaco.editor.EndOfLinePreference.LF), this.mergedText()))) return;
    if (!this.modal) return;
    if (target.isDisposed()) { this.showError('ファイルのタブが閉じられたため、適用できません。'); return; }
    const merged = this.mergedText();
    const edit = minimalEdit(target.getValue(this.monaco.editor.EndOfLinePreference.LF), merged);
    this.editorArea.activate(this.tab);
    const start = target.getPositionAt(edit.start);
    const end = target.getPositionAt(edit.end);
    if (edit.start !== edit.end || edit.text) {
      // One step of the model's undo stack, so Ctrl+Z takes the whole merge back.
      target.pushStackElement();
      target.pushEditOperations([], [{ range: new this.monaco.Range(start.lineNumber, start.column, end.lineNumber, end.column), text: edit.text, forceMoveMarkers: true }], () => null);
      target.pushStackElement();
    }
    this.close();
    this.editorArea.editor.setPosition(start);
    this.editorArea.editor.revealLineInCenter(start.lineNumber);
  }

  close() {
    if (!this.modal) return;
    clearTimeout(this.refreshTimer);
    clearTimeout(this.adviceTimer);
    this.revealWatch?.dispose();
    if (this.diffEditor) {
      this.marks.clear();
      this.diffEditor.setModel(null);
      sharedDiff.host.remove();
    }
    this.models?.original.dispose();
    this.models?.modified.dispose();
    this.modal.close();
    this.modal = null;
    openDialog = null;
    // The dialog worked on the editor's file: typing goes on there, whether
    // it was opened from the editor, its menu or the toolbar.
    this.editorArea.focusEditor();
  }
}
