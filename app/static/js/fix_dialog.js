// The AI fix dialog ("差分補正"): the user gives the AI's rewrite of the open
// file, the service merges it into the editor's text, and the merged text is
// shown against the current text in a diff editor, where it can still be
// edited. The merge keeps the original wherever the AI wrote an omission
// note, so the AI lines it left out are listed, each with its place and a
// way to put it back; a rewrite that looks cut off is flagged before it is
// applied. Applying is one undoable edit of the file's model: the tab
// becomes unsaved, Ctrl+Z takes it back, Ctrl+S saves it.
import { el, button } from './dom.js';
import { api } from './api.js';
import { openModal, showMessage } from './dialogs.js';
import { cutOffCheck, leftOutLines, minimalEdit, putBackEdit, withFinalLineBreak } from './fix_lines.js';

// Other parts of the page (the AI panel's code blocks) open the dialog with
// this event on `document`, the rewrite in `detail.rewrite`.
export const FIX_REQUEST_EVENT = 'orindel:fix-request';

const MODES = [
  { value: 'safe', note: 'AIが消したコメントと空行を残します。' },
  { value: 'auto', note: 'さらに、AIがまとめて3行以上消したコードも残します。' },
];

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
        automaticLayout: true, originalEditable: false, renderSideBySide: true, fontSize: 13,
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
    this.diffEditor = null;
    this.models = null;
    this.marks = null;
    this.refreshTimer = 0;
    const id = ++dialogCount;

    this.modal = openModal(`差分補正: ${tab.title}`, { className: 'fix-dialog' });
    this.field = el('textarea', {
      id: `fix-rewrite-${id}`, class: 'fix-rewrite', rows: '8', spellcheck: 'false', autocomplete: 'off',
      placeholder: 'AIが書き直したファイル全体を貼り付けてください（Ctrl+Enterでマージ）。',
    });
    this.field.value = rewrite;
    this.modeInputs = MODES.map((mode, index) => el('input', {
      type: 'radio', name: `fix-mode-${id}`, id: `fix-mode-${id}-${mode.value}`, value: mode.value,
      checked: index === 0, 'aria-describedby': `fix-mode-${id}-${mode.value}-note`,
    }));
    this.mergeButton = button('マージ', () => this.merge(), { class: 'primary' });
    this.error = el('p', { class: 'fix-error', role: 'alert', hidden: true });
    this.warning = el('p', { class: 'fix-warning', role: 'alert', hidden: true });
    this.diffHost = el('div', { class: 'fix-diff', role: 'group', 'aria-label': '左: エディタの現在の内容、右: マージ結果' });
    this.leftOutCaption = el('p', { class: 'left-out-caption' });
    this.leftOutList = el('ol', { class: 'left-out-list', 'aria-label': '採用されなかったAIの行' });
    this.result = el('div', { class: 'fix-result', hidden: true },
      this.warning,
      el('div', { class: 'fix-legend' },
        el('span', { text: '左: エディタの現在の内容' }), el('span', { text: '右: マージ結果（ここで直せます）' })),
      el('div', { class: 'fix-compare' },
        this.diffHost,
        el('section', { class: 'left-out', 'aria-labelledby': `fix-left-out-${id}` },
          el('h3', { id: `fix-left-out-${id}`, text: '採用されなかったAIの行' }),
          this.leftOutCaption, this.leftOutList)));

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
              el('span', { class: 'field-note', id: `fix-mode-${id}-${mode.value}-note`, text: mode.note })))),
          this.mergeButton)),
      this.error, this.result);
    this.applyButton = button('適用', () => this.apply(), { class: 'primary', disabled: true });
    this.modal.actions.append(this.applyButton, button('破棄', () => this.close()));
    this.modal.dialog.addEventListener('keydown', (event) => this.onKey(event));
    this.field.focus();
  }

  setRewrite(rewrite) {
    this.field.value = rewrite;
    this.field.focus();
  }

  mode() {
    return this.modeInputs.find((input) => input.checked)?.value || 'safe';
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

  async merge() {
    const rewrite = this.field.value;
    if (!rewrite.trim()) { this.showError('AIの修正コードを入力してください。'); this.field.focus(); return; }
    const original = this.tab.model.getValue(this.monaco.editor.EndOfLinePreference.LF);
    this.showError('');
    this.mergeButton.disabled = true;
    this.mergeButton.textContent = 'マージ中…';
    let answer;
    try {
      answer = await api.fix(this.tab.path, original, rewrite, this.mode());
    } catch (failure) {
      this.showError(failure.message);
      return;
    } finally {
      this.mergeButton.disabled = false;
      this.mergeButton.textContent = 'マージ';
    }
    if (!this.modal) return;   // closed meanwhile
    this.rewrite = rewrite;
    this.showMerge(original, withFinalLineBreak(String(answer.fixed_code ?? ''), original));
    const check = cutOffCheck(original, rewrite);
    this.warning.hidden = !check.suspicious;
    this.warning.textContent = check.suspicious
      ? `AIの修正コードは元の${check.originalLines}行に対して${check.rewriteLines}行しかなく、欠けた行の多くに省略の注記がないため、回答が途中で切れている可能性があります（確かめたうえで適用できます）。`
      : '';
    this.applyButton.disabled = false;
  }

  showMerge(original, merged) {
    const { editor } = this.monaco;
    const language = this.tab.model.getLanguageId();
    const previous = this.models;
    this.models = { original: editor.createModel(original, language), modified: editor.createModel(merged, language) };
    this.models.modified.setEOL(editor.EndOfLineSequence.LF);
    if (!this.diffEditor) {
      this.result.hidden = false;
      this.modal.dialog.classList.add('merged');
      this.diffEditor = diffEditorIn(this.monaco, this.diffHost);
      this.marks = this.diffEditor.getModifiedEditor().createDecorationsCollection();
    }
    this.diffEditor.setModel(this.models);
    previous?.original.dispose();
    previous?.modified.dispose();
    this.models.modified.onDidChangeContent(() => {
      clearTimeout(this.refreshTimer);
      this.refreshTimer = setTimeout(() => this.refreshLeftOut(), 150);
    });
    this.refreshLeftOut();
  }

  mergedText() {
    return this.models.modified.getValue(this.monaco.editor.EndOfLinePreference.LF);
  }

  // Lists the AI lines the merged text lacks and marks their places.
  refreshLeftOut() {
    clearTimeout(this.refreshTimer);
    if (!this.models) return;
    const entries = leftOutLines(this.rewrite, this.mergedText());
    this.leftOutCaption.textContent = entries.length
      ? `${entries.length}行。省略の注記（「...」「中略」「省略」「omitted」）のある箇所では元のコードが残り、その箇所のAIの行は採用されません。必要な行は「戻す」でマージ結果に戻せます。`
      : 'ありません。AIの行はすべてマージ結果にあります。';
    this.leftOutList.replaceChildren(...entries.map((entry) => this.entryNode(entry)));
    const lineCount = this.models.modified.getLineCount();
    this.marks.set([...new Set(entries.map((entry) => entry.at))].map((at) => {
      const lineNumber = Math.min(at + 1, lineCount);
      return { range: new this.monaco.Range(lineNumber, 1, lineNumber, 1), options: { isWholeLine: true, linesDecorationsClassName: 'left-out-place' } };
    }));
  }

  entryNode(entry) {
    const shown = entry.text.trim() || '（空行）';
    const tag = entry.note ? '省略の注記' : entry.marker ? `「${entry.marker}」を含む` : '';
    return el('li', { class: 'left-out-entry' },
      el('button', { type: 'button', class: 'left-out-jump', 'aria-label': `マージ結果の該当箇所へ: ${shown}`, onclick: () => this.reveal(entry.at) },
        el('span', { class: 'left-out-line', text: `AI ${entry.aiLine}行目` }), el('code', { text: shown })),
      tag ? el('span', { class: 'left-out-tag', text: tag }) : null,
      button('戻す', () => this.putBack(entry), { class: 'left-out-restore', 'aria-label': `戻す: ${shown}` }));
  }

  // Puts the cursor of the merged text on the place before its 0-based line `at`.
  reveal(at) {
    const modified = this.diffEditor.getModifiedEditor();
    const lineNumber = Math.min(at + 1, this.models.modified.getLineCount());
    modified.setPosition({ lineNumber, column: 1 });
    modified.revealLineInCenter(lineNumber);
    modified.focus();
  }

  putBack(entry) {
    const model = this.models.modified;
    const index = [...this.leftOutList.children].findIndex((node) => node.contains(document.activeElement));
    const edit = putBackEdit(this.mergedText(), entry.at, entry.text);
    const at = model.getPositionAt(edit.offset);
    model.pushEditOperations([], [{ range: new this.monaco.Range(at.lineNumber, at.column, at.lineNumber, at.column), text: edit.text }], () => null);
    this.refreshLeftOut();
    this.diffEditor.getModifiedEditor().revealLineInCenter(at.lineNumber);
    // Keyboard users stay in the list, on the entry that took this one's place.
    const items = this.leftOutList.children;
    const next = items[Math.min(Math.max(index, 0), items.length - 1)];
    (next?.querySelector('.left-out-restore') || this.applyButton).focus();
  }

  apply() {
    if (!this.models) return;
    const target = this.tab.model;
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
    this.editorArea.focusEditor();
  }

  close() {
    if (!this.modal) return;
    clearTimeout(this.refreshTimer);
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
  }
}
