// Loads the editor from lib/vs through its own module loader (a classic
// script the page includes before its modules).
let loading = null;

export function loadMonaco() {
  if (!loading) {
    loading = new Promise((resolve, reject) => {
      const amd = window.require;
      if (!amd || !amd.config) { reject(new Error('lib/vs/loader.js is missing')); return; }
      // An absolute address: the editor's language workers start from a blob
      // and resolve the scripts they import against this base, which a path
      // alone cannot give them.
      // The editor's own menus and messages in Japanese, like the pages.
      amd.config({ paths: { vs: `${location.origin}/static/lib/vs` }, 'vs/nls': { availableLanguages: { '*': 'ja' } } });
      amd(['vs/editor/editor.main'], () => resolve(window.monaco), reject);
    });
  }
  return loading;
}

// The editor's language for a file name: by its extension, or by its whole
// name for files like Makefile or Dockerfile.
export function languageFor(monaco, fileName) {
  const lower = fileName.toLowerCase();
  for (const language of monaco.languages.getLanguages()) {
    if ((language.filenames || []).some((name) => name.toLowerCase() === lower)) return language.id;
  }
  let best = null;
  let bestLength = 0;
  for (const language of monaco.languages.getLanguages()) {
    for (const extension of language.extensions || []) {
      const suffix = extension.toLowerCase();
      if (lower.endsWith(suffix) && suffix.length > bestLength) { best = language.id; bestLength = suffix.length; }
    }
  }
  return best || 'plaintext';
}
