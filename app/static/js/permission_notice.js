// A request refused because a switch in the settings is off: the user is
// told which switch allows it, by the label the settings dialog shows, with a
// button that opens the settings.
import { el, button } from './dom.js';
import { openModal, showMessage } from './dialogs.js';
import { openSettings, SWITCHES } from './settings_dialog.js';
import { addedReason } from './api.js';

// The label of the settings field `name` (such as 'allow_docker_integration').
export function switchLabel(name) {
  return SWITCHES.find(([field]) => field === name)?.[1] || name;
}

// The settings field whose switch refused `failure`, or null. The service's
// 403 names the switch's key (ALLOW_...); another 403, such as a missing
// access token, names none.
export function refusingSwitch(failure) {
  if (failure?.status !== 403) return null;
  const found = SWITCHES.find(([field]) => String(failure.message).includes(field.toUpperCase()));
  return found ? found[0] : null;
}

export function showSwitchRefusal(field, { notify }) {
  return new Promise((resolve) => {
    const modal = openModal('設定で許可されていません');
    modal.body.append(
      el('p', { class: 'dialog-message', text: `この操作は、設定の「${switchLabel(field)}」がオフのため実行できませんでした。` }),
      el('p', { class: 'dialog-message', text: '「設定を開く」でオンにしてから、もう一度お試しください。' }));
    const finish = () => { modal.close(); resolve(); };
    const open = button('設定を開く', () => { finish(); openSettings({ notify }); }, { class: 'primary' });
    modal.actions.append(open, button('閉じる', finish));
    modal.dialog.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') { event.preventDefault(); finish(); }
    });
    open.focus();
  });
}

// Shows why a request failed: the switch to turn on, or the service's
// message with the failure's own words that the answer adds.
export function reportFailure(failure, title, { notify }) {
  const field = refusingSwitch(failure);
  if (field) return showSwitchRefusal(field, { notify });
  const reason = addedReason(failure);
  return showMessage(failure.message, title, { note: reason ? `理由: ${reason}` : '' });
}
