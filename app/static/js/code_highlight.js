// Colours a finished code block of an answer in its language with the
// editor's own tokenizer (Monaco's colorize), once the editor is loaded. The
// coloured HTML is not put into the page as HTML: only its text and the
// classes of its spans are copied over, so nothing of the answer can become
// markup, and the block keeps its text exactly.

// Monaco's language for a fence's name ("js", "Python", "c++") or a file's
// extension (".py"); empty when it has none.
export function languageFor(languages, name) {
  const wanted = String(name || '').trim().toLowerCase();
  if (!wanted) return '';
  for (const language of languages) {
    if (language.id === wanted) return language.id;
    if ((language.aliases || []).some((alias) => alias.toLowerCase() === wanted)) return language.id;
    if ((language.extensions || []).some((extension) => extension.toLowerCase() === `.${wanted}` || extension.toLowerCase() === wanted))
      return language.id;
  }
  return '';
}

// ".py" of "/p/src/a.py"; empty without one.
export function fileExtension(path) {
  const name = String(path).slice(String(path).lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot) : '';
}

// The spans of Monaco's coloured HTML, rebuilt from text and class names.
function rebuilt(html) {
  const source = new DOMParser().parseFromString(`<div>${html}</div>`, 'text/html').body.firstChild;
  const target = document.createDocumentFragment();
  const copy = (from, to) => {
    for (const node of from.childNodes) {
      // Monaco writes blanks as no-break spaces.
      if (node.nodeType === Node.TEXT_NODE) to.append(node.textContent.replace(/\u00a0/g, ' '));
      else if (node.tagName === 'BR') to.append('\n');
      else if (node.tagName === 'SPAN') {
        const span = document.createElement('span');
        const kept = [...node.classList].filter((name) => /^mtk\d+$|^mtk[ibus]$/.test(name));
        if (kept.length) span.className = kept.join(' ');
        copy(node, span);
        to.append(span);
      } else {
        copy(node, to);
      }
    }
  };
  copy(source, target);
  return target;
}

// `fallback`: the language name to use when the fence names none (the
// extension of the file the answer is about).
export async function highlightCode(code, fallback = '') {
  const monaco = window.monaco;
  if (!monaco?.editor?.colorize) return;
  const fence = [...code.classList].find((name) => name.startsWith('language-'))?.slice('language-'.length);
  const language = languageFor(monaco.languages.getLanguages(), fence || fallback);
  if (!language) return;
  const text = code.textContent;
  let html;
  try {
    html = await monaco.editor.colorize(text.replace(/\n$/, ''), language, { tabSize: 4 });
  } catch {
    return;
  }
  const coloured = rebuilt(html);
  const colouredText = [...coloured.childNodes].map((node) => node.textContent).join('');
  // Only a colouring that keeps the text exactly replaces it.
  if (code.textContent !== text || colouredText.replace(/\n$/, '') !== text.replace(/\n$/, '')) return;
  code.replaceChildren(coloured);
  if (text.endsWith('\n') && !colouredText.endsWith('\n')) code.append('\n');
  code.classList.add('highlighted');
}
