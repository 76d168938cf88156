// The editor area: open files as tabs, each a Monaco model with its unsaved
// mark; pictures in a picture view; a file that cannot be loaded shows the
// service's message in its tab; past versions read-only or as a diff
// against the current text. A file opened for a look takes the one preview
// tab (its title in italics), which the next such file replaces; an edit, a
// double click on the tab or opening the file to keep makes it a tab of its own.
import { el, button } from './dom.js';
import { api } from './api.js';
import { baseName, isPictureName, isWithin } from './paths.js';
import { chooseAction, confirmAction, showMessage } from './dialogs.js';
import { loadMonaco, languageFor } from './monaco_loader.js';

// The service's sentences for a save refused because the file on disk is no
// longer the version the tab loaded (status 409).
const DELETED_ON_DISK = 'ファイルは開いた後に削除されています。';
const READ_ONLY_ON_DISK = 'ファイルは読み取り専用のため保存できません。';
// The diff tab of the disk's text against the editor's.
const DISK_VERSION = 'ディスク';

// Beyond this the editor becomes too slow to use.
const MAX_EDITOR_CHARS = 20 * 1024 * 1024;
// Beyond this, colouring bracket pairs (a parse of the whole text before the
// first paint) would delay opening the file by hundreds of milliseconds.
const LARGE_FILE_CHARS = 256 * 1024;

export class EditorArea {
  // `onChange()` runs when tabs, marks or save states change; `onSaved(path)`
  // after a file was written; `onActivate(tab)` when another tab (or none) is shown.
  constructor({ tabList, host, onChange, onSaved, onActivate }) {
    this.tabList = tabList;
    this.host = host;
    this.onChange = onChange || (() => {});
    this.onSaved = onSaved || (() => {});
    this.onActivate = onActivate || (() => {});
    this.tabs = [];
    this.active = null;
    this.previewAsked = 0;   // counts preview openings, so that only the latest one shows
    this.monaco = null;
    this.editor = null;
    this.diffEditor = null;
    this.emptyView = el('div', { class: 'editor-empty', text: 'フォルダ欄からファイルを開いてください。' });
    this.codeView = el('div', { class: 'code-view' });
    this.diffView = el('div', { class: 'code-view' });
    this.otherView = el('div', { class: 'other-view' });
    host.append(this.emptyView, this.codeView, this.diffView, this.otherView);
    this.tabList.addEventListener('keydown', (event) => this.onTabKey(event));
    this.showView(this.emptyView);
  }

  async start() {
    const monaco = await loadMonaco();
    this.monaco = monaco;
    const common = { theme: 'vs-dark', automaticLayout: true, fontSize: 14, minimap: { enabled: true } };
    this.editor = monaco.editor.create(this.codeView, { ...common, model: null });
    // No gutter menu: its column stood empty beside the line numbers.
    this.diffEditor = monaco.editor.createDiffEditor(this.diffView, { ...common, originalEditable: false, renderGutterMenu: false });
    this.editor.onDidChangeModelContent(() => this.refreshMarks());
    this.diffEditor.getModifiedEditor().onDidChangeModelContent(() => this.refreshMarks());
    // F1 belongs to the page's help; the command palette stays on Ctrl+Shift+P.
    this.editor.addCommand(monaco.KeyMod.CtrlCmd | monaco.KeyMod.Shift | monaco.KeyCode.KeyP,
      () => this.editor.trigger('keyboard', 'editor.action.quickCommand', null));
  }

  hasUnsaved() {
    return this.tabs.some((tab) => this.isDirty(tab));
  }

  isDirty(tab) {
    return tab.kind === 'text' && tab.model.getAlternativeVersionId() !== tab.savedVersion;
  }

  activeTab() {
    return this.active;
  }

  // The file of the active tab (for a past version or diff: its file).
  activeFile() {
    return this.active ? this.active.path : null;
  }

  textTabOf(path) {
    return this.tabs.find((tab) => tab.kind === 'text' && tab.path === path) || null;
  }

  // Opens `path` (or shows its tab) and puts the cursor on `line` if given.
  // With `preview` a new tab is the preview tab and the focus stays where it
  // is; without it the file's tab is kept and the editor takes the focus.
  // Answers the tab, or null when a later preview took the place of this one.
  async openFile(path, { line, preview = false } = {}) {
    const asked = preview ? ++this.previewAsked : 0;
    let tab = this.tabs.find((item) => item.path === path && ['text', 'picture', 'message'].includes(item.kind));
    let replaced = null;
    let created = false;
    const add = (fields) => { created = true; return this.addTab(fields); };
    if (!tab) {
      const name = baseName(path);
      if (isPictureName(name)) {
        tab = add({ kind: 'picture', path, title: name });
      } else {
        performance.mark('file-open-start');
        let answer;
        try {
          answer = await api.load(path);
        } catch (failure) {
          tab = add({ kind: 'message', path, title: name, message: failure.message });
        }
        if (answer) {
          const existing = this.tabs.find((item) => item.path === path && item.kind === 'text');
          if (existing) tab = existing;
          else if (answer.code.length > MAX_EDITOR_CHARS)
            tab = add({ kind: 'message', path, title: name,
                        message: 'ファイルが大きすぎるため、エディタでは開けません（2000万文字まで）。' });
          else {
            const model = this.monaco.editor.createModel(answer.code, languageFor(this.monaco, name));
            model.setEOL(this.monaco.editor.EndOfLineSequence.LF);
            if (answer.code.length > LARGE_FILE_CHARS)
              model.updateOptions({ bracketColorizationOptions: { enabled: false, independentColorPoolPerBracketType: false } });
            // diskVersion: what the file held when loaded or last saved, sent
            // back with each save so that another program's change is not
            // overwritten unasked.
            tab = add({ kind: 'text', path, title: name, model, savedVersion: model.getAlternativeVersionId(),
                        diskVersion: answer.version });
          }
        }
      }
      if (preview && created) {
        if (asked !== this.previewAsked) { this.dropTab(tab); return null; }
        tab.preview = true;
        tab.node.classList.add('preview');
        // The new preview takes the old one's place in the strip.
        replaced = this.tabs.find((item) => item.preview && item !== tab) || null;
        if (replaced) {
          this.tabs.splice(this.tabs.indexOf(tab), 1);
          this.tabs.splice(this.tabs.indexOf(replaced) + 1, 0, tab);
          replaced.wrapper.after(tab.wrapper);
        }
      }
    }
    if (!preview) this.keep(tab);
    this.activate(tab);
    if (replaced) this.dropTab(replaced);
    if (tab.kind === 'text') {
      performance.mark('file-shown');
      if (line) {
        const lineNumber = Math.max(1, Math.min(Number(line) || 1, tab.model.getLineCount()));
        this.editor.setPosition({ lineNumber, column: 1 });
        this.editor.revealLineInCenter(lineNumber);
      }
      if (!preview) this.editor.focus();
    }
    return tab;
  }

  // Makes `tab` a tab of its own rather than the preview tab.
  keep(tab) {
    if (!tab?.preview) return;
    tab.preview = false;
    tab.node.classList.remove('preview');
  }

  openPastVersion(path, hash, code) {
    const title = `${baseName(path)} @${hash}`;
    let tab = this.tabs.find((item) => item.kind === 'past' && item.path === path && item.hash === hash);
    if (!tab) {
      const model = this.monaco.editor.createModel(code, languageFor(this.monaco, baseName(path)));
      tab = this.addTab({ kind: 'past', path, hash, title, model });
    }
    this.activate(tab);
  }

  openDiff(path, hash, code) {
    const current = this.textTabOf(path);
    if (!current) return;
    this.keep(current);   // the diff shows its text, so it must not be replaced
    let tab = this.tabs.find((item) => item.kind === 'diff' && item.path === path && item.hash === hash);
    if (!tab) {
      const original = this.monaco.editor.createModel(code, current.model.getLanguageId());
      tab = this.addTab({ kind: 'diff', path, hash, title: `${baseName(path)} @${hash} ↔ 現在`, model: original, current });
    } else if (tab.model.getValue() !== code) {
      tab.model.setValue(code);  // the disk's text may have changed again
    }
    this.activate(tab);
  }

  addTab(tab) {
    tab.id = `tab-${Math.random().toString(36).slice(2)}`;
    tab.node = el('div', {
      class: 'tab', role: 'tab', id: tab.id, tabindex: '-1', 'aria-selected': 'false', title: tab.path,
      onclick: () => this.activate(tab),
      ondblclick: () => this.keep(tab),
      onauxclick: (event) => { if (event.button === 1) this.closeTab(tab); },
    }, el('span', { class: 'tab-title', text: tab.title }), el('span', { class: 'unsaved-mark', title: '未保存', text: '' }));
    tab.closeButton = button('×', () => this.closeTab(tab), { class: 'tab-close', 'aria-label': `閉じる: ${tab.title}`, tabindex: '-1' });
    tab.wrapper = el('div', { class: 'tab-wrapper', role: 'presentation' }, tab.node, tab.closeButton);
    this.tabList.append(tab.wrapper);
    this.tabs.push(tab);
    return tab;
  }

  activate(tab) {
    const changed = this.active !== tab;
    this.active = tab;
    for (const item of this.tabs) {
      const on = item === tab;
      item.node.setAttribute('aria-selected', String(on));
      item.node.tabIndex = on ? 0 : -1;
      item.closeButton.tabIndex = on ? 0 : -1;
      item.node.classList.toggle('active', on);
    }
    if (!tab) { this.showView(this.emptyView); this.onChange(); if (changed) this.onActivate(null); return; }
    if (tab.kind === 'text' || tab.kind === 'past') {
      this.editor.setModel(tab.model);
      this.editor.updateOptions({ readOnly: tab.kind === 'past' });
      this.showView(this.codeView);
    } else if (tab.kind === 'diff') {
      this.diffEditor.setModel({ original: tab.model, modified: tab.current.model });
      this.showView(this.diffView);
    } else if (tab.kind === 'picture') {
      this.otherView.replaceChildren(el('div', { class: 'picture-view' },
        el('img', { src: api.imageAddress(tab.path), alt: tab.title })));
      this.showView(this.otherView);
    } else {
      this.otherView.replaceChildren(el('div', { class: 'load-failure', role: 'alert' },
        el('p', { text: `「${tab.title}」を開けませんでした。` }), el('p', { class: 'detail', text: tab.message })));
      this.showView(this.otherView);
    }
    tab.node.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    this.onChange();
    if (changed) this.onActivate(tab);
  }

  showView(view) {
    // An editor that stays in view keeps its size (automaticLayout follows
    // later changes); laying it out again would only force a reflow.
    const appearing = view.hidden;
    for (const item of [this.emptyView, this.codeView, this.diffView, this.otherView]) item.hidden = item !== view;
    if (!appearing) return;
    if (view === this.codeView) this.editor?.layout();
    if (view === this.diffView) this.diffEditor?.layout();
  }

  refreshMarks() {
    for (const tab of this.tabs) {
      const dirty = this.isDirty(tab);
      if (dirty) this.keep(tab);   // an edited file is not replaced by the next look
      tab.node.classList.toggle('dirty', dirty);
      tab.node.querySelector('.unsaved-mark').textContent = dirty ? '●' : '';
    }
    this.onChange();
  }

  // Saves the active file; answers true when it was written.
  saveActive() {
    const tab = this.active?.kind === 'diff' ? this.active.current : this.active;
    if (!tab || tab.kind !== 'text') return Promise.resolve(false);
    return this.saveTab(tab);
  }

  // Writes `tab`'s text. Unless `overwrite`, only over the version the tab
  // loaded: a file changed, deleted or made read-only meanwhile is refused
  // by the service, and the user chooses what happens. A failed save keeps
  // the text and the unsaved mark and shows the service's message.
  async saveTab(tab, { overwrite = false } = {}) {
    const version = tab.model.getAlternativeVersionId();
    tab.saving = true;
    tab.failure = null;
    this.onChange();
    try {
      const answer = await api.save(tab.path, tab.model.getValue(this.monaco.editor.EndOfLinePreference.LF),
        overwrite ? undefined : tab.diskVersion);
      tab.savedVersion = version;
      tab.diskVersion = answer?.version;
      this.onSaved(tab.path);
      return true;
    } catch (failure) {
      tab.failure = failure.message;
      tab.saving = false;
      this.refreshMarks();
      if (failure.status === 409) return this.resolveSaveConflict(tab, failure.message);
      await showMessage(failure.message, '保存に失敗しました');
      return false;
    } finally {
      tab.saving = false;
      this.refreshMarks();
    }
  }

  // The file on disk is not what the tab loaded: compare, overwrite, take
  // the disk's text, or leave everything as it is.
  async resolveSaveConflict(tab, message) {
    if (message === READ_ONLY_ON_DISK) {
      await showMessage(message, '保存できません');
      return false;
    }
    const title = `「${tab.title}」の保存`;
    const cancel = { label: 'キャンセル', value: null };
    if (message === DELETED_ON_DISK) {
      const choice = await chooseAction(message, title, [{ label: '保存し直す', value: 'save', primary: true }, cancel]);
      return choice === 'save' ? this.saveTab(tab, { overwrite: true }) : false;
    }
    const choice = await chooseAction(message, title, [
      { label: '比較', value: 'compare', primary: true },
      { label: '上書き保存', value: 'overwrite' },
      { label: 'ディスクの内容を読み込む', value: 'reload' },
      cancel,
    ]);
    if (choice === 'overwrite') return this.saveTab(tab, { overwrite: true });
    if (choice === 'compare' || choice === 'reload') {
      let disk;
      try {
        disk = await api.load(tab.path);
      } catch (failure) {
        await showMessage(failure.message, 'ディスクの内容を読み込めませんでした');
        return false;
      }
      if (choice === 'compare') {
        this.openDiff(tab.path, DISK_VERSION, disk.code);
      } else {
        tab.model.setValue(disk.code);
        tab.savedVersion = tab.model.getAlternativeVersionId();
        tab.diskVersion = disk.version;
        tab.failure = null;
        this.refreshMarks();
      }
    }
    return false;
  }

  async closeTab(tab) {
    const dependents = this.tabs.filter((item) => item.kind === 'diff' && item.current === tab);
    if (this.isDirty(tab) && !(await confirmAction(`「${tab.title}」には保存していない変更があります。閉じると変更は失われます。閉じますか？`)))
      return false;
    for (const item of [...dependents, tab]) this.dropTab(item);
    return true;
  }

  dropTab(tab) {
    const index = this.tabs.indexOf(tab);
    if (index < 0) return;
    this.tabs.splice(index, 1);
    tab.wrapper.remove();
    // Neither editor may keep a model that is about to be disposed.
    const shown = this.diffEditor?.getModel();
    if (shown && (shown.original === tab.model || shown.modified === tab.model)) this.diffEditor.setModel(null);
    if (this.editor && this.editor.getModel() === tab.model) this.editor.setModel(null);
    tab.model?.dispose();
    if (this.active === tab) this.activate(this.tabs[Math.min(index, this.tabs.length - 1)] || null);
    else this.onChange();
  }

  // Closes every tab at or below `path` (a deleted file or folder) without asking.
  dropTabsWithin(path) {
    for (const tab of [...this.tabs]) if (isWithin(tab.path, path)) this.dropTab(tab);
  }

  // Follows a rename: tabs at or below `from` now show `to`.
  movePaths(from, to) {
    for (const tab of this.tabs) {
      if (!isWithin(tab.path, from)) continue;
      tab.path = to + tab.path.slice(from.length);
      if (tab.kind === 'text' || tab.kind === 'picture' || tab.kind === 'message') {
        tab.title = baseName(tab.path);
        tab.node.querySelector('.tab-title').textContent = tab.title;
        tab.node.title = tab.path;
        tab.closeButton.setAttribute('aria-label', `閉じる: ${tab.title}`);
      }
    }
    this.onChange();
  }

  // Closes every tab; asks first when any holds unsaved changes.
  async closeAll() {
    if (this.hasUnsaved() && !(await confirmAction('保存していない変更があります。変更を捨てて閉じますか？'))) return false;
    for (const tab of [...this.tabs]) this.dropTab(tab);
    return true;
  }

  onTabKey(event) {
    const index = this.tabs.indexOf(this.active);
    if (index < 0) return;
    let next = null;
    if (event.key === 'ArrowRight') next = this.tabs[(index + 1) % this.tabs.length];
    else if (event.key === 'ArrowLeft') next = this.tabs[(index - 1 + this.tabs.length) % this.tabs.length];
    else if (event.key === 'Delete') { event.preventDefault(); this.closeTab(this.active); return; }
    else if (event.key === 'Enter' && event.target === this.active.node) { this.focusEditor(); return; }
    if (!next) return;
    event.preventDefault();
    this.activate(next);
    next.node.focus();
  }

  focusEditor() {
    if (this.active?.kind === 'diff') this.diffEditor.getModifiedEditor().focus();
    else if (this.active?.model) this.editor.focus();
  }
}
