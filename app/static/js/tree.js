// The folder tree. The visible entries are one flat list of rows (an expanded
// folder's entries follow it, one level deeper); only the rows in view exist
// in the page, so a folder of tens of thousands of entries lists and scrolls
// without stalling. Keyboard: arrows move and expand, Enter opens, Home/End.
// Mouse: a click opens or closes a folder and shows a file for a look (its
// preview); a double click opens the file to keep.
import { el } from './dom.js';
import { joinPath } from './paths.js';

const ROW_HEIGHT = 22;
const OVERSCAN = 10;

export const MARK_MEANINGS = {
  M: '変更あり（Gitで変更されています）',
  U: '未追跡（Gitの管理外の新しいファイル）',
  A: '追加済み（コミット待ち）',
  D: '削除済み（Gitから削除されています）',
};

export class FolderTree {
  // `load(path)` answers the folder listing; `onOpen(row)` opens a file;
  // `onPreview(row)` shows a file after a single click (by default nothing);
  // `onMenu(row, x, y)` shows the context menu for a row;
  // `onExpandFailure(row, failure)` tells the user why a folder stayed closed.
  constructor(element, { load, onOpen, onPreview, onMenu, onSelect, onExpandFailure }) {
    this.element = element;
    this.load = load;
    this.onOpen = onOpen;
    this.onPreview = onPreview || (() => {});
    this.onMenu = onMenu;
    this.titlesShown = true;
    this.onSelect = onSelect || (() => {});
    this.onExpandFailure = onExpandFailure || (() => {});
    this.rows = [];
    this.active = -1;   // the selected row; -1 until the user picks one
    this.root = null;
    this.sizer = el('div', { class: 'tree-sizer' });
    this.window = el('div', { class: 'tree-window', role: 'presentation' });
    this.sizer.append(this.window);
    element.append(this.sizer);
    element.addEventListener('scroll', () => this.render());
    element.addEventListener('keydown', (event) => this.onKey(event));
    new ResizeObserver(() => this.render()).observe(element);
  }

  // Lists `path` as the tree's top level; answers the listing.
  async show(path) {
    const listing = await this.load(path);
    this.root = listing;
    this.rows = this.rowsOf(listing, 0);
    this.active = -1;
    this.element.scrollTop = 0;
    this.render();
    return listing;
  }

  // Lists the top folder and every expanded folder again, keeping what is
  // expanded and the selected entry where they still exist.
  async refresh() {
    if (!this.root) return null;
    const expanded = new Set(this.rows.filter((row) => row.expanded).map((row) => row.path));
    const selected = this.rows[this.active]?.path;
    const listing = await this.load(this.root.current_path);
    this.root = listing;
    const rows = [];
    const expand = async (items, depth) => {
      for (const row of items) {
        rows.push(row);
        if (row.type === 'folder' && expanded.has(row.path)) {
          try {
            const inner = await this.load(row.path);
            row.expanded = true;
            await expand(this.rowsOf(inner, depth + 1), depth + 1);
          } catch { /* a folder that vanished stays closed */ }
        }
      }
    };
    await expand(this.rowsOf(listing, 0), 0);
    this.rows = rows;
    this.active = rows.findIndex((row) => row.path === selected);
    this.render();
    return listing;
  }

  rowsOf(listing, depth) {
    return listing.items.map((item) => ({
      name: item.name, type: item.type, mark: item.git_status || '',
      path: joinPath(listing.current_path, item.name), depth, expanded: false,
    }));
  }

  async toggle(index) {
    const row = this.rows[index];
    if (!row || row.type !== 'folder') return;
    if (row.expanded) {
      let end = index + 1;
      while (end < this.rows.length && this.rows[end].depth > row.depth) end++;
      this.rows.splice(index + 1, end - index - 1);
      row.expanded = false;
    } else {
      let listing;
      try {
        listing = await this.load(row.path);
      } catch (failure) {
        this.onExpandFailure(row, failure);
        return;
      }
      const at = this.rows.indexOf(row);
      if (at < 0 || row.expanded) return;
      this.rows.splice(at + 1, 0, ...this.rowsOf(listing, row.depth + 1));
      row.expanded = true;
    }
    this.render();
  }

  selected() {
    return this.rows[this.active] || null;
  }

  select(index, { focus = true } = {}) {
    if (!this.rows.length) return;
    this.active = Math.max(0, Math.min(index, this.rows.length - 1));
    const top = this.active * ROW_HEIGHT;
    if (top < this.element.scrollTop) this.element.scrollTop = top;
    else if (top + ROW_HEIGHT > this.element.scrollTop + this.element.clientHeight)
      this.element.scrollTop = top + ROW_HEIGHT - this.element.clientHeight;
    this.render();
    if (focus) this.focusActive();
    this.onSelect(this.selected());
  }

  // The row that takes the keyboard focus: the selected one, else the first.
  focusIndex() {
    return this.active >= 0 ? this.active : 0;
  }

  focusActive() {
    const node = this.window.querySelector(`[data-index="${this.focusIndex()}"]`);
    if (node && document.activeElement !== node) node.focus({ preventScroll: true });
  }

  // Puts the keyboard focus on the selected row, or the first, scrolled into view.
  focus() {
    if (this.rows.length) this.select(this.focusIndex());
  }

  // Selects the row of `path` when it is listed (its folders expanded),
  // without taking the focus; answers whether it was.
  reveal(path) {
    const index = this.rows.findIndex((row) => row.path === path);
    if (index < 0) return false;
    if (index !== this.active) this.select(index, { focus: false });
    return true;
  }

  // Row tooltips would lie over an open context menu, so they go while it is shown.
  showTitles(shown) {
    if (this.titlesShown === shown) return;
    this.titlesShown = shown;
    this.render();
  }

  activate(index) {
    const row = this.rows[index];
    if (!row) return;
    if (row.type === 'folder') this.toggle(index);
    else this.onOpen(row);
  }

  render() {
    this.sizer.style.height = `${this.rows.length * ROW_HEIGHT}px`;
    const height = this.element.clientHeight || 600;
    const first = Math.max(0, Math.floor(this.element.scrollTop / ROW_HEIGHT) - OVERSCAN);
    const last = Math.min(this.rows.length, Math.ceil((this.element.scrollTop + height) / ROW_HEIGHT) + OVERSCAN);
    const hadFocus = this.element.contains(document.activeElement);
    this.window.style.transform = `translateY(${first * ROW_HEIGHT}px)`;
    const nodes = [];
    for (let index = first; index < last; index++) nodes.push(this.rowNode(index));
    this.window.replaceChildren(...nodes);
    if (hadFocus) this.focusActive();
  }

  markActive() {
    for (const node of this.window.children) {
      const on = Number(node.dataset.index) === this.active;
      node.classList.toggle('active', on);
      node.setAttribute('aria-selected', String(on));
      node.tabIndex = on ? 0 : -1;
    }
  }

  rowNode(index) {
    const row = this.rows[index];
    const isFolder = row.type === 'folder';
    const node = el('div', {
      class: `tree-row${index === this.active ? ' active' : ''}`,
      role: 'treeitem',
      'aria-level': row.depth + 1,
      'aria-selected': index === this.active ? 'true' : 'false',
      'aria-expanded': isFolder ? String(row.expanded) : undefined,
      tabindex: index === this.focusIndex() ? '0' : '-1',
      'data-index': index,
      title: this.titlesShown ? row.path : undefined,
    },
    el('span', { class: `tree-icon ${isFolder ? 'folder' : 'file'}`, 'aria-hidden': 'true',
                 text: isFolder ? (row.expanded ? '▾' : '▸') : '·' }),
    el('span', { class: 'tree-name', text: row.name }));
    node.style.paddingLeft = `${4 + row.depth * 14}px`;
    if (row.mark) {
      node.append(' ', el('span', { class: `git-mark mark-${row.mark}`, text: row.mark,
                                    title: this.titlesShown ? `${row.mark}: ${MARK_MEANINGS[row.mark] || ''}` : undefined }));
    }
    node.addEventListener('click', (event) => {
      this.select(index);
      // The second click of a double click: the first one acted already.
      if (event.detail > 1) return;
      if (isFolder) this.toggle(index);
      else this.onPreview(row);
    });
    // Reaching a row with the keyboard selects it, as a click does. The rows
    // are marked in place: a row replaced between the press and the release
    // of the mouse button would get no click.
    node.addEventListener('focus', () => {
      if (this.active === index) return;
      this.active = index;
      this.markActive();
      this.onSelect(this.selected());
    });
    node.addEventListener('dblclick', () => { if (!isFolder) this.activate(index); });
    node.addEventListener('contextmenu', (event) => {
      event.preventDefault();
      this.select(index);
      this.onMenu(row, event.clientX, event.clientY);
    });
    return node;
  }

  onKey(event) {
    const row = this.selected();
    const keys = {
      ArrowDown: () => this.select(this.active + 1),
      ArrowUp: () => this.select(this.active - 1),
      Home: () => this.select(0),
      End: () => this.select(this.rows.length - 1),
      PageDown: () => this.select(this.active + Math.floor(this.element.clientHeight / ROW_HEIGHT)),
      PageUp: () => this.select(this.active - Math.floor(this.element.clientHeight / ROW_HEIGHT)),
      Enter: () => this.activate(this.active),
      ArrowRight: () => {
        if (row?.type !== 'folder') return;
        if (!row.expanded) this.toggle(this.active);
        else this.select(this.active + 1);
      },
      ArrowLeft: () => {
        if (row?.type === 'folder' && row.expanded) { this.toggle(this.active); return; }
        for (let index = this.active - 1; index >= 0; index--) {
          if (this.rows[index].depth < row.depth) { this.select(index); return; }
        }
      },
    };
    if ((event.key === 'F10' && event.shiftKey) || event.key === 'ContextMenu') {
      event.preventDefault();
      const node = this.window.querySelector(`[data-index="${this.focusIndex()}"]`);
      const box = node ? node.getBoundingClientRect() : this.element.getBoundingClientRect();
      this.onMenu(row, box.left + 24, box.bottom);
      return;
    }
    const action = keys[event.key];
    if (!action || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    action();
  }
}
