// A context menu (role="menu") at a point: arrows move, Enter runs, Escape
// or a click elsewhere closes it and gives focus back.
import { el } from './dom.js';

let openMenu = null;

export function closeMenu() {
  if (!openMenu) return;
  const { node, previous, onClose } = openMenu;
  openMenu = null;
  node.remove();
  if (previous && previous.isConnected) previous.focus();
  onClose?.();
}

// `items`: [{ label, run }]; a null item is a separator. `onClose()` runs
// when the menu goes, whichever way.
export function showMenu(items, x, y, label = 'メニュー', { onClose } = {}) {
  closeMenu();
  const previous = document.activeElement;
  const entries = [];
  const node = el('div', { class: 'context-menu', role: 'menu', 'aria-label': label });
  for (const item of items) {
    if (!item) { node.append(el('div', { class: 'separator', role: 'separator' })); continue; }
    const entry = el('div', { class: 'menu-item', role: 'menuitem', tabindex: '-1', text: item.label });
    entry.addEventListener('click', () => { closeMenu(); item.run(); });
    entries.push(entry);
    node.append(entry);
  }
  node.addEventListener('keydown', (event) => {
    const at = entries.indexOf(document.activeElement);
    if (event.key === 'ArrowDown') entries[(at + 1) % entries.length].focus();
    else if (event.key === 'ArrowUp') entries[(at - 1 + entries.length) % entries.length].focus();
    else if (event.key === 'Home') entries[0].focus();
    else if (event.key === 'End') entries[entries.length - 1].focus();
    else if (event.key === 'Enter' || event.key === ' ') document.activeElement.click();
    else if (event.key === 'Escape' || event.key === 'Tab') closeMenu();
    else return;
    event.preventDefault();
  });
  document.body.append(node);
  const box = node.getBoundingClientRect();
  node.style.left = `${Math.max(0, Math.min(x, window.innerWidth - box.width - 4))}px`;
  node.style.top = `${Math.max(0, Math.min(y, window.innerHeight - box.height - 4))}px`;
  openMenu = { node, previous, onClose };
  entries[0]?.focus();
}

document.addEventListener('mousedown', (event) => {
  if (openMenu && !openMenu.node.contains(event.target)) closeMenu();
}, true);
