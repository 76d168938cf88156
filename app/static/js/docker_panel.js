// The Docker section of the side panel: the registered compose projects
// (add, edit in place, remove), bringing a project up or down in a new
// terminal window, the state of the Docker command line and engine as two
// lights, and starting Docker Desktop where the system has it. Starting and
// stopping need the settings switch "Docker連携を許可"; while it is off the
// section says so and offers the settings instead of buttons that would fail.
import { el, button } from './dom.js';
import { api } from './api.js';
import { baseName } from './paths.js';
import { confirmAction } from './dialogs.js';
import { openSettings } from './settings_dialog.js';
import { refusingSwitch, reportFailure, switchLabel } from './permission_notice.js';

const SWITCH = 'allow_docker_integration';

const COMPOSE_COMMANDS = { up: 'docker compose up -d', down: 'docker compose down' };

// The service starts Docker Desktop on Windows and macOS only. `platform` is
// the browser's name for the system; the service listens on loopback only, so
// the page runs on the same machine.
export function systemHasDockerDesktop(platform) {
  return /^(win|mac)/i.test(String(platform || ''));
}

// A registry record's field as text; a hand-edited file may hold anything.
function fieldText(record, key) {
  const value = record && typeof record === 'object' ? record[key] : undefined;
  return value === undefined || value === null ? '' : String(value);
}

// The name a project is shown and asked about by.
export function projectTitle(record) {
  const path = fieldText(record, 'path');
  return fieldText(record, 'name') || (path ? baseName(path) : '') || '（名前なし）';
}

let fieldCount = 0;

function light(label) {
  const dot = el('span', { class: 'light-dot', 'aria-hidden': 'true' });
  const state = el('span', { class: 'light-state' });
  const node = el('div', { class: 'docker-light', 'data-state': 'checking' }, dot, el('span', { class: 'light-label', text: `${label}:` }), state);
  return {
    node,
    set(kind, text) { node.dataset.state = kind; state.textContent = text; },
  };
}

export class DockerPanel {
  // `currentFolder()` is the folder shown in the tree, offered for a new
  // project; `notify(text)` puts a short message in the status bar.
  constructor(section, { currentFolder, notify }) {
    this.section = section;
    this.currentFolder = currentFolder || (() => '');
    this.notify = notify || (() => {});
    this.projects = [];
    this.allowed = null;      // the switch; null until read (then the buttons stay usable)
    this.statusRound = 0;

    this.cli = light('Docker CLI');
    this.cli.node.dataset.light = 'cli';
    this.engine = light('Docker エンジン');
    this.engine.node.dataset.light = 'engine';
    this.switchNotice = el('div', { class: 'docker-switch-off', role: 'note', hidden: true },
      el('p', { text: `Docker連携は設定でオフになっています。プロジェクトの起動・停止と Docker Desktop の起動には、設定の「${switchLabel(SWITCH)}」をオンにしてください。` }),
      button('設定を開く', () => openSettings({ notify: this.notify })));
    this.desktopButton = button('Docker Desktopを起動', () => this.launchDesktop(), { hidden: !systemHasDockerDesktop(this.platform()) });
    this.message = el('p', { class: 'docker-message', role: 'status', 'aria-live': 'polite' });
    this.list = el('ul', { class: 'docker-projects', 'aria-label': 'Dockerプロジェクト' });
    this.addArea = el('div', { class: 'docker-add' });
    this.addButton = button('プロジェクトを追加', () => this.showAddForm());

    section.classList.add('docker-panel');
    section.append(
      el('h2', { text: 'Docker' }),
      el('div', { class: 'docker-status' }, this.cli.node, this.engine.node,
        button('状態を更新', () => this.refreshStatus(), { class: 'docker-refresh', title: 'Docker CLI とエンジンの状態を確かめ直します' })),
      this.switchNotice,
      el('div', { class: 'toolbar' }, this.addButton, this.desktopButton),
      this.message, this.addArea, this.list);
    document.addEventListener('settings-saved', () => this.refreshSwitch());
  }

  platform() {
    return navigator.userAgentData?.platform || navigator.platform || '';
  }

  start() {
    return Promise.all([this.refreshSwitch(), this.loadProjects(), this.refreshStatus()]);
  }

  say(text, failed = false) {
    this.message.textContent = text;
    this.message.classList.toggle('failed', failed);
  }

  // ---- switch --------------------------------------------------------------

  async refreshSwitch() {
    try {
      const settings = await api.loadSettings();
      this.allowed = settings[SWITCH] === true;
    } catch {
      this.allowed = null;
    }
    this.switchNotice.hidden = this.allowed !== false;
    this.desktopButton.disabled = this.allowed === false;
    for (const node of this.list.querySelectorAll('.compose-action')) node.disabled = this.allowed === false;
  }

  // ---- status lights -------------------------------------------------------

  async refreshStatus() {
    const round = ++this.statusRound;
    this.cli.set('checking', '確認中…');
    this.engine.set('checking', '確認中…');
    const ask = (call, field) => call().then((answer) => answer?.[field] === true).catch(() => null);
    const cli = ask(api.dockerStatus, 'installed').then((installed) => {
      if (round !== this.statusRound) return;
      if (installed === null) this.cli.set('unknown', '確認できません');
      else this.cli.set(installed ? 'on' : 'off', installed ? 'インストール済み' : '見つかりません');
    });
    const engine = ask(api.dockerEngine, 'running').then((running) => {
      if (round !== this.statusRound) return;
      if (running === null) this.engine.set('unknown', '確認できません');
      else this.engine.set(running ? 'on' : 'off', running ? '起動中' : '応答なし');
    });
    await Promise.all([cli, engine]);
  }

  async launchDesktop() {
    this.say('Docker Desktop を起動しています…');
    try {
      const answer = await api.launchDockerDesktop();
      this.say(answer.message || 'Docker Desktop の起動を開始しました。');
    } catch (failure) {
      this.say(failure.message, true);
      if (refusingSwitch(failure)) await this.onRefused(failure);
    }
  }

  // The switch was turned off since the panel last looked.
  async onRefused(failure) {
    await reportFailure(failure, '', { notify: this.notify });
    await this.refreshSwitch();
  }

  // ---- projects ------------------------------------------------------------

  async loadProjects() {
    let answer;
    try {
      answer = await api.dockerProjects();
    } catch (failure) {
      this.say(`プロジェクトの一覧を読めませんでした: ${failure.message}`, true);
      return;
    }
    if (Array.isArray(answer?.projects)) {
      this.projects = answer.projects;
    } else {
      this.projects = [];
      this.say('docker_projects.json の内容がプロジェクトの一覧ではありません。ファイルを確認してください。', true);
    }
    this.renderProjects();
  }

  renderProjects() {
    if (!this.projects.length) {
      this.list.replaceChildren(el('li', { class: 'docker-empty', text: '登録されたプロジェクトはありません。「プロジェクトを追加」で登録できます。' }));
      return;
    }
    this.list.replaceChildren(...this.projects.map((record) => this.projectItem(record)));
  }

  projectItem(record) {
    const path = fieldText(record, 'path');
    const title = projectTitle(record);
    const item = el('li', { class: 'docker-project', 'aria-label': title });
    const result = el('p', { class: 'project-result', role: 'status', 'aria-live': 'polite' });
    const details = [
      ['ドキュメントルート', fieldText(record, 'doc_root')],
      ['ポート', fieldText(record, 'port')],
    ].filter(([, value]) => value).map(([label, value]) => el('span', { class: 'project-detail' }, `${label}: `, el('code', { text: value })));
    const description = fieldText(record, 'description');
    const usable = typeof record?.path === 'string' && path !== '';
    const blocked = this.allowed === false;
    const action = (label, kind) => button(label, () => this.compose(record, kind, item, result),
      { class: 'compose-action', disabled: blocked, title: `${COMPOSE_COMMANDS[kind]} を新しいターミナルで実行します` });
    // Parts a record lacks are left out (append() would write them as "null").
    item.append(...[
      el('div', { class: 'project-title', text: title }),
      el('div', { class: 'project-path', title: path, text: path || 'フォルダが登録されていません' }),
      details.length ? el('div', { class: 'project-details' }, ...details) : null,
      description ? el('div', { class: 'project-description', text: description }) : null,
      // A hand-edited record without a folder can only be shown.
      usable ? el('div', { class: 'project-actions' },
        action('起動', 'up'), action('停止', 'down'),
        button('編集', () => this.showEditForm(record, item)),
        button('登録解除', () => this.remove(record))) : null,
      result].filter(Boolean));
    return item;
  }

  async compose(record, kind, item, result) {
    const path = fieldText(record, 'path');
    const buttons = [...item.querySelectorAll('.compose-action')];
    for (const node of buttons) node.disabled = true;
    result.classList.remove('failed', 'done');
    result.classList.add('busy');
    result.textContent = kind === 'up' ? '起動しています…' : '停止しています…';
    try {
      await api.dockerAction(path, kind);
      result.classList.add('done');
      result.textContent = `新しいターミナルで「${COMPOSE_COMMANDS[kind]}」を始めました。結果はそのウィンドウに出ます。`;
    } catch (failure) {
      result.classList.add('failed');
      result.textContent = `失敗しました: ${failure.message}`;
      if (refusingSwitch(failure)) await this.onRefused(failure);
    } finally {
      result.classList.remove('busy');
      for (const node of buttons) node.disabled = this.allowed === false;
    }
  }

  async remove(record) {
    const path = fieldText(record, 'path');
    const asked = `Dockerプロジェクト「${projectTitle(record)}」の登録を解除しますか？\nフォルダ: ${path}\nフォルダとファイルは消えません。`;
    if (!(await confirmAction(asked, '登録の解除'))) return;
    try {
      const answer = await api.deleteDockerProject(path);
      this.say(answer.message);
    } catch (failure) {
      this.say(failure.message, true);
    }
    await this.loadProjects();
  }

  // ---- add and edit ------------------------------------------------------

  showAddForm() {
    if (this.addArea.firstChild) { this.addArea.querySelector('input')?.focus(); return; }
    const form = this.projectForm(null, () => this.addArea.replaceChildren());
    this.addArea.replaceChildren(form);
    form.querySelector('input').focus();
  }

  // The record's path names it, so editing keeps the path; a project that
  // moved is removed and added again.
  showEditForm(record, item) {
    const form = this.projectForm(record, () => this.renderProjects());
    item.replaceChildren(form);
    form.querySelector('input').focus();
  }

  // The form for a new project (`record` null) or for editing `record`.
  projectForm(record, close) {
    const editing = Boolean(record);
    const field = (label, key, value, attributes = {}) => {
      const input = el('input', { type: 'text', id: `docker-field-${++fieldCount}`, autocomplete: 'off', spellcheck: 'false', name: key, ...attributes });
      input.value = value;
      return { key, input, row: el('div', { class: 'field' }, el('label', { for: input.id, text: label }), input) };
    };
    const fields = [
      field('フォルダ', 'path', editing ? fieldText(record, 'path') : (this.currentFolder() || ''), editing ? { readonly: true } : { required: true }),
      field('ドキュメントルート', 'doc_root', fieldText(record, 'doc_root'), { placeholder: '例: public' }),
      field('名前', 'name', fieldText(record, 'name'), { placeholder: '空ならフォルダ名' }),
      field('ポート', 'port', fieldText(record, 'port'), { inputmode: 'numeric', placeholder: '例: 8080' }),
      field('説明', 'description', fieldText(record, 'description')),
    ];
    const problem = el('p', { class: 'form-problem', role: 'alert' });
    const save = button(editing ? '保存' : '登録', null, { type: 'submit', class: 'primary' });
    const form = el('form', { class: 'docker-project-form', 'aria-label': editing ? `「${projectTitle(record)}」の編集` : '新しいDockerプロジェクト' },
      ...fields.map((item) => item.row), problem,
      el('div', { class: 'form-actions' }, save, button('キャンセル', close)));
    form.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') { event.preventDefault(); close(); }
    });
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      const values = Object.fromEntries(fields.map((item) => [item.key, item.input.value]));
      if (!values.path.trim()) { problem.textContent = 'フォルダを入力してください。'; return; }
      if (!editing && this.projects.some((stored) => fieldText(stored, 'path') === values.path)) {
        problem.textContent = 'このフォルダはすでに登録されています。一覧の「編集」で変更してください。';
        return;
      }
      values.name = values.name || baseName(values.path);
      save.disabled = true;
      try {
        const answer = await api.saveDockerProject(values);
        this.say(answer.message);
      } catch (failure) {
        problem.textContent = failure.message;
        save.disabled = false;
        return;
      }
      if (!editing) this.addArea.replaceChildren();
      await this.loadProjects();
    });
    return form;
  }
}
