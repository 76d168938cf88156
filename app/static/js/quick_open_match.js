// Fuzzy matching of file paths for quick open, as editors do it: the typed
// characters must appear in the path in order (letter case aside); a match
// scores higher when its characters run together, start words (after "/",
// ".", "_", "-", a blank or a lower-to-upper change) and lie in the file's
// own name, and when the path is short. Blanks in the query are ignored.

const WORD_STARTS = new Set(['/', '.', '_', '-', ' ']);

function isWordStart(path, index) {
  if (index === 0) return true;
  const before = path[index - 1];
  if (WORD_STARTS.has(before)) return true;
  const here = path[index];
  return before === before.toLowerCase() && here !== here.toLowerCase() && here === here.toUpperCase();
}

// The score of `path` for `query` and the indices of the matched characters,
// or null when the query's characters do not all appear in order. Matching is
// greedy from the end, preferring the file's name, then a forward pass
// tightens runs; cheap enough for 50,000 paths per key press.
export function matchPath(query, path) {
  const wanted = query.replace(/\s+/g, '').toLowerCase();
  if (!wanted) return { score: 0, indices: [] };
  const lower = path.toLowerCase();
  // Right to left: the last characters of the query as far right as they go,
  // so the name part is preferred.
  const indices = new Array(wanted.length);
  let at = lower.length;
  for (let i = wanted.length - 1; i >= 0; --i) {
    at = lower.lastIndexOf(wanted[i], at - 1);
    if (at < 0) return null;
    indices[i] = at;
  }
  // Left to right: pull each character next to its predecessor where the
  // same character stands there, so runs form.
  for (let i = 1; i < wanted.length; ++i) {
    const next = indices[i - 1] + 1;
    if (next < indices[i] && lower[next] === wanted[i]) indices[i] = next;
  }
  const nameStart = path.lastIndexOf('/') + 1;
  let score = 0;
  for (let i = 0; i < indices.length; ++i) {
    const index = indices[i];
    score += 1;
    if (i > 0 && indices[i - 1] === index - 1) score += 5;
    if (isWordStart(path, index)) score += 3;
    if (index >= nameStart) score += 2;
  }
  if (lower.slice(nameStart).startsWith(wanted)) score += 10;
  score -= path.length / 100;
  return { score, indices };
}

// The best `limit` paths for `query`, highest score first (ties: shorter,
// then in the list's order).
export function bestMatches(query, paths, limit = 50) {
  const found = [];
  for (const path of paths) {
    const match = matchPath(query, path);
    if (match) found.push({ path, ...match });
  }
  found.sort((a, b) => b.score - a.score || a.path.length - b.path.length);
  return found.slice(0, limit);
}
