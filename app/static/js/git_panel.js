// The git section of the side panel: the open file's history, each past
// version shown read-only or as a diff against the current text, commit of
// a file or folder with a message, and git init of a folder.
import { el, button } from './dom.js';
import { api, addedReason } from './api.js';
import { baseName } from './paths.js';
import { askText, showMessage } from './dialogs.js';
import { relativeTime } from './relative_time.js';

export class GitPanel {
  // `currentFile()` and `currentFolder()` name what the actions work on;
  // `onChanged()` runs after a commit or init so marks are refreshed.
  constructor(section, { editor, currentFile, currentFolder, onChanged, notify }) {
    this.editor = editor;
    this.currentFile = currentFile;
    this.currentFolder = currentFolder;
    this.onChanged = onChanged;
    this.notify = notify;
    this.list = el('ol', { class: 'history-list', 'aria-label': '履歴' });
    this.caption = el('p', { class: 'history-caption', text: 'ファイルを開くと、そのコミットの一覧がここに出ます。' });
    section.append(
      el('h2', { text: 'Git' }),
      el('div', { class: 'toolbar' },
        button('履歴', () => this.showHistory()),
        button('コミット', () => this.commit(this.currentFile() || this.currentFolder())),
        button('Git初期化', () => this.init(this.currentFolder()))),
      this.caption, this.list);
    // Shown, the section follows the active tab without a click.
    new IntersectionObserver((seen) => { if (seen.some((item) => item.isIntersecting)) this.followActiveFile(); })
      .observe(this.caption);
  }

  // `quietly`: shown for the active tab by itself, so a file outside git or
  // a failure only says so in the caption, never in a dialog.
  async showHistory(path = this.currentFile(), { quietly = false } = {}) {
    if (!path) {
      if (quietly) return;
      await showMessage('履歴を見るファイルを先に開いてください。');
      return;
    }
    this.shownPath = path;
    let answer;
    try {
      answer = await api.gitHistory(path);
    } catch (failure) {
      if (this.shownPath !== path) return;
      if (quietly) {
        this.caption.textContent = `${baseName(path)}: ${failure.message}`;
        this.list.replaceChildren();
      } else {
        await showMessage(failure.message, '履歴を取得できませんでした');
      }
      return;
    }
    if (this.shownPath !== path) return;  // another tab's history was asked for meanwhile
    this.caption.textContent = answer.history.length
      ? `${baseName(path)} の履歴（${answer.history.length}件）`
      : `${baseName(path)} にはコミットの履歴がありません。`;
    const currentPath = answer.history[0]?.path;
    this.list.replaceChildren(...answer.history.map((entry) => this.entryNode(path, entry, currentPath)));
  }

  // The history of the active tab, when the Git section is the one shown.
  followActiveFile() {
    const path = this.currentFile();
    if (path && path !== this.shownPath && this.isShown()) this.showHistory(path, { quietly: true });
  }

  isShown() { return Boolean(this.list.offsetParent); }

  entryNode(path, entry, currentPath) {
    const when = entry.time ? relativeTime(entry.time) : entry.date;
    const summary = `${entry.date} ${entry.hash} ${entry.message}`;
    // An entry from before a rename names the file's path then.
    const renamed = entry.path && currentPath && entry.path !== currentPath;
    return el('li', { class: 'history-entry' },
      el('div', { class: 'history-text' },
        el('span', { class: 'history-date', text: when, title: entry.time || entry.date }), ' ',
        el('code', { class: 'history-hash', text: entry.hash }), ' ',
        el('span', { class: 'history-message', text: entry.message })),
      el('div', { class: 'history-meta' },
        entry.author ? el('span', { class: 'history-author', text: entry.author }) : null,
        renamed ? el('span', { class: 'history-path', text: entry.path, title: '当時のパス' }) : null),
      el('div', { class: 'history-actions' },
        button('表示', () => this.openVersion(path, entry, 'past'), { 'aria-label': `表示: ${summary}` }),
        button('差分', () => this.openVersion(path, entry, 'diff'), { 'aria-label': `差分: ${summary}` })));
  }

  async openVersion(path, entry, how) {
    const hash = entry.hash;
    try {
      const { code } = await api.gitShow(path, hash, entry.path);
      if (how === 'diff') {
        if (!this.editor.textTabOf(path)) await this.editor.openFile(path);
        this.editor.openDiff(path, hash, code);
      } else {
        this.editor.openPastVersion(path, hash, code);
      }
    } catch (failure) {
      await showMessage(failure.message, '過去の版を取得できませんでした');
    }
  }

  // The commit stages its target and then takes everything staged in the
  // repository: the question lists every path beforehand, and a refused
  // commit says git's reason and what stays staged.
  async commit(path) {
    if (!path) return;
    const preview = await this.stagedFor(path);
    const taken = preview ? [...new Set([...preview.to_stage, ...preview.staged])].sort() : null;
    const elsewhere = new Set(preview ? preview.staged.filter((item) => !preview.to_stage.includes(item)) : []);
    let about = `「${baseName(path)}」をコミットします。`;
    if (taken) {
      about += taken.length
        ? `\nこのコミットに含まれるファイル（${taken.length}件）:`
        : '\nコミットに含まれる変更はありません。';
    }
    const message = await askText('コミット', 'コミットメッセージ:', '', {
      message: about,
      items: (taken || []).map((item) => (elsewhere.has(item) ? `${item}（ステージ済み）` : item)),
    });
    if (message === null) return;
    try {
      const answer = await api.gitCommit(path, message);
      this.notify(answer.message);
    } catch (failure) {
      await this.reportRefusal(path, failure);
    }
    await this.onChanged();
    if (this.shownPath) await this.showHistory(this.shownPath, { quietly: true });
  }

  // What a commit of `path` would take, or null when it cannot be told.
  async stagedFor(path) {
    try {
      return await api.gitStaged(path);
    } catch {
      return null;
    }
  }

  async reportRefusal(path, failure) {
    const after = await this.stagedFor(path);
    let text = failure.message;
    if (after) text += after.staged.length ? `\n\nステージされたままのファイル（${after.staged.length}件）:` : '\n\nステージされたままのファイルはありません。';
    const reason = addedReason(failure);
    await showMessage(text, 'コミットできませんでした', {
      items: after ? after.staged : [],
      note: reason ? `Gitの出力:\n${reason}` : '',
    });
  }

  async init(folder) {
    if (!folder) return;
    try {
      const answer = await api.gitInit(folder);
      this.notify(answer.message);
    } catch (failure) {
      await showMessage(failure.message, 'Git初期化できませんでした');
    }
    await this.onChanged();
  }
}
