// Placing a short rewrite in the file: an AI code block, or pasted text much
// shorter than the file, usually rewrites one function or one stretch, not
// the whole file. Merged against the whole file, everything it does not
// show would count as dropped. So it is first placed: the stretch of the
// file it rewrites is found, the merge sees only that stretch, and the
// merged stretch goes back in its place, the rest of the file untouched.
//
// The stretch is found by a local alignment of the rewrite's lines with the
// file's lines (compared in the merge's normalised form, definition heads by
// their name, so a changed parameter list still anchors). Matched lines
// score by how telling they are; skipped lines cost a little, except after
// an omission note, which stands for any number of the file's lines. A
// rewrite is placed only when the best alignment is clearly better than any
// other place that does not overlap it; otherwise it is not guessed.
import { splitLines, normalizeLine, isOmissionNote } from './fix_lines.js';
import { definitionKey, definitionEnd } from './fix_definitions.js';

// A rewrite with fewer lines than this share of the file's is placed.
export const PLACE_SHARE = 0.7;
// The least score of a placement: one definition head or three lines.
export const MIN_PLACE_SCORE = 3;
// Another place within this much of the best makes the placement ambiguous.
export const AMBIGUITY_MARGIN = 0.75;

const DEFINITION_WEIGHT = 4;
const LINE_WEIGHT = 1;
const SLIGHT_WEIGHT = 0.25;      // comments, lone brackets, "else:", "pass"
const SKIP_COST = 0.1;           // a code line of either side left unmatched
const NOTE_SKIP_COST = 0.01;     // a file line an omission note stands for
const SLIGHT_WORDS = new Set(['pass', 'else', 'try', 'finally', 'return', 'break', 'continue', 'end', 'none', 'null', 'true', 'false', 'self', 'this']);

// Whether the rewrite is short enough against the file to be placed.
export function wantsPlacement(originalText, rewriteText) {
  const original = splitLines(originalText).length;
  return original > 0 && splitLines(rewriteText).length < original * PLACE_SHARE;
}

function isSlight(normalized) {
  const words = normalized.replace(/[^\p{L}\p{N}_]+/gu, ' ').trim().toLowerCase();
  return words.replace(/ /g, '').length < 3 || words.split(' ').every((word) => SLIGHT_WORDS.has(word));
}

// What each line contributes to the alignment: its key (null: never
// matches), its weight when matched, the cost of skipping it, and whether it
// is an omission note.
function describeLines(lines, isCommentOrEmpty) {
  return lines.map((line) => {
    const normalized = normalizeLine(line);
    if (!normalized) return { key: null, weight: 0, skip: 0, note: false };
    if (isOmissionNote(line)) return { key: null, weight: 0, skip: 0, note: true };
    const definition = definitionKey(line);
    if (definition) return { key: `\u0000${definition}`, weight: DEFINITION_WEIGHT, skip: SKIP_COST, note: false };
    if (isCommentOrEmpty(line)) return { key: normalized, weight: SLIGHT_WEIGHT, skip: 0, note: false };
    return { key: normalized, weight: isSlight(normalized) ? SLIGHT_WEIGHT : LINE_WEIGHT, skip: SKIP_COST, note: false };
  });
}

// The best local alignment ending at each file line, as
// { score, start, end } (file lines [start, end), matched at both ends).
function alignmentsByEnd(block, file) {
  const width = block.length + 1;
  let score = new Float64Array(width);
  let start = new Int32Array(width).fill(-1);
  let end = new Int32Array(width).fill(-1);
  let nextScore = new Float64Array(width);
  let nextStart = new Int32Array(width);
  let nextEnd = new Int32Array(width);
  const byEnd = [];
  for (let j = 0; j < file.length; j++) {
    const fileLine = file[j];
    nextScore[0] = 0;
    nextStart[0] = -1;
    nextEnd[0] = -1;
    let best = { score: 0, start: -1, end: -1 };
    for (let i = 1; i < width; i++) {
      const blockLine = block[i - 1];
      let s = 0;
      let from = -1;
      let to = -1;
      // Match the block line with this file line.
      if (blockLine.key !== null && blockLine.key === fileLine.key) {
        s = score[i - 1] + blockLine.weight;
        from = score[i - 1] > 0 ? start[i - 1] : j;
        to = j + 1;
        if (s > best.score) best = { score: s, start: from, end: to };
      }
      // Skip the block line.
      const skipBlock = nextScore[i - 1] - blockLine.skip;
      if (skipBlock > s) { s = skipBlock; from = nextStart[i - 1]; to = nextEnd[i - 1]; }
      // Skip the file line: cheap right after an omission note.
      const skipFile = score[i] - (blockLine.note ? NOTE_SKIP_COST : fileLine.skip);
      if (skipFile > s) { s = skipFile; from = start[i]; to = end[i]; }
      if (s <= 0) { s = 0; from = -1; to = -1; }
      nextScore[i] = s;
      nextStart[i] = from;
      nextEnd[i] = to;
    }
    byEnd.push(best);
    [score, nextScore] = [nextScore, score];
    [start, nextStart] = [nextStart, start];
    [end, nextEnd] = [nextEnd, end];
  }
  return byEnd;
}

// Where in `originalText` the rewrite belongs. The answer is one of
//   { placed: true, start, end, score }    file lines [start, end), 0-based
//   { placed: false, reason: 'few' }       too little of it matches the file
//   { placed: false, reason: 'ambiguous', places: [line, line] }  1-based first lines of two places
export function placeRewrite(originalText, rewriteText, isCommentOrEmpty) {
  const fileLines = editorLines(originalText);
  const file = describeLines(fileLines, isCommentOrEmpty);
  const block = describeLines(splitLines(rewriteText), isCommentOrEmpty);
  const byEnd = alignmentsByEnd(block, file);
  let best = { score: 0, start: -1, end: -1 };
  for (const candidate of byEnd) if (candidate.score > best.score) best = candidate;
  if (best.score < MIN_PLACE_SCORE) return { placed: false, reason: 'few' };
  const rival = byEnd.filter((candidate) => candidate.end <= best.start || candidate.start >= best.end)
    .reduce((found, candidate) => (candidate.score > found.score ? candidate : found), { score: 0, start: -1 });
  if (rival.score >= MIN_PLACE_SCORE && rival.score > best.score - AMBIGUITY_MARGIN) {
    return { placed: false, reason: 'ambiguous', places: [best.start + 1, rival.start + 1].sort((a, b) => a - b) };
  }
  return { placed: true, start: best.start, end: reachOfLastDefinition(fileLines, best.start, best.end), score: best.score };
}

// A rewrite that changes the last lines of a function matches only up to
// the line before them; the stretch reaches to the end of the innermost
// definition that starts inside it and holds its last matched line, so the
// old last lines are merged rather than left standing after the new ones.
function reachOfLastDefinition(lines, start, end) {
  for (let head = end - 1; head >= start; head--) {
    if (!definitionKey(lines[head])) continue;
    const reach = definitionEnd(lines, head);
    if (reach >= end) return reach;
  }
  return end;
}

// The editor's lines: its text is LF-separated, and a final line break does
// not start another line. Only LF splits, so the lines put back around a
// placed merge are the editor's own, byte for byte.
export function editorLines(text) {
  if (text === '') return [];
  const lines = text.split('\n');
  if (text.endsWith('\n')) lines.pop();
  return lines;
}

// The text of the file lines [start, end), without the final line break.
export function stretchText(originalText, { start, end }) {
  return editorLines(originalText).slice(start, end).join('\n');
}

// The file with the lines [start, end) replaced by the merged stretch; an
// empty merge removes them. Every other character stays as it was.
export function spliceStretch(originalText, { start, end }, mergedStretch) {
  const lines = originalText.split('\n');
  const middle = mergedStretch === '' ? [] : [mergedStretch];
  return [...lines.slice(0, start), ...middle, ...lines.slice(end)].join('\n');
}

// Where the merged stretch lies in the merged text after the user's edits
// in the diff: lines [start, end) of the merged text, found as what lies
// between the file's unchanged head and tail.
export function mergedStretchLines(mergedText, originalText, { start, end }) {
  const merged = editorLines(mergedText);
  const original = editorLines(originalText);
  const tail = original.length - end;
  let head = 0;
  while (head < start && head < merged.length && merged[head] === original[head]) head++;
  let back = 0;
  while (back < tail && back < merged.length - head && merged[merged.length - 1 - back] === original[original.length - 1 - back]) back++;
  return { start: head, end: merged.length - back };
}
