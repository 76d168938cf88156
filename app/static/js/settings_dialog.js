// The settings dialog. The service stores every field exactly as sent, so
// the dialog always sends what all of its fields hold.
import { el, button } from './dom.js';
import { api } from './api.js';
import { openModal, showMessage } from './dialogs.js';

// [settings field, label, note]; the labels are how other views name a switch.
export const SWITCHES = [
  ['allow_run_terminal', 'ターミナルでの実行を許可',
   'オンにすると、スクリプトを新しいターミナルで実行できます（メニューの「実行」）。'],
  ['allow_open_browser', 'ブラウザで開くことを許可',
   'オンにすると、ファイルやアドレスをシステムのWebブラウザで開けます。'],
  ['allow_docker_integration', 'Docker連携を許可',
   'オンにすると、Docker Compose プロジェクトの起動・停止と Docker Desktop の起動ができます。'],
];

let fieldCount = 0;

function labelled(labelText, control, note) {
  control.id = `settings-field-${++fieldCount}`;
  return el('div', { class: 'field' }, el('label', { for: control.id, text: labelText }), control,
    note ? el('p', { class: 'field-note', text: note }) : null);
}

function secretField(labelText, value) {
  const input = el('input', { type: 'password', autocomplete: 'off', spellcheck: 'false' });
  input.value = value || '';
  const toggle = button('表示', () => {
    const hidden = input.type === 'password';
    input.type = hidden ? 'text' : 'password';
    toggle.textContent = hidden ? '隠す' : '表示';
    toggle.setAttribute('aria-pressed', String(hidden));
  }, { 'aria-label': `${labelText}を表示`, 'aria-pressed': 'false', class: 'reveal' });
  const row = labelled(labelText, input);
  row.append(toggle);
  return { row, input };
}

// A model field: the list's entries are offered, free text is accepted.
function modelField(labelText, value, entries) {
  const listId = `settings-models-${++fieldCount}`;
  const input = el('input', { type: 'text', list: listId, autocomplete: 'off', spellcheck: 'false' });
  input.value = value || '';
  const options = Array.isArray(entries) ? entries : [];
  const list = el('datalist', { id: listId },
    ...options.filter((entry) => entry && typeof entry.value === 'string')
      .map((entry) => el('option', { value: entry.value, label: String(entry.label ?? entry.value) })));
  const row = labelled(labelText, input, 'ここにない名前も入力できます。');
  row.append(list);
  return { row, input };
}

export async function openSettings({ notify }) {
  let settings;
  let geminiModels;
  let openaiModels;
  try {
    [settings, geminiModels, openaiModels] = await Promise.all([api.loadSettings(), api.geminiModels(), api.openaiModels()]);
  } catch (failure) {
    await showMessage(failure.message, '設定を読み込めませんでした');
    return;
  }
  const modal = openModal('設定', { className: 'settings-dialog' });
  const provider = el('select', {},
    el('option', { value: 'gemini', text: 'Gemini' }), el('option', { value: 'openai', text: 'OpenAI' }));
  provider.value = settings.ai_provider === 'openai' ? 'openai' : 'gemini';
  const geminiKey = secretField('Gemini APIキー', settings.api_key);
  const geminiModel = modelField('Geminiモデル', settings.gemini_model, geminiModels);
  const openaiKey = secretField('OpenAI APIキー', settings.openai_api_key);
  const openaiModel = modelField('OpenAIモデル', settings.openai_model, openaiModels);
  const switches = SWITCHES.map(([name, labelText, sentence]) => {
    const box = el('input', { type: 'checkbox', role: 'switch' });
    box.checked = Boolean(settings[name]);
    box.id = `settings-switch-${++fieldCount}`;
    const noteId = `${box.id}-note`;
    box.setAttribute('aria-describedby', noteId);
    return { name, box, row: el('div', { class: 'switch' }, box, el('label', { for: box.id, text: labelText }),
      el('p', { class: 'field-note', id: noteId, text: sentence })) };
  });
  modal.body.append(labelled('プロバイダ', provider), geminiKey.row, geminiModel.row, openaiKey.row, openaiModel.row,
    el('fieldset', {}, el('legend', { text: '許可' }), ...switches.map((item) => item.row)));

  const save = async () => {
    const payload = {
      ai_provider: provider.value,
      api_key: geminiKey.input.value,
      gemini_model: geminiModel.input.value,
      openai_api_key: openaiKey.input.value,
      openai_model: openaiModel.input.value,
    };
    for (const item of switches) payload[item.name] = item.box.checked;
    try {
      await api.saveSettings(payload);
    } catch (failure) {
      await showMessage(failure.message, '設定を保存できませんでした');
      return;
    }
    modal.close();
    notify('設定を保存しました。');
    // Views that depend on a switch read the settings again.
    document.dispatchEvent(new Event('settings-saved'));
  };
  modal.actions.append(button('設定を保存', save, { class: 'primary' }), button('キャンセル', () => modal.close()));
  modal.dialog.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') { event.preventDefault(); modal.close(); }
    else if (event.key === 'Enter' && !event.isComposing && event.target.tagName === 'INPUT' && event.target.type !== 'checkbox') {
      event.preventDefault();
      save();
    }
  });
  provider.focus();
}
