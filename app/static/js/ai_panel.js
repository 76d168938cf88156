// The AI section of the side panel: a review, test cases, a design document or
// a manual for the open file or a folder of the tree, streamed in and shown
// as Markdown while it is written. The answer can be stopped, copied, saved
// beside its target, and each of its code blocks copied or handed to the fix
// merge as a rewrite of the open file.
import { el, button } from './dom.js';
import { api } from './api.js';
import { baseName, folderOf, joinPath } from './paths.js';
import { askText, confirmAction, showMessage } from './dialogs.js';
import { openSettings } from './settings_dialog.js';
import { fileExtension, highlightCode } from './code_highlight.js';
import { AnswerText } from './answer_text.js';
import { describeFailure, failureLine } from './ai_failure.js';
import { StreamingMarkdown } from './markdown_stream.js';
import { copyText } from './clipboard.js';

const DOCUMENTS = [
  { docType: 'review', label: 'レビュー' },
  { docType: 'test', label: 'テストケース' },
  { docType: 'spec', label: '仕様書' },
  { docType: 'manual', label: 'マニュアル' },
];

// Within this distance of its end the answer keeps following new text.
const FOLLOW_SLACK_PX = 24;

export class AiPanel {
  // `currentFile()` is the path of the open file (or null); `currentEntry()`
  // the entry selected in the tree, or the folder it shows ({ path, type });
  // `onSaved(path)` runs after an answer was written to a file.
  constructor(section, { currentFile, currentEntry, notify, onSaved }) {
    this.section = section;
    this.currentFile = currentFile;
    this.currentEntry = currentEntry;
    this.notify = notify;
    this.onSaved = onSaved || (() => {});
    this.current = null;       // the run whose answer is shown
    this.codeBlocks = 0;
    this.follow = true;
    this.choice = null;        // 'file' or 'folder' once the user picked one

    this.targets = {
      file: this.targetOption('file', 'ファイル'),
      folder: this.targetOption('folder', 'フォルダ'),
    };
    this.actionButtons = DOCUMENTS.map(({ docType, label }) =>
      button(label, () => this.start(docType, label), { class: 'ai-action' }));
    this.stopButton = button('停止', () => this.stop(), { disabled: true });
    this.copyButton = button('コピー', () => this.copyAnswer(), { 'aria-label': '回答をコピー', disabled: true });
    this.saveButton = button('回答を保存', () => this.saveAnswer(), { disabled: true });
    this.providerText = el('span', { class: 'ai-provider-text' });
    this.status = el('p', { class: 'ai-status', role: 'status', 'aria-live': 'polite' });
    this.errorSlot = el('div', { class: 'ai-error-slot' });
    this.answer = el('div', { class: 'ai-answer markdown-body', tabindex: '0', 'aria-label': 'AIの回答', hidden: true });
    this.view = new StreamingMarkdown(this.answer, {
      decorate: (fragment) => this.addCodeActions(fragment),
      onUpdate: () => this.afterUpdate(),
    });

    section.classList.add('ai-panel');
    section.append(
      el('div', { class: 'ai-targets', role: 'radiogroup', 'aria-label': '対象' }, this.targets.file.row, this.targets.folder.row),
      el('div', { class: 'toolbar ai-actions', role: 'toolbar', 'aria-label': 'AIへの依頼' }, ...this.actionButtons),
      el('div', { class: 'toolbar ai-answer-actions', role: 'toolbar', 'aria-label': '回答の操作' },
        this.stopButton, this.copyButton, this.saveButton),
      el('p', { class: 'ai-provider' }, this.providerText, ' ',
        el('a', { href: '#', class: 'ai-settings-link', onclick: (event) => { event.preventDefault(); this.openSettings(); } },
          '設定を開く')),
      this.status, this.errorSlot, this.answer);
    this.answer.addEventListener('scroll', () => {
      this.follow = this.answer.scrollTop + this.answer.clientHeight >= this.answer.scrollHeight - FOLLOW_SLACK_PX;
    });
    section.addEventListener('focusin', () => this.refreshTarget());
    section.addEventListener('pointerenter', () => this.refreshTarget());
    section.dataset.title = 'AI';
    section.hidden = false;
    this.refreshTarget();
    this.showProvider();
    // Settings saved from anywhere on the page change what the next answer comes from.
    document.addEventListener('settings-saved', () => this.showProvider());
  }

  targetOption(kind, label) {
    const input = el('input', { type: 'radio', name: 'ai-target', value: kind, id: `ai-target-${kind}` });
    input.addEventListener('change', () => { this.choice = kind; });
    const text = el('span', { class: 'ai-target-path' });
    const row = el('label', { class: 'ai-target', for: input.id }, input, el('span', { text: `${label}: ` }), text);
    return { input, text, row, path: null };
  }

  // The file and folder the actions would work on, as the workbench shows
  // them now.
  refreshTarget() {
    const file = this.currentFile();
    const entry = this.currentEntry();
    const folder = !entry ? null : entry.type === 'folder' ? entry.path : folderOf(entry.path);
    for (const [kind, path] of [['file', file], ['folder', folder]]) {
      const option = this.targets[kind];
      option.path = path;
      option.input.disabled = !path;
      option.text.textContent = path ? baseName(path) : (kind === 'file' ? '（開いていません）' : '（なし）');
      option.row.title = path || '';
    }
    const wanted = this.choice && this.targets[this.choice].path ? this.choice : file ? 'file' : 'folder';
    this.targets.file.input.checked = wanted === 'file' && Boolean(file);
    this.targets.folder.input.checked = wanted === 'folder' && Boolean(folder);
  }

  chosenTarget() {
    this.refreshTarget();
    const kind = this.targets.file.input.checked ? 'file' : this.targets.folder.input.checked ? 'folder' : null;
    return kind ? { kind, path: this.targets[kind].path } : null;
  }

  // The provider and model of the settings, which the next answer comes from.
  async showProvider() {
    try {
      const settings = await api.loadSettings();
      const openai = settings.ai_provider === 'openai';
      const model = openai ? settings.openai_model : settings.gemini_model;
      this.providerText.textContent = `${openai ? 'OpenAI' : 'Gemini'} ・ ${model || '（モデル未設定）'}`;
    } catch (failure) {
      this.providerText.textContent = `設定を読み込めません: ${failure.message}`;
    }
  }

  openSettings() {
    openSettings({ notify: (message) => this.notify(message) });
  }

  async start(docType, label) {
    const target = this.chosenTarget();
    if (!target) {
      await showMessage('ファイルを開くか、フォルダ欄でフォルダを選んでください。', 'AIに依頼する対象がありません');
      return;
    }
    this.stop();
    const run = { controller: new AbortController(), target, docType, label, answer: new AnswerText() };
    this.current = run;
    this.view.reset();
    this.codeBlocks = 0;
    this.follow = true;
    this.clearError();
    this.setBusy(true);
    this.setStatus(`「${baseName(target.path)}」の${label}を依頼しています…`);
    this.showProvider();
    try {
      const response = await api.review(target.path, docType, run.controller.signal);
      this.setStatus(`「${baseName(target.path)}」の${label}を受信しています…`);
      await this.read(response, run);
      const { rest, marker } = run.answer.end();
      this.view.append(rest);
      await this.view.end();
      if (run !== this.current) return;
      if (marker) this.showFailure(describeFailure(failureLine(marker), { arrived: !run.answer.isEmpty() }));
      else if (run.answer.isEmpty()) this.setStatus('AIサービスからの回答は空でした。');
      else this.setStatus(`${label}の回答が届きました。`);
    } catch (failure) {
      if (run !== this.current) return;
      const stopped = failure.name === 'AbortError';
      this.view.append(run.answer.end({ complete: false }).rest);
      await this.view.end();
      if (run !== this.current) return;
      if (stopped) {
        this.setStatus(!run.answer.isEmpty() ? '停止しました。ここまでの回答を表示しています。' : '停止しました。');
      } else if (failure.whileReading) {
        this.showFailure(describeFailure(failure.message, { arrived: !run.answer.isEmpty() }));
      } else {
        this.showError(failure.message);
        this.setStatus('回答を受け取れませんでした。');
      }
    } finally {
      if (run === this.current) this.setBusy(false);
    }
  }

  async read(response, run) {
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    for (;;) {
      let chunk;
      try {
        chunk = await reader.read();
      } catch (failure) {
        if (failure.name === 'AbortError') throw failure;
        throw Object.assign(new Error(`回答の受信中に接続が切れました: ${failure.message}`), { whileReading: true });
      }
      if (run !== this.current) throw new DOMException('another answer was asked for', 'AbortError');
      if (chunk.done) break;
      this.view.append(run.answer.push(decoder.decode(chunk.value, { stream: true })));
    }
    this.view.append(run.answer.push(decoder.decode()));
  }

  // Ends the running answer; the fetch is aborted, so the service closes its
  // connection to the AI service.
  stop() {
    this.current?.controller.abort();
  }

  setBusy(busy) {
    this.stopButton.disabled = !busy;
    this.afterUpdate();
  }

  setStatus(text) {
    this.status.textContent = text;
  }

  // One alert; each of `lines` is a line of its own.
  showError(...lines) {
    this.errorSlot.replaceChildren(el('div', { class: 'ai-error', role: 'alert' },
      ...lines.map((text) => el('div', { class: 'ai-error-line', text }))));
  }

  showFailure({ lines, status }) {
    this.showError(...lines);
    this.setStatus(status);
  }

  clearError() {
    this.errorSlot.replaceChildren();
  }

  afterUpdate() {
    const empty = !this.current || this.current.answer.isEmpty();
    this.copyButton.disabled = empty;
    this.saveButton.disabled = empty;
    this.answer.hidden = empty;
    if (this.follow) this.answer.scrollTop = this.answer.scrollHeight;
  }

  // Each code block gets its own copy button and the way into the fix merge.
  addCodeActions(fragment) {
    for (const pre of fragment.querySelectorAll('pre')) {
      const code = pre.querySelector('code');
      if (!code) continue;
      const number = ++this.codeBlocks;
      const text = () => code.textContent;
      const actions = el('div', { class: 'code-actions' },
        button('コピー', () => this.copy(text(), 'コードをコピーしました。'), { 'aria-label': `コピー（コード${number}）` }),
        button('差分補正で適用', () => this.requestFix(text()), { 'aria-label': `差分補正で適用（コード${number}）` }));
      const block = el('div', { class: 'code-block' }, actions);
      pre.replaceWith(block);
      block.append(pre);
      highlightCode(code, fileExtension(this.currentFile() || ''));
    }
  }

  requestFix(rewrite) {
    document.dispatchEvent(new CustomEvent('orindel:fix-request', { detail: { rewrite } }));
  }

  async copy(text, done) {
    try {
      await copyText(text);
      this.notify(done);
    } catch (failure) {
      await showMessage(failure.message, 'コピーできませんでした');
    }
  }

  copyAnswer() {
    const text = this.current?.answer.text();
    if (text) this.copy(text, '回答をMarkdownでコピーしました。');
  }

  // The answer as a Markdown file beside its target; an existing file is
  // only replaced when the user says so.
  async saveAnswer() {
    const run = this.current;
    const text = run?.answer.text();
    if (!text) return;
    const folder = folderOf(run.target.path);
    const name = await askText('回答を保存', `「${folder}」に保存するファイル名:`,
      `${baseName(run.target.path)}_${run.label}.md`, { selectStem: true });
    if (!name) return;
    if (/[\\/]/.test(name) || name === '.' || name === '..') {
      await showMessage('ファイル名に / や \\ は使えません。', '保存できませんでした');
      return;
    }
    const path = joinPath(folder, name);
    if (await this.exists(path) && !(await confirmAction(`「${name}」は既にあります。置き換えますか？`, '上書きの確認'))) return;
    try {
      await api.save(path, text.endsWith('\n') ? text : `${text}\n`);
    } catch (failure) {
      await showMessage(failure.message, '保存できませんでした');
      return;
    }
    this.notify(`回答を「${name}」に保存しました。`);
    this.onSaved(path);
  }

  // Whether anything is at `path`: only a clear "not found" counts as free.
  async exists(path) {
    try {
      await api.load(path);
      return true;
    } catch (failure) {
      return failure.status !== 404;
    }
  }
}
