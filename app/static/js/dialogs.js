// In-page questions instead of the browser's prompt and confirm boxes: each
// is a modal role="dialog" with its field (or its OK button) focused, Enter
// confirming, Escape cancelling, and Tab kept inside the dialog.
import { el, button } from './dom.js';

let dialogCount = 0;

const FOCUSABLE = 'button, input, select, textarea, [tabindex]:not([tabindex="-1"])';

// Opens an empty modal dialog; the caller fills `body` and `actions`.
export function openModal(title, { className = '' } = {}) {
  const titleId = `dialog-title-${++dialogCount}`;
  const heading = el('h2', { id: titleId, text: title });
  const body = el('div', { class: 'dialog-body' });
  const actions = el('div', { class: 'dialog-actions' });
  const dialog = el('div', { class: `dialog ${className}`, role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': titleId },
    heading, body, actions);
  const backdrop = el('div', { class: 'modal-backdrop' }, dialog);
  const previous = document.activeElement;

  dialog.addEventListener('keydown', (event) => {
    if (event.key !== 'Tab') return;
    const items = [...dialog.querySelectorAll(FOCUSABLE)].filter((item) => !item.disabled && item.offsetParent);
    if (!items.length) return;
    const first = items[0];
    const last = items[items.length - 1];
    if (event.shiftKey && document.activeElement === first) { last.focus(); event.preventDefault(); }
    else if (!event.shiftKey && document.activeElement === last) { first.focus(); event.preventDefault(); }
  });
  document.body.append(backdrop);
  return {
    dialog, body, actions,
    close() {
      backdrop.remove();
      if (previous && previous.isConnected && typeof previous.focus === 'function') previous.focus();
    },
  };
}

// One question with OK and キャンセル. `field` adds a text field whose value
// is the answer; without it the answer is true or false. `items` (texts)
// are listed under the message, `note` after them.
function ask({ title, message, items, note, field, okOnly = false }) {
  return new Promise((resolve) => {
    const modal = openModal(title);
    let input = null;
    if (message) modal.body.append(el('p', { class: 'dialog-message', text: message }));
    if (items?.length) modal.body.append(el('ul', { class: 'dialog-list' }, ...items.map((item) => el('li', { text: item }))));
    if (note) modal.body.append(el('pre', { class: 'dialog-note', text: note }));
    if (field) {
      const inputId = `dialog-field-${dialogCount}`;
      input = el('input', { id: inputId, type: 'text', autocomplete: 'off', spellcheck: 'false' });
      input.value = field.value || '';
      modal.body.append(el('label', { for: inputId, text: field.label }), input);
    }
    const finish = (answer) => { modal.close(); resolve(answer); };
    const ok = button('OK', () => finish(input ? input.value : true), { class: 'primary' });
    modal.actions.append(ok);
    if (!okOnly) modal.actions.append(button('キャンセル', () => finish(input ? null : false)));
    modal.dialog.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') { event.preventDefault(); finish(input ? null : okOnly); }
      // A button takes Enter itself; an IME composition keeps it.
      else if (event.key === 'Enter' && !event.isComposing && event.target.tagName !== 'BUTTON') {
        event.preventDefault();
        ok.click();
      }
    });
    if (input) {
      input.focus();
      const stem = field.selectStem ? input.value.lastIndexOf('.') : -1;
      input.setSelectionRange(0, stem > 0 ? stem : input.value.length);
    } else {
      ok.focus();
    }
  });
}

export const askText = (title, label, value = '', { selectStem = false, message, items } = {}) =>
  ask({ title, message, items, field: { label, value, selectStem } });

export const confirmAction = (message, title = '確認') => ask({ title, message });

export const showMessage = (message, title = 'お知らせ', { items, note } = {}) =>
  ask({ title, message, items, note, okOnly: true });

// One question with a button for each of `choices` ({ label, value,
// primary }); answers the chosen value, or null for Escape.
export function chooseAction(message, title, choices) {
  return new Promise((resolve) => {
    const modal = openModal(title);
    modal.body.append(el('p', { class: 'dialog-message', text: message }));
    const finish = (answer) => { modal.close(); resolve(answer); };
    const buttons = choices.map((choice) =>
      button(choice.label, () => finish(choice.value), choice.primary ? { class: 'primary' } : {}));
    modal.actions.append(...buttons);
    modal.dialog.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') { event.preventDefault(); finish(null); }
    });
    (buttons.find((item) => item.classList.contains('primary')) || buttons[0]).focus();
  });
}
