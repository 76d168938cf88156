// The side panel as a strip of tabs, one section shown at a time. Every
// `section.panel-section` with a `data-title` that is not `hidden` gets a
// tab; sections that appear, vanish or change their title later are picked
// up by an observer, so a view only has to fill its section, give it a title
// and unhide it. The chosen tab is remembered across page loads.
import { el } from './dom.js';

const STORAGE_KEY = 'orindel.sidePanel.tab';
const SECTIONS = 'section.panel-section';

let strip = null;

function rememberedId() {
  try { return localStorage.getItem(STORAGE_KEY); } catch { return null; }
}

function remember(id) {
  try { localStorage.setItem(STORAGE_KEY, id); } catch { /* private mode: the choice lasts this page only */ }
}

class SideTabs {
  constructor(panel) {
    this.panel = panel;
    this.list = el('div', { class: 'side-tabs', role: 'tablist', 'aria-label': 'サイドパネルの表示' });
    this.list.addEventListener('keydown', (event) => this.onKey(event));
    panel.prepend(this.list);
    this.current = null;          // id of the section shown
    this.preferred = rememberedId();
    this.userChose = false;       // once the user picks a tab, a late section never takes over
    // Sections come and go as children of the panel; each is watched for its
    // title and `hidden` only, so what happens inside a section costs nothing.
    this.observer = new MutationObserver(() => this.refresh());
    this.observer.observe(panel, { childList: true });
    this.refresh();
  }

  sections() {
    return [...this.panel.querySelectorAll(`:scope > ${SECTIONS}`)]
      .filter((section) => section.dataset.title && !section.hidden);
  }

  refresh() {
    for (const section of this.panel.querySelectorAll(`:scope > ${SECTIONS}`)) {
      this.observer.observe(section, { attributes: true, attributeFilter: ['hidden', 'data-title'] });
    }
    const sections = this.sections();
    for (const section of sections) if (!section.id) section.id = `side-section-${Math.random().toString(36).slice(2)}`;
    const tabs = sections.map((section) => {
      const tab = el('button', {
        type: 'button', role: 'tab', id: `${section.id}-tab`, class: 'side-tab',
        'aria-controls': section.id, text: section.dataset.title,
      });
      tab.addEventListener('click', () => { this.userChose = true; this.show(section.id, { store: true }); });
      return tab;
    });
    const focused = this.list.contains(document.activeElement) ? document.activeElement.getAttribute('aria-controls') : null;
    this.list.replaceChildren(...tabs);
    if (this.list.hidden !== (tabs.length === 0)) this.list.hidden = tabs.length === 0;
    const ids = sections.map((section) => section.id);
    let choice = this.current;
    if (!this.userChose && this.preferred && ids.includes(this.preferred)) choice = this.preferred;
    if (!ids.includes(choice)) choice = ids[0] || null;
    this.show(choice);
    if (focused) document.getElementById(`${focused}-tab`)?.focus();
  }

  show(id, { store = false } = {}) {
    this.current = id;
    if (store && id) { remember(id); this.preferred = id; }
    for (const section of this.panel.querySelectorAll(`:scope > ${SECTIONS}`)) {
      const tab = document.getElementById(`${section.id}-tab`);
      const shown = section.id === id;
      section.classList.toggle('tab-inactive', Boolean(tab) && !shown);
      if (tab) {
        section.setAttribute('role', 'tabpanel');
        section.setAttribute('aria-labelledby', tab.id);
        tab.setAttribute('aria-selected', String(shown));
        tab.tabIndex = shown ? 0 : -1;
      } else {
        section.classList.remove('tab-inactive');
        if (section.getAttribute('role') === 'tabpanel') {
          section.removeAttribute('role');
          section.removeAttribute('aria-labelledby');
        }
      }
    }
  }

  // Arrow keys, Home and End move to a tab and show it at once.
  onKey(event) {
    const tabs = [...this.list.querySelectorAll('[role="tab"]')];
    const index = tabs.indexOf(document.activeElement);
    if (index < 0) return;
    const moves = { ArrowRight: index + 1, ArrowLeft: index - 1, Home: 0, End: tabs.length - 1 };
    if (!(event.key in moves)) return;
    event.preventDefault();
    const next = tabs[(moves[event.key] + tabs.length) % tabs.length];
    next.focus();
    next.click();
  }
}

// Turns `panel` into the tab strip (once).
export function makeSideTabs(panel) {
  if (!strip) strip = new SideTabs(panel);
  return strip;
}

// Builds the tabs again at once, for a caller that changed a section and
// needs its tab before the observer runs.
export function refreshTabs() {
  strip?.refresh();
}

// Shows the section `id` as if its tab had been picked.
export function showTab(id) {
  strip?.show(id);
}
