// Line work behind the AI fix dialog, kept free of the page so it can be
// tested on its own: which of the AI's lines the merged text left out and
// where each belongs, which of the original's code lines it removes and
// whether that is enough to ask before applying, how to put a line back,
// whether a rewrite looks cut off, the final line break the merge drops,
// and the smallest edit that turns one text into another.
//
// Lines are split at the same breaks as the service's merge (LF, CR LF, CR,
// VT, FF, FS, GS, RS, NEL, LS, PS) and compared in the merge's normalised
// form (trimmed, inner white space runs as one space), so a line the merge
// took from the original in place of the AI's re-indented copy still counts
// as kept.
import { definitionKey, definitionEnd } from './fix_definitions.js';

const BREAK = /\r\n|[\n\v\f\r\x1c\x1d\x1e\x85\u2028\u2029]/g;
const ENDS_WITH_BREAK = /(?:\r\n|[\n\v\f\r\x1c\x1d\x1e\x85\u2028\u2029])$/;
const SPACE = '\\t-\\r\\x1c-\\x20\\x85\\xa0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';
const EDGE_SPACE = new RegExp(`^[${SPACE}]+|[${SPACE}]+$`, 'g');
const INNER_SPACE = new RegExp(`[${SPACE}]+`, 'g');

// The strings whose presence makes the merge keep the original's stretch.
export const OMISSION_MARKERS = ['中略', '...', 'omitted', '省略'];
// A rewrite shorter than this share of the original's lines may be cut off.
export const CUT_OFF_SHARE = 0.7;

const COMMENT_START = /^(\/\/|\/\*|\*|#|<!--|--|;|'|rem\b|::)/i;

// The lines of a text; a final line break does not start another line.
export function splitLines(text) {
  if (text === '') return [];
  const lines = text.split(BREAK);
  if (ENDS_WITH_BREAK.test(text)) lines.pop();
  return lines;
}

export function normalizeLine(line) {
  return line.replace(EDGE_SPACE, '').replace(INNER_SPACE, ' ');
}

export function omissionMarkerIn(line) {
  return OMISSION_MARKERS.find((marker) => line.includes(marker)) || null;
}

// A line that only says something was left out ("// ... existing code ...",
// "中略"), as opposed to code that happens to hold "..." (a spread, a range).
export function isOmissionNote(line) {
  if (!omissionMarkerIn(line)) return false;
  const trimmed = normalizeLine(line);
  if (COMMENT_START.test(trimmed)) return true;
  let rest = trimmed;
  for (const marker of OMISSION_MARKERS) rest = rest.split(marker).join('');
  return !/[\p{L}\p{N}_$]/u.test(rest);
}

// Index pairs [i, j] (ascending) of a longest common subsequence of the two
// line lists, compared in normalised form. Myers' O(ND) method in linear
// space: find the middle snake of the shortest edit path, then solve the two
// halves around it; equal heads and tails are taken first.
export function matchLines(aLines, bLines) {
  const ids = new Map();
  const idOf = (line) => {
    const key = normalizeLine(line);
    let id = ids.get(key);
    if (id === undefined) { id = ids.size; ids.set(key, id); }
    return id;
  };
  const a = Int32Array.from(aLines, idOf);
  const b = Int32Array.from(bLines, idOf);
  const forward = new Int32Array(a.length + b.length + 4);
  const backward = new Int32Array(a.length + b.length + 4);
  const pairs = [];

  // The middle snake of a[aLo, aHi) against b[bLo, bHi), both non-empty, as
  // [xStart, yStart, xEnd, yEnd] in whole-list positions.
  function middleSnake(aLo, aHi, bLo, bHi) {
    const n = aHi - aLo;
    const m = bHi - bLo;
    const delta = n - m;
    const odd = (delta & 1) === 1;
    const max = Math.ceil((n + m) / 2);
    const off = max + 1;
    forward[off + 1] = 0;
    backward[off + 1] = 0;
    for (let d = 0; d <= max; d++) {
      for (let k = -d; k <= d; k += 2) {
        let x = k === -d || (k !== d && forward[off + k - 1] < forward[off + k + 1]) ? forward[off + k + 1] : forward[off + k - 1] + 1;
        let y = x - k;
        const x0 = x;
        const y0 = y;
        while (x < n && y < m && a[aLo + x] === b[bLo + y]) { x++; y++; }
        forward[off + k] = x;
        if (odd && delta - k >= -(d - 1) && delta - k <= d - 1 && x + backward[off + delta - k] >= n)
          return [aLo + x0, bLo + y0, aLo + x, bLo + y];
      }
      for (let k = -d; k <= d; k += 2) {
        let x = k === -d || (k !== d && backward[off + k - 1] < backward[off + k + 1]) ? backward[off + k + 1] : backward[off + k - 1] + 1;
        let y = x - k;
        const x0 = x;
        const y0 = y;
        while (x < n && y < m && a[aHi - 1 - x] === b[bHi - 1 - y]) { x++; y++; }
        backward[off + k] = x;
        if (!odd && delta - k >= -d && delta - k <= d && x + forward[off + delta - k] >= n)
          return [aHi - x, bHi - y, aHi - x0, bHi - y0];
      }
    }
    throw new Error('no middle snake');   // unreachable: the two searches always meet
  }

  function solve(aLo, aHi, bLo, bHi) {
    while (aLo < aHi && bLo < bHi && a[aLo] === b[bLo]) pairs.push([aLo++, bLo++]);
    let tail = 0;
    while (aLo < aHi - tail && bLo < bHi - tail && a[aHi - 1 - tail] === b[bHi - 1 - tail]) tail++;
    const aEnd = aHi - tail;
    const bEnd = bHi - tail;
    if (aLo < aEnd && bLo < bEnd) {
      const [xStart, yStart, xEnd, yEnd] = middleSnake(aLo, aEnd, bLo, bEnd);
      solve(aLo, xStart, bLo, yStart);
      for (let x = xStart; x < xEnd; x++) pairs.push([x, yStart + x - xStart]);
      solve(xEnd, aEnd, yEnd, bEnd);
    }
    for (let t = 0; t < tail; t++) pairs.push([aEnd + t, bEnd + t]);
  }

  solve(0, a.length, 0, b.length);
  return pairs;
}

// The AI's lines that the merged text does not hold, in the AI's order. Each
// carries `aiLine` (1-based), `text`, `marker` (the omission marker it holds,
// or null), `note` (it only announces an omission) and `at`: the 0-based line
// of the merged text before which it belongs. The place follows the AI's
// omission notes: a line the AI wrote after a note ("// ... existing code
// ..." then the fix) goes after the stretch the note stands for, that is just
// before the next line both texts share; any other line goes just after the
// last shared line before it.
export function leftOutLines(aiText, mergedText) {
  const ai = splitLines(aiText);
  const merged = splitLines(mergedText);
  const mergedLineOf = new Int32Array(ai.length).fill(-1);
  for (const [i, j] of matchLines(ai, merged)) mergedLineOf[i] = j;
  // The merged line of the next shared AI line after each AI line.
  const nextShared = new Int32Array(ai.length);
  for (let i = ai.length - 1, next = merged.length; i >= 0; i--) {
    nextShared[i] = next;
    if (mergedLineOf[i] >= 0) next = mergedLineOf[i];
  }
  const result = [];
  let previous = -1;       // the merged line of the last shared AI line
  let afterNote = false;   // an omission note stands between that line and here
  ai.forEach((text, i) => {
    const note = isOmissionNote(text);
    if (mergedLineOf[i] >= 0) {
      previous = mergedLineOf[i];
      afterNote = note;
      return;
    }
    result.push({ aiLine: i + 1, text, marker: omissionMarkerIn(text), note, at: afterNote ? nextShared[i] : previous + 1 });
    if (note) afterNote = true;
  });
  return result;
}

// The comment prefixes the service's merge uses for a file, by extension;
// the merge keeps such lines and blank ones in "safe" and "auto".
const COMMENT_PREFIXES = new Map([
  ['.py', ['#', "'''", '"""']],
  ['.php', ['//', '/*', '*', '#', '<!--']],
  ['.jsp', ['<%--', '<!--', '//', '/*', '*']],
  ...['.html', '.htm', '.vue', '.xml', '.erb'].map((ext) => [ext, ['<!--', '//', '/*', '*']]),
  ['.bat', ['rem', '::']],
  ['.cmd', ['rem', '::']],
  ...['.sh', '.yaml', '.yml'].map((ext) => [ext, ['#']]),
  ['.css', ['/*', '*']],
]);
const OTHER_COMMENT_PREFIXES = ['//', '/*', '*', '#'];

// The extension as the merge takes it: from the last dot of the last path
// component, when something other than dots stands before that dot.
export function extensionOf(filepath) {
  const name = String(filepath || '').split(/[/\\]/).pop();
  const dot = name.lastIndexOf('.');
  if (dot <= 0 || !/[^.]/.test(name.slice(0, dot))) return '';
  return name.slice(dot).toLowerCase();
}

// A test for the lines the merge counts as comments or blank in this file.
export function commentOrEmptyTest(filepath) {
  const prefixes = COMMENT_PREFIXES.get(extensionOf(filepath)) || OTHER_COMMENT_PREFIXES;
  return (line) => {
    const trimmed = line.replace(EDGE_SPACE, '');
    if (!trimmed) return true;
    const lower = trimmed.toLowerCase();
    return prefixes.some((prefix) => (prefix === 'rem' ? lower : trimmed).startsWith(prefix));
  };
}

// The original's code lines (not comments, not blank) that the merged text
// no longer holds, in the original's order. Each carries `line` (1-based in
// the original), `text`, `replaced` (the merged text has other lines in its
// place rather than nothing) and `at`: the 0-based line of the merged text
// before which it stood, just after the last line both texts share before it.
export function removedCodeLines(originalText, mergedText, isCommentOrEmpty) {
  const original = splitLines(originalText);
  const merged = splitLines(mergedText);
  const removed = [];
  let i = 0;
  let j = 0;
  for (const [mi, mj] of [...matchLines(original, merged), [original.length, merged.length]]) {
    for (let k = i; k < mi; k++) {
      if (!isCommentOrEmpty(original[k])) removed.push({ line: k + 1, text: original[k], replaced: mj > j, at: j });
    }
    i = mi + 1;
    j = mj + 1;
  }
  return removed;
}

// A merge that removes more than this share of the file's code lines, and
// at least REMOVAL_LEAST of them, or a whole definition, is applied only
// after one more question.
export const REMOVAL_SHARE = 0.1;
export const REMOVAL_LEAST = 3;

// What applying a merge takes away from the file: the number of removed
// code lines against the file's code lines, the names of the definitions
// that go whole (head and body removed, and no definition of that name left
// in the merged text), and whether that is enough to ask once more.
export function removalSummary(originalText, mergedText, removed, isCommentOrEmpty) {
  const lines = splitLines(originalText);
  const codeLines = lines.filter((line) => !isCommentOrEmpty(line)).length;
  const gone = new Set(removed.map((entry) => entry.line - 1));
  const stillDefined = new Set(splitLines(mergedText).map(definitionKey).filter(Boolean));
  const definitions = [];
  for (let head = 0; head < lines.length; head++) {
    const key = gone.has(head) ? definitionKey(lines[head]) : null;
    if (!key || stillDefined.has(key)) continue;
    const end = definitionEnd(lines, head);
    let whole = true;
    for (let k = head + 1; k < end && whole; k++) whole = gone.has(k) || isCommentOrEmpty(lines[k]);
    if (!whole) continue;
    definitions.push(key.slice(key.indexOf(' ') + 1));
    head = end - 1;   // the definitions inside it go with it
  }
  const share = removed.length >= REMOVAL_LEAST && removed.length > codeLines * REMOVAL_SHARE;
  return { removed: removed.length, codeLines, definitions, asks: share || definitions.length > 0 };
}

// Where the lines of `text` start, with the text's length after the last.
function lineStarts(text) {
  const starts = [0];
  BREAK.lastIndex = 0;
  for (let found; (found = BREAK.exec(text));) starts.push(found.index + found[0].length);
  return starts;
}

// The insertion ({ offset, text }) that puts `line` back into `mergedText`
// before its 0-based line `at` (at the end when `at` is past the last line).
export function putBackEdit(mergedText, at, line) {
  const count = splitLines(mergedText).length;
  if (at < count) return { offset: lineStarts(mergedText)[Math.max(0, at)], text: `${line}\n` };
  if (mergedText === '') return { offset: 0, text: line };
  if (ENDS_WITH_BREAK.test(mergedText)) return { offset: mergedText.length, text: `${line}\n` };
  return { offset: mergedText.length, text: `\n${line}` };
}

// Whether a rewrite looks like an answer cut off at the model's output limit:
// it has fewer than CUT_OFF_SHARE of the original's lines, and most of the
// original lines it lacks are missing where the AI wrote no omission marker.
export function cutOffCheck(originalText, aiText) {
  const original = splitLines(originalText);
  const ai = splitLines(aiText);
  const verdict = { suspicious: false, originalLines: original.length, rewriteLines: ai.length };
  if (!original.length || ai.length >= original.length * CUT_OFF_SHARE) return verdict;
  let missing = 0;
  let unmarked = 0;
  let i = 0;
  let j = 0;
  for (const [mi, mj] of [...matchLines(original, ai), [original.length, ai.length]]) {
    const gap = mi - i;
    missing += gap;
    if (gap && !ai.slice(j, mj).some(omissionMarkerIn)) unmarked += gap;
    i = mi + 1;
    j = mj + 1;
  }
  verdict.suspicious = unmarked * 2 > missing;
  return verdict;
}

// The merge joins its lines without a final line break; the file keeps the
// one it had, so applying a merge never changes the last line by itself.
export function withFinalLineBreak(mergedText, originalText) {
  if (mergedText === '' || !ENDS_WITH_BREAK.test(originalText)) return mergedText;
  return `${mergedText}\n`;
}

const isHighSurrogate = (code) => code >= 0xd800 && code <= 0xdbff;
const isLowSurrogate = (code) => code >= 0xdc00 && code <= 0xdfff;

// The one replacement { start, end, text } that turns `before` into `after`,
// leaving the common head and tail alone (never splitting a surrogate pair),
// so undoing it puts the cursor where the change was.
export function minimalEdit(before, after) {
  const limit = Math.min(before.length, after.length);
  let head = 0;
  while (head < limit && before.charCodeAt(head) === after.charCodeAt(head)) head++;
  if (head > 0 && isHighSurrogate(before.charCodeAt(head - 1))) head--;
  let tail = 0;
  while (tail < limit - head && before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)) tail++;
  if (tail > 0 && isLowSurrogate(before.charCodeAt(before.length - tail))) tail--;
  return { start: head, end: before.length - tail, text: after.slice(head, after.length - tail) };
}
