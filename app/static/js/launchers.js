// The launchers: hand the file or folder the user works on to a program of
// the desktop (terminal, file browser, web browser, VS Code, the paint tool),
// run a script in a new terminal, or export a folder for NotebookLM. They
// appear in the tree's context menu, in the editor's context menu and in the
// menu of a picture tab.
import { api } from './api.js';
import { baseName, folderOf } from './paths.js';
import { openModal } from './dialogs.js';
import { el, button } from './dom.js';
import { showMenu } from './context_menu.js';
import { reportFailure } from './permission_notice.js';
import { LAUNCHERS, launchersFor } from './launch_targets.js';

// What each launcher asks the service, and what the user is told.
const ACTIONS = {
  terminal: { call: (target) => api.openTerminal(target.path), done: () => 'ターミナルを開きました。' },
  // A file's folder, as the entry's label says (the service would open the file itself).
  explorer: {
    call: (target) => api.openExplorer(target.type === 'folder' ? target.path : folderOf(target.path)),
    done: () => 'フォルダを開きました。',
  },
  browser: { call: (target) => api.openBrowser(target.path), done: (target) => `「${baseName(target.path)}」をブラウザで開きました。` },
  vscode: { call: (target) => api.openVscode(target.path), done: (target) => `「${baseName(target.path)}」をVS Codeで開きました。` },
  paint: { call: (target) => api.openPaint(target.path), done: (target) => `「${baseName(target.path)}」をペイントで開きました。` },
  run: { call: (target) => api.runScript(target.path), done: (target) => `「${baseName(target.path)}」を新しいターミナルで実行しました。` },
  export: {
    busy: 'NotebookLM用に書き出しています…',
    call: (target) => api.exportNotebook(target.path),
    // The answer names the file's whole path; it is worth a dialog, from
    // which the folder opens in the file browser.
    shown: (answer, launchers) => launchers.showExport(answer),
  },
};

export class Launchers {
  // `notify(text)` puts a short message in the status bar.
  constructor({ notify }) {
    this.notify = notify;
  }

  async launch(launcher, target) {
    const action = ACTIONS[launcher.id];
    if (action.busy) this.notify(action.busy);
    let answer;
    try {
      answer = await action.call(target);
    } catch (failure) {
      this.notify('');
      await reportFailure(failure, `「${launcher.label}」に失敗しました`, { notify: this.notify });
      return;
    }
    if (action.shown) { this.notify(''); await action.shown(answer, this); }
    else this.notify(action.done(target));
  }

  // The export's message, with a button that opens the folder it went to.
  showExport(answer) {
    return new Promise((resolve) => {
      const modal = openModal('NotebookLM書き出し');
      modal.body.append(el('p', { class: 'dialog-message', text: answer.message }));
      const finish = () => { modal.close(); resolve(); };
      const ok = button('OK', finish, { class: 'primary' });
      const actions = [];
      if (answer.path) {
        actions.push(button('フォルダを開く', async () => {
          finish();
          try {
            await api.openExplorer(folderOf(answer.path));
            this.notify('フォルダを開きました。');
          } catch (failure) {
            await reportFailure(failure, '「フォルダを開く」に失敗しました', { notify: this.notify });
          }
        }));
      }
      modal.actions.append(...actions, ok);
      modal.dialog.addEventListener('keydown', (event) => {
        if (event.key === 'Escape' || (event.key === 'Enter' && event.target.tagName !== 'BUTTON')) { event.preventDefault(); finish(); }
      });
      ok.focus();
    });
  }

  // Menu entries for `target` ({ path, type }), for the tree's context menu.
  entriesFor(target) {
    return launchersFor(target).map((launcher) => ({ label: launcher.label, run: () => this.launch(launcher, target) }));
  }

  // Adds the launchers to the editor's context menu (each only where it
  // applies to the open file) and gives picture and message tabs, which show
  // no editor, a menu of their own.
  attachToEditor(area) {
    const editor = area.editor;
    const currentTarget = () => {
      const path = area.activeFile();
      return path ? { path, type: 'file', inEditor: true } : null;
    };
    const keys = new Map(LAUNCHERS.map((launcher) => [launcher.id, editor.createContextKey(`orindelLaunch_${launcher.id}`, false)]));
    // The menu reads the keys when it opens; a rename changes the path
    // without changing the model, so they are set again at each mouse down.
    const refreshKeys = () => {
      const offered = new Set(launchersFor(currentTarget()).map((launcher) => launcher.id));
      for (const [id, key] of keys) key.set(offered.has(id));
    };
    editor.onDidChangeModel(refreshKeys);
    editor.onMouseDown(refreshKeys);
    editor.onKeyDown(refreshKeys);
    LAUNCHERS.forEach((launcher, index) => editor.addAction({
      id: `orindel.launch.${launcher.id}`,
      label: launcher.label,
      precondition: `orindelLaunch_${launcher.id}`,
      contextMenuGroupId: '9_launchers',
      contextMenuOrder: index + 1,
      run: () => { const target = currentTarget(); if (target) this.launch(launcher, target); },
    }));
    refreshKeys();

    area.host.addEventListener('contextmenu', (event) => {
      const tab = area.activeTab();
      if (!tab || !['picture', 'message'].includes(tab.kind)) return;
      event.preventDefault();
      showMenu(this.entriesFor(currentTarget()), event.clientX, event.clientY, `${tab.title} の操作`);
    });
  }
}
