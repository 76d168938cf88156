// The search page. A click on a result opens the file at that line in the
// main page: by a message to the main page when it opened this one, else by
// going to "/?open=FILE&line=N", which the main page reads at start.
import { el } from './dom.js';
import { api } from './api.js';

const RESULT_LIMIT = 500;
const $ = (id) => document.getElementById(id);

// The line's text with every occurrence of the keyword in a <mark>, built
// from text nodes only.
export function highlighted(text, keyword, matchCase) {
  const parts = [];
  const haystack = matchCase ? text : text.toLowerCase();
  const needle = matchCase ? keyword : keyword.toLowerCase();
  // Lower-casing can change a text's length; then positions no longer match
  // and the line is shown without marks.
  if (!needle || haystack.length !== text.length) return [text];
  let from = 0;
  for (let at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length)) {
    if (at > from) parts.push(text.slice(from, at));
    parts.push(el('mark', { text: text.slice(at, at + needle.length) }));
    from = at + needle.length;
  }
  if (from < text.length) parts.push(text.slice(from));
  return parts;
}

function openResult(result) {
  const main = window.opener;
  if (main && !main.closed) {
    try {
      main.postMessage({ type: 'open-file', path: result.full_path, line: result.line }, location.origin);
      main.focus();
      return;
    } catch { /* the opener is gone or elsewhere: go to the main page instead */ }
  }
  location.href = `/?${new URLSearchParams({ open: result.full_path, line: String(result.line) })}`;
}

function render(answer, keyword, matchCase) {
  const groups = new Map();
  for (const result of answer.results) {
    if (!groups.has(result.file)) groups.set(result.file, []);
    groups.get(result.file).push(result);
  }
  const summary = answer.results.length
    ? `${groups.size} ファイルで ${answer.results.length} 件見つかりました。`
    : '見つかりませんでした。';
  $('summary').replaceChildren(summary, answer.limit_reached || answer.results.length >= RESULT_LIMIT
    ? el('span', { class: 'limit-notice', text: ` 結果が${RESULT_LIMIT}件に達したため、検索をそこで打ち切りました。キーワードを絞り込んでください。` })
    : '');
  const sections = [];
  for (const [file, results] of groups) {
    const headingId = `result-file-${sections.length}`;
    sections.push(el('section', { 'aria-labelledby': headingId },
      el('h2', { class: 'result-file', id: headingId, text: `${file}（${results.length}件）` }),
      el('ul', { class: 'result-lines' }, ...results.map((result) => el('li', {},
        el('button', { type: 'button', class: 'result-line', title: `${result.full_path}:${result.line}`,
                       onclick: () => openResult(result) },
          el('span', { class: 'line-number', text: String(result.line) }),
          el('span', { class: 'line-text' }, ...highlighted(result.text, keyword, matchCase))))))));
  }
  $('results').replaceChildren(...sections);
}

async function search(event) {
  event.preventDefault();
  const folder = $('folder').value;
  const keyword = $('keyword').value;
  const matchCase = $('match-case').checked;
  $('summary').textContent = '検索中…';
  $('results').replaceChildren();
  try {
    render(await api.grep(folder, keyword, !matchCase), keyword, matchCase);
  } catch (failure) {
    $('summary').replaceChildren(el('span', { class: 'limit-notice', role: 'alert', text: failure.message }));
  }
}

const asked = new URLSearchParams(location.search);
$('folder').value = asked.get('dir') || '';
$('search-form').addEventListener('submit', search);
$('keyword').focus();
document.body.dataset.ready = 'true';
