// The main page: wires the folder tree, the editor tabs, the git section, the
// settings dialog and the status bar together, and opens what the service
// (or the address) names at start.
import { el, button } from './dom.js';
import { api } from './api.js';
import { withAccessToken } from './access_token.js';
import { baseName, folderOf, joinPath, pathSteps } from './paths.js';
import { askText, confirmAction, showMessage } from './dialogs.js';
import { FolderTree } from './tree.js';
import { EditorArea } from './editor.js';
import { GitPanel } from './git_panel.js';
import { openSettings } from './settings_dialog.js';
import { showMenu } from './context_menu.js';
import { makeSplitter } from './splitter.js';
import { makeSideTabs, showTab } from './side_tabs.js';
import { AiPanel } from './ai_panel.js';
import { installFixMerge } from './fix_dialog.js';
import { Launchers } from './launchers.js';
import { DockerPanel } from './docker_panel.js';
import { makeQuickOpen } from './quick_open.js';

const $ = (id) => document.getElementById(id);

let listing = null;   // the answer for the folder shown at the top of the tree
let branch = null;    // the git branch of that folder; null outside a repository
let noticeTimer = 0;

function notify(message) {
  $('status-message').textContent = message;
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => { $('status-message').textContent = ''; }, 8000);
}

// A save can change the file's git mark; the tree follows the tab shown.
const editor = new EditorArea({
  tabList: $('tabs'), host: $('editor-host'), onChange: updateStatus, onSaved: () => refreshTree(),
  onActivate: (tab) => { if (tab) { tree.reveal(tab.path); git.followActiveFile(); } },
});

const tree = new FolderTree($('tree'), {
  load: async (path) => {
    const answer = await api.explore(path);
    if (answer.type !== 'folder') throw new Error(`${path} はフォルダではありません。`);
    return answer;
  },
  onOpen: (row) => openFile(row.path),
  onPreview: (row) => openFile(row.path, undefined, { preview: true }),
  onMenu: (row, x, y) => {
    showMenu(menuItems(row), x, y, row ? `${row.name} の操作` : '操作', { onClose: () => tree.showTitles(true) });
    tree.showTitles(false);
  },
  onSelect: () => ai.refreshTarget(),
  onExpandFailure: (row, failure) => showMessage(`「${row.name}」の中を表示できません。\n${failure.message}`, 'フォルダを開けませんでした'),
});

const launchers = new Launchers({ notify });
const docker = new DockerPanel($('slot-docker'), { currentFolder: () => listing?.current_path, notify });
const quickOpen = makeQuickOpen({ currentFolder: () => listing?.current_path, openFile: (path) => openFile(path) });

const git = new GitPanel($('git-section'), {
  editor,
  currentFile: () => editor.activeFile(),
  currentFolder: () => listing?.current_path,
  onChanged: () => refreshTree(),
  notify,
});

const ai = new AiPanel($('slot-ai'), { currentFile: () => editor.activeFile(), currentEntry: () => target(), notify, onSaved: () => refreshTree() });

function updateStatus() {
  ai.refreshTarget();
  const tab = editor.activeTab();
  $('status-path').textContent = tab ? tab.path : (listing?.current_path || '');
  $('status-git').textContent = !listing ? '' : branch ? `ブランチ: ${branch}` : listing.is_git ? 'Git管理下' : 'Git管理外';
  let state = '';
  if (tab?.kind === 'text' || tab?.kind === 'diff') {
    const file = tab.kind === 'diff' ? tab.current : tab;
    if (file.saving) state = '保存中…';
    else if (editor.isDirty(file)) state = file.failure ? '未保存（保存に失敗）' : '未保存';
    else state = '保存済み';
  } else if (tab?.kind === 'past') state = '読み取り専用';
  $('status-save').textContent = state;
  document.title = tab ? `${editor.isDirty(tab) ? '● ' : ''}${tab.title} - Orindel` : 'Orindel';
}

function renderBreadcrumbs() {
  const steps = pathSteps(listing.current_path);
  const nodes = [];
  steps.forEach((step, index) => {
    if (index > 0) nodes.push(el('span', { class: 'crumb-separator', 'aria-hidden': 'true', text: '/' }));
    const last = index === steps.length - 1;
    nodes.push(button(step.label, () => showFolder(step.path), { class: 'crumb', 'aria-current': last ? 'location' : undefined }));
  });
  $('breadcrumbs').replaceChildren(...nodes);
}

// Asked again whenever the tree is, since a commit, an init or work outside
// the program can change it. An answer for a folder no longer shown is
// dropped; without an answer the status bar says what the listing says.
async function refreshBranch() {
  const folder = listing?.current_path;
  let answer = null;
  try {
    if (folder) answer = (await api.gitBranch(folder)).branch;
  } catch {
    answer = null;
  }
  if (folder !== listing?.current_path) return;
  branch = answer;
  updateStatus();
}

async function showFolder(path) {
  try {
    performance.mark('explore-start');
    listing = await tree.show(path);
    performance.mark('tree-rendered');
  } catch (failure) {
    await showMessage(failure.message, 'フォルダを開けませんでした');
    return false;
  }
  branch = null;
  renderBreadcrumbs();
  updateStatus();
  refreshBranch();
  return true;
}

async function refreshTreeOnce() {
  try {
    listing = (await tree.refresh()) || listing;
    renderBreadcrumbs();
    updateStatus();
    refreshBranch();
  } catch (failure) {
    notify(failure.message);
  }
}

// Refreshes may be asked for while one runs (a save, the window regaining
// focus): they share the running one and one more pass after it, so that
// every caller waits for a listing taken after its own change.
let refreshing = null;
let refreshAgain = false;
function refreshTree() {
  if (refreshing) { refreshAgain = true; return refreshing; }
  refreshing = (async () => {
    do {
      refreshAgain = false;
      await refreshTreeOnce();
    } while (refreshAgain);
    refreshing = null;
  })();
  return refreshing;
}

async function openFile(path, line, { preview = false } = {}) {
  await editor.openFile(path, { line, preview });
  updateStatus();
}

// What an action on the tree works on: the selected entry, or the folder shown.
function target() {
  return tree.selected() || (listing && { name: baseName(listing.current_path), type: 'folder', path: listing.current_path, top: true });
}

// New entries go into the selected folder, or beside the selected file.
async function createEntry(isFolder) {
  const base = target();
  if (!base) return;
  const name = await askText(isFolder ? '新規フォルダ' : '新規ファイル', isFolder ? 'フォルダ名:' : 'ファイル名:');
  if (!name) return;
  try {
    await api.create(base.path, name, isFolder);
  } catch (failure) {
    await showMessage(failure.message, '作成できませんでした');
    return;
  }
  if (base.type === 'folder' && !base.top && !base.expanded) await tree.toggle(tree.rows.indexOf(base));
  await refreshTree();
  const folder = base.type === 'folder' ? base.path : folderOf(base.path);
  if (!isFolder) await openFile(joinPath(folder, name));
}

async function renameEntry(entry = tree.selected()) {
  if (!entry) return;
  const name = await askText('名前の変更', `「${entry.name}」の新しい名前:`, entry.name, { selectStem: entry.type === 'file' });
  if (!name || name === entry.name) return;
  try {
    await api.rename(entry.path, name);
  } catch (failure) {
    await showMessage(failure.message, '名前を変更できませんでした');
    return;
  }
  editor.movePaths(entry.path, joinPath(folderOf(entry.path), name));
  await refreshTree();
}

async function copyEntry(entry = tree.selected()) {
  if (!entry) return;
  if (entry.type !== 'file') { await showMessage('コピーできるのはファイルだけです。'); return; }
  const folder = await askText('コピー', `「${entry.name}」のコピー先フォルダ:`, folderOf(entry.path));
  if (!folder) return;
  try {
    await api.copy(entry.path, folder);
  } catch (failure) {
    await showMessage(failure.message, 'コピーできませんでした');
    return;
  }
  notify(`「${entry.name}」をコピーしました。`);
  await refreshTree();
}

async function deleteEntry(entry = tree.selected()) {
  if (!entry) return;
  const what = entry.type === 'folder' ? `フォルダ「${entry.name}」とその中身すべて` : `「${entry.name}」`;
  if (!(await confirmAction(`${what}を削除しますか？ 元に戻せません。`, '削除の確認'))) return;
  try {
    await api.remove(entry.path);
  } catch (failure) {
    await showMessage(failure.message, '削除できませんでした');
    return;
  }
  editor.dropTabsWithin(entry.path);
  await refreshTree();
}

// Opening another folder starts afresh: the open tabs close, after asking
// when any of them holds unsaved changes.
async function openFolder(path) {
  if (!path) {
    path = await askText('フォルダを開く', '開くフォルダのパス:', listing?.current_path || '');
    if (!path) return;
  }
  if (!(await editor.closeAll())) return;
  await showFolder(path);
}

function menuItems(row) {
  const entry = row || target();
  const items = [];
  if (entry?.type === 'file') items.push({ label: '開く', run: () => openFile(entry.path) });
  if (entry?.type === 'folder' && !entry.top) {
    items.push({ label: entry.expanded ? '閉じる' : '展開', run: () => tree.toggle(tree.rows.indexOf(entry)) });
    items.push({ label: 'このフォルダを表示', run: () => openFolder(entry.path) });
  }
  items.push(null,
    { label: '新規ファイル', run: () => createEntry(false) },
    { label: '新規フォルダ', run: () => createEntry(true) });
  if (entry && !entry.top) {
    items.push({ label: '名前の変更', run: () => renameEntry(entry) });
    if (entry.type === 'file') items.push({ label: 'コピー', run: () => copyEntry(entry) });
    items.push({ label: '削除', run: () => deleteEntry(entry) });
  }
  if (entry) items.push(null, ...launchers.entriesFor(entry));
  items.push(null,
    { label: 'コミット', run: () => git.commit(entry?.path) },
    { label: '履歴', run: () => (entry?.type === 'file' ? openFile(entry.path).then(() => git.showHistory(entry.path)) : git.showHistory()) },
    { label: '更新', run: () => refreshTree() });
  return items;
}

// A page of the service's in a window of its own, given the access token in
// its address (a window of the desktop program does not share this tab's
// storage); the page takes it out at once.
function openPage(address, name) {
  address = withAccessToken(address);
  const opened = window.open(address, name);
  if (opened) opened.focus();
  else location.href = address;
}

function openSearch() {
  const folder = listing?.current_path || '';
  openPage(`/static/grep.html?${new URLSearchParams({ dir: folder })}`, 'orindel-grep');
}

function wireButtons() {
  $('save-button').addEventListener('click', () => editor.saveActive());
  $('open-search').addEventListener('click', openSearch);
  $('open-settings').addEventListener('click', () => openSettings({ notify }));
  $('open-instructions').addEventListener('click', () => openPage('/static/instructions.html', 'orindel-instructions'));
  $('go-up').addEventListener('click', () => { if (listing?.parent_path) showFolder(listing.parent_path); });
  $('new-file').addEventListener('click', () => createEntry(false));
  $('new-folder').addEventListener('click', () => createEntry(true));
  $('rename-entry').addEventListener('click', () => renameEntry());
  $('copy-entry').addEventListener('click', () => copyEntry());
  $('delete-entry').addEventListener('click', () => deleteEntry());
  $('refresh-tree').addEventListener('click', () => refreshTree());
  $('open-folder').addEventListener('click', () => openFolder());
}

// The AI section comes to the front with its first control focused.
function focusAiPanel() {
  const section = $('slot-ai');
  if (section.hidden) return;
  showTab(section.id);
  const first = [...section.querySelectorAll('button, input, select, textarea, [tabindex]:not([tabindex="-1"])')]
    .find((item) => !item.disabled && item.offsetParent);
  first?.focus();
}

// Keys that work anywhere on the page, the editor included. They are taken
// here, before the editor sees them, so that one key does one thing.
const GLOBAL_KEYS = [
  { mod: true, shift: false, key: 's', run: () => editor.saveActive() },
  { mod: true, shift: false, key: 'p', run: () => quickOpen() },
  { mod: true, shift: true, key: 'f', run: () => openSearch() },
  { mod: true, shift: true, key: 'e', run: () => tree.focus() },
  { mod: true, shift: true, key: 'a', run: () => focusAiPanel() },
  { mod: false, key: 'f5', run: () => refreshTree() },
  { mod: false, key: 'f1', run: () => openPage('/static/instructions.html', 'orindel-instructions') },
];

function onGlobalKey(event) {
  if (document.querySelector('.modal-backdrop')) return;
  const mod = event.ctrlKey || event.metaKey;
  const inTree = $('tree').contains(event.target);
  const key = event.key.toLowerCase();
  const global = GLOBAL_KEYS.find((entry) => entry.key === key && entry.mod === mod &&
    (entry.shift === undefined || entry.shift === event.shiftKey) && !event.altKey);
  if (global) { event.preventDefault(); event.stopPropagation(); global.run(); }
  else if (event.key === 'F2' && inTree) { event.preventDefault(); renameEntry(); }
  else if (event.key === 'Delete' && inTree) { event.preventDefault(); deleteEntry(); }
  else if (event.key === 'ArrowUp' && event.altKey && inTree) { event.preventDefault(); $('go-up').click(); }
}

// The search page, when this page opened it, asks through a message to open
// a file at a line.
function onMessage(event) {
  if (event.origin !== location.origin || !event.data || event.data.type !== 'open-file') return;
  openFile(String(event.data.path), Number(event.data.line) || undefined);
  window.focus();
}

async function start() {
  wireButtons();
  makeSideTabs($('side-panel'));
  makeSplitter($('split-left'), { layout: $('layout'), variable: '--folder-width', min: 160, max: 700 });
  makeSplitter($('split-right'), { layout: $('layout'), variable: '--side-width', min: 180, max: 700, invert: true });
  window.addEventListener('message', onMessage);
  window.addEventListener('beforeunload', (event) => {
    if (!editor.hasUnsaved()) return;
    event.preventDefault();
    event.returnValue = '';
  });

  docker.start();
  const [state] = await Promise.all([api.initState(), editor.start()]);
  installFixMerge({ editorArea: editor, entryButton: $('open-fix') });
  launchers.attachToEditor(editor);
  const asked = new URLSearchParams(location.search);
  const file = asked.get('open') || state.open_file;
  const folder = asked.get('open') ? folderOf(asked.get('open')) : state.target_dir;
  await showFolder(folder);
  if (file) await openFile(file, Number(asked.get('line')) || undefined);
  // The shortcuts work once there is something for them to work on.
  window.addEventListener('keydown', onGlobalKey, true);
  // Files change outside the program too: coming back to the window shows
  // their marks as they are now.
  window.addEventListener('focus', (event) => { if (event.target === window) refreshTree(); });
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'visible') refreshTree(); });
  document.body.dataset.ready = 'true';
  performance.mark('workbench-ready');
}

start().catch(async (failure) => {
  notify(failure.message);
  await showMessage(failure.message, '起動に失敗しました');
  throw failure;
});
