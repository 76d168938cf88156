// Quick open (Ctrl+P): a field that finds a file of the shown folder by a
// fuzzy match of its path, as editors do. The folder's file list comes from
// the service (git's files in a repository, the walk elsewhere) and is kept
// per folder: a second open shows the kept list at once and takes the fresh
// one when it arrives.
import { api } from './api.js';
import { openModal } from './dialogs.js';
import { el } from './dom.js';
import { joinPath } from './paths.js';
import { bestMatches } from './quick_open_match.js';

const SHOWN = 50;

// A text with its matched characters (`indices` into it) marked.
function marked(path, indices) {
  const marked = new Set(indices);
  const parts = [];
  let run = '';
  let runMarked = false;
  const flush = () => { if (run) parts.push(runMarked ? el('mark', { text: run }) : document.createTextNode(run)); run = ''; };
  for (let i = 0; i < path.length; ++i) {
    if (marked.has(i) !== runMarked) { flush(); runMarked = marked.has(i); }
    run += path[i];
  }
  flush();
  return parts;
}

export function makeQuickOpen({ currentFolder, openFile }) {
  const kept = new Map();  // folder -> the service's answer

  return function open() {
    const folder = currentFolder();
    if (!folder || document.querySelector('.modal-backdrop')) return;
    const modal = openModal('ファイルを開く', { className: 'quick-open' });
    const input = el('input', {
      type: 'text', class: 'quick-open-field', autocomplete: 'off', spellcheck: 'false', role: 'combobox',
      'aria-label': 'ファイル名 (あいまい一致)', 'aria-controls': 'quick-open-list', 'aria-expanded': 'true',
      placeholder: 'ファイル名の一部を入力 (例: mainjs)',
    });
    const list = el('ul', { id: 'quick-open-list', class: 'quick-open-list', role: 'listbox' });
    const note = el('p', { class: 'quick-open-note', role: 'status' });
    modal.body.append(input, list, note);
    let listing = kept.get(folder) || null;
    let matches = [];
    let selected = 0;

    const render = () => {
      matches = listing ? bestMatches(input.value, listing.files, SHOWN) : [];
      selected = Math.min(selected, Math.max(matches.length - 1, 0));
      list.replaceChildren(...matches.map((match, index) => {
        // The file's name first, its folder after it, so a deep path never
        // hides the name.
        const nameStart = match.path.lastIndexOf('/') + 1;
        const nameIndices = match.indices.filter((at) => at >= nameStart).map((at) => at - nameStart);
        const folderIndices = match.indices.filter((at) => at < nameStart);
        const item = el('li', { role: 'option', 'aria-selected': String(index === selected), title: match.path },
          el('span', { class: 'quick-open-name' }, ...marked(match.path.slice(nameStart), nameIndices)),
          el('span', { class: 'quick-open-folder' }, ...marked(match.path.slice(0, Math.max(nameStart - 1, 0)), folderIndices)));
        item.addEventListener('mousedown', (event) => { event.preventDefault(); choose(index); });
        return item;
      }));
      list.children[selected]?.scrollIntoView({ block: 'nearest' });
      if (!listing) note.textContent = 'ファイル一覧を読み込んでいます…';
      else note.textContent = `${listing.files.length} 件中 ${matches.length} 件を表示` +
        (listing.limit_reached ? ' (一覧は上限で打ち切られています)' : '');
    };
    const choose = (index) => {
      const match = matches[index];
      if (!match || !listing) return;
      modal.close();
      openFile(joinPath(listing.root, match.path));
    };

    input.addEventListener('input', () => { selected = 0; render(); });
    modal.dialog.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') { event.preventDefault(); modal.close(); }
      else if (event.key === 'Enter') { event.preventDefault(); choose(selected); }
      else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        if (!matches.length) return;
        selected = (selected + (event.key === 'ArrowDown' ? 1 : matches.length - 1)) % matches.length;
        render();
      }
    });
    render();
    input.focus();
    api.projectFiles(folder).then((answer) => {
      kept.set(folder, answer);
      if (!list.isConnected) return;
      listing = answer;
      render();
    }, (failure) => { if (list.isConnected && !listing) note.textContent = failure.message; });
  };
}
