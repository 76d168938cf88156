// The line work of the AI fix dialog, loaded as the same ES module the page loads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  splitLines, normalizeLine, isOmissionNote, matchLines, leftOutLines, putBackEdit,
  cutOffCheck, withFinalLineBreak, minimalEdit, commentOrEmptyTest, removedCodeLines, removalSummary,
} from '../../app/static/js/fix_lines.js';
import { definitionKey, definitionEnd } from '../../app/static/js/fix_definitions.js';
import {
  placeRewrite, wantsPlacement, stretchText, spliceStretch, mergedStretchLines,
} from '../../app/static/js/fix_placement.js';
import { ORIGINAL, REWRITE, FIX } from './fix_fixture.mjs';
import { pythonModule, PARSE_HEADER, PARSE_HEADER_BLOCK, DESCRIBE_BLOCK, NEW_CODE_BLOCK } from './fix_python_fixture.mjs';

test('lines split at every break the merge knows, and compare without white-space differences', () => {
  assert.deepEqual(splitLines(''), []);
  assert.deepEqual(splitLines('a\n'), ['a']);
  assert.deepEqual(splitLines('a\n\n'), ['a', '']);
  assert.deepEqual(splitLines('a\r\nb\rc\vd\fe\u2028f\x85g'), ['a', 'b', 'c', 'd', 'e', 'f', 'g']);
  assert.equal(normalizeLine('\t if  (a)\u3000{ '), 'if (a) {');
  // Zero-width space and the byte-order mark are not white space.
  assert.equal(normalizeLine('\u200bx\ufeff'), '\u200bx\ufeff');
});

test('an omission note is told apart from code that holds "..."', () => {
  const cases = [
    ['  // ... existing code ...', true],
    ['# ... rest unchanged', true],
    ['/* 中略 */', true],
    ['...', true],
    ['中略', true],
    ['  <!-- omitted -->', true],
    ['const all = [...a, ...b];', false],
    ['for i in range(...):', false],
    ['  return sum;', false],
    ['// nothing left out here', false],
  ];
  for (const [line, note] of cases) assert.equal(isOmissionNote(line), note, line);
});

// The length of a longest common subsequence by the textbook table.
function lcsLength(a, b) {
  const row = new Array(b.length + 1).fill(0);
  for (let i = 1; i <= a.length; i++) {
    let diagonal = 0;
    for (let j = 1; j <= b.length; j++) {
      const above = row[j];
      row[j] = a[i - 1] === b[j - 1] ? diagonal + 1 : Math.max(row[j], row[j - 1]);
      diagonal = above;
    }
  }
  return row[b.length];
}

test('matched lines are a longest common subsequence in ascending order', () => {
  let seed = 7;
  const next = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed; };
  for (let round = 0; round < 400; round++) {
    const a = Array.from({ length: next() % 14 }, () => 'abcd'[next() % 4]);
    const b = Array.from({ length: next() % 14 }, () => 'abcd'[next() % 4]);
    const pairs = matchLines(a, b);
    assert.equal(pairs.length, lcsLength(a, b), `${a.join('')} / ${b.join('')}`);
    pairs.forEach(([i, j], at) => {
      assert.equal(a[i], b[j]);
      if (at) assert.ok(i > pairs[at - 1][0] && j > pairs[at - 1][1]);
    });
  }
  // Long texts with few differences stay quick and exact.
  const long = Array.from({ length: 20000 }, (_, i) => `line ${i}`);
  const edited = long.filter((_, i) => i % 1000 !== 5);
  assert.equal(matchLines(long, edited).length, edited.length);
});

test('the AI lines the merge left out are listed with the place they belong', () => {
  // What the merge gives: the original stretch in place of the note and the fix.
  const merged = ORIGINAL.replace('toFixed(2);', 'toFixed(2) + " 円";');
  const entries = leftOutLines(REWRITE, merged);
  assert.deepEqual(entries, [
    { aiLine: 2, text: '  // ... existing code ...', marker: '...', note: true, at: 2 },
    // After the note: before "  return sum;", the next line both share.
    { aiLine: 3, text: FIX, marker: null, note: false, at: 6 },
    // The AI's own format() line is not in this merge either: after the line before it.
    { aiLine: 8, text: '  return `${value.toFixed(2)} 円`;', marker: null, note: false, at: 11 },
  ]);

  // A new line holding "..." for another reason, and lines before a note.
  const spread = leftOutLines('a\nconst all = [...xs];\nb', 'a\nb');
  assert.deepEqual(spread.map((entry) => [entry.text, entry.marker, entry.note, entry.at]), [['const all = [...xs];', '...', false, 1]]);
  const before = leftOutLines('fix();\n# ...\nend', 'x\ny\nend');
  assert.deepEqual(before.map((entry) => entry.at), [0, 0]);

  // Lines the merge took from the original with other white space are kept,
  // and a merge that holds everything leaves nothing out.
  assert.deepEqual(leftOutLines('  a  b\n\tc', 'a b\nc'), []);
  assert.deepEqual(leftOutLines('', 'a'), []);
  // Left out at the very end.
  assert.deepEqual(leftOutLines('a\n// ...\nz();', 'a\nb\nc').map((entry) => entry.at), [1, 3]);
});

test('a left-out line goes back before the line it belongs to', () => {
  const cases = [
    // text, at, line, result
    ['a\nb\nc\n', 1, 'x', 'a\nx\nb\nc\n'],
    ['a\nb\nc\n', 0, 'x', 'x\na\nb\nc\n'],
    ['a\nb\nc\n', 3, 'x', 'a\nb\nc\nx\n'],
    ['a\nb\nc', 3, 'x', 'a\nb\nc\nx'],
    ['', 0, 'x', 'x'],
    ['a\r\nb', 1, '  y', 'a\r\n  y\nb'],
  ];
  for (const [text, at, line, result] of cases) {
    const { offset, text: inserted } = putBackEdit(text, at, line);
    assert.equal(text.slice(0, offset) + inserted + text.slice(offset), result, JSON.stringify([text, at]));
  }
  // Putting every listed line back leaves nothing listed.
  let merged = ORIGINAL;
  for (let entries; (entries = leftOutLines(REWRITE, merged)).length;) {
    const { offset, text } = putBackEdit(merged, entries[0].at, entries[0].text);
    merged = merged.slice(0, offset) + text + merged.slice(offset);
  }
  assert.match(merged, /sum \+= item\.price;\n {2}\}\n {2}if \(items\.length === 0\) return 0;\n {2}return sum;/);
});

test('a short rewrite without omission notes looks cut off, one with notes or a full one does not', () => {
  const lines = ORIGINAL.split('\n');
  const cases = [
    ['cut off after three lines', lines.slice(0, 3).join('\n'), true],
    ['cut off in the middle of a line', `${lines.slice(0, 4).join('\n')}\n    sum +=`, true],
    ['the whole file, one line changed', ORIGINAL.replace('toFixed(2)', 'toFixed(3)'), false],
    ['short, with notes for what it left out', 'function total(items) {\n  // ... existing code ...\n  return sum;\n}\n\n// Formats a price for the receipt.\nfunction format(value) {\n  // 中略\n}', false],
    ['empty', '', true],
  ];
  for (const [what, rewrite, suspicious] of cases) assert.equal(cutOffCheck(ORIGINAL, rewrite).suspicious, suspicious, what);
  assert.deepEqual(cutOffCheck(ORIGINAL, lines.slice(0, 3).join('\n')), { suspicious: true, originalLines: 13, rewriteLines: 3 });
  assert.equal(cutOffCheck('', 'anything').suspicious, false);
  // At 70% of the lines or more nothing is said.
  assert.equal(cutOffCheck('1\n2\n3\n4\n5\n6\n7\n8\n9\n10', '1\n2\n3\n4\n5\n6\n7').suspicious, false);
  assert.equal(cutOffCheck('1\n2\n3\n4\n5\n6\n7\n8\n9\n10', '1\n2\n3\n4\n5\n6').suspicious, true);
});

test('the final line break comes back only when the original had one', () => {
  const cases = [
    ['a\nb', 'a\nb\n', 'a\nb\n'],
    ['a\nb', 'a\nb', 'a\nb'],
    ['a\n', 'a\n\n', 'a\n\n'],
    ['a', 'a\r\n', 'a\n'],
    ['', 'a\n', ''],
  ];
  for (const [merged, original, result] of cases) assert.equal(withFinalLineBreak(merged, original), result, JSON.stringify([merged, original]));
});

test('the edit that turns one text into another touches only what differs', () => {
  const cases = [
    ['abc', 'abc', { start: 3, end: 3, text: '' }],
    ['a\nb\nc\n', 'a\nB\nc\n', { start: 2, end: 3, text: 'B' }],
    ['abc', '', { start: 0, end: 3, text: '' }],
    ['', 'xyz', { start: 0, end: 0, text: 'xyz' }],
    ['aaa', 'aaaa', { start: 3, end: 3, text: 'a' }],
    // A surrogate pair that differs only in its second half is replaced whole.
    ['x\u{1F600}y', 'x\u{1F601}y', { start: 1, end: 3, text: '\u{1F601}' }],
  ];
  for (const [before, after, edit] of cases) {
    const made = minimalEdit(before, after);
    assert.deepEqual(made, edit, JSON.stringify([before, after]));
    assert.equal(before.slice(0, made.start) + made.text + before.slice(made.end), after);
  }
});

test('comment and blank lines are told by the file extension, as the merge tells them', () => {
  const cases = [
    ['a.py', '  # note', true], ['a.py', '"""doc"""', true], ['a.py', '// not here', false],
    ['a.js', '// note', true], ['a.js', ' * more', true], ['a.js', '#include <x>', true],
    ['a.css', '# id', false], ['run.BAT', 'REM x', true], ['run.bat', 'Remote x', true], ['run.bat', 'rename a b', false],
    ['.env', '# x', true], ['notes.', '// x', true], ['a.sh', '// x', false], ['a.py', ' \t', true],
  ];
  for (const [path, line, expected] of cases) assert.equal(commentOrEmptyTest(path)(line), expected, `${path}: ${line}`);
});

test('definition heads are known by kind and name, and reach to the end of their body', () => {
  const heads = [
    ['    def parse_header(self, raw):', 'def parse_header'],
    ['async def fetch(url):', 'def fetch'],
    ['class Store(Base):', 'class Store'],
    ['export default class View {', 'class View'],
    ['export async function load(path) {', 'function load'],
    ['  public function save($x) {', 'function save'],
    ['const total = (items) => {', 'function total'],
    ['  render(props) {', 'function render'],
    ['int main(int argc, char **argv) {', 'function main'],
    ['  if (ready) {', null],
    ['  } else if (x) {', null],
    ['  total(items);', null],
    ['for (const x of xs) {', null],
  ];
  for (const [line, key] of heads) assert.equal(definitionKey(line), key, line);

  const python = ['class A:', '    def f(', '        self,', '    ):', '        return 1', '', '    def g(self): pass', '', 'x = 1'];
  assert.equal(definitionEnd(python, 1), 5, 'a long parameter list, then the body');
  assert.equal(definitionEnd(python, 6), 7, 'a body on the head line');
  assert.equal(definitionEnd(python, 0), 7, 'the class, without the blank line after it');
  const braces = ['function f() {', '  if (x) {', '  }', '}', 'f();'];
  assert.equal(definitionEnd(braces, 0), 4, 'the closing brace belongs to it');
});

test('a short rewrite is placed on the stretch it rewrites, or not at all', () => {
  const file = pythonModule();
  const python = commentOrEmptyTest('store.py');
  const lines = file.split('\n');
  const head = lines.indexOf(PARSE_HEADER[0]);
  const cases = [
    // what, rewrite, expected placement
    ['a method with omission notes and a changed head', PARSE_HEADER_BLOCK, { placed: true, start: head, end: head + PARSE_HEADER.length }],
    ['the same method with its last line changed', PARSE_HEADER.slice(0, -1).concat('        return dict(result)').join('\n'), { placed: true, start: head, end: head + PARSE_HEADER.length }],
    ['lines from the middle, one changed', PARSE_HEADER.slice(9, 15).join('\n').replace('raise', 'return'), { placed: true, start: head + 9, end: head + 15 }],
    ['a method two classes hold word for word', DESCRIBE_BLOCK, { placed: false, reason: 'ambiguous', places: [lines.indexOf('    def describe(self):') + 1, lines.lastIndexOf('    def describe(self):') + 1] }],
    ['lines every class holds', '        if key is None:\n            return default\n        value = self._items.get(key)', { placed: false, reason: 'ambiguous' }],
    ['new code', NEW_CODE_BLOCK, { placed: false, reason: 'few' }],
  ];
  for (const [what, rewrite, expected] of cases) {
    assert.equal(wantsPlacement(file, rewrite), true, what);
    const placement = placeRewrite(file, rewrite, python);
    for (const [key, value] of Object.entries(expected)) assert.deepEqual(placement[key], value, `${what}: ${key}`);
  }
  // A rewrite of about the file's length is a rewrite of the whole file.
  assert.equal(wantsPlacement(ORIGINAL, ORIGINAL.replace('sum', 'total')), false);
  assert.equal(wantsPlacement('', 'x'), false);
});

test('a placed merge replaces its stretch only, every other character kept', () => {
  const original = 'head\r\n\nkeep\u2028same\nold 1\nold 2\ntail\n';
  const cases = [
    // stretch, merged stretch, result
    [{ start: 3, end: 5 }, 'new', 'head\r\n\nkeep\u2028same\nnew\ntail\n'],
    [{ start: 3, end: 5 }, '', 'head\r\n\nkeep\u2028same\ntail\n'],
    [{ start: 5, end: 6 }, 'end 1\nend 2', 'head\r\n\nkeep\u2028same\nold 1\nold 2\nend 1\nend 2\n'],
    [{ start: 0, end: 1 }, 'top', 'top\n\nkeep\u2028same\nold 1\nold 2\ntail\n'],
  ];
  for (const [stretch, merged, result] of cases) assert.equal(spliceStretch(original, stretch, merged), result, JSON.stringify([stretch, merged]));
  assert.equal(stretchText(original, { start: 3, end: 5 }), 'old 1\nold 2');
  assert.equal(spliceStretch('a\nb', { start: 1, end: 2 }, 'c'), 'a\nc');

  // The merged stretch is found again after edits inside and outside it.
  const stretch = { start: 3, end: 5 };
  const merged = spliceStretch(original, stretch, 'new 1\nnew 2\nnew 3');
  assert.deepEqual(mergedStretchLines(merged, original, stretch), { start: 3, end: 6 });
  assert.deepEqual(mergedStretchLines(merged.replace('new 2\n', ''), original, stretch), { start: 3, end: 5 });
  assert.deepEqual(mergedStretchLines(merged.replace('head', 'HEAD'), original, stretch), { start: 0, end: 6 });
});

test('the original code lines a merge removes are listed with their place, comments and blanks left out', () => {
  const original = ['// total', 'function total(xs) {', '  let sum = 0;', '', '  for (const x of xs) sum += x;', '  return sum;', '}'].join('\n');
  const merged = ['function total(xs) {', '  return xs.reduce((a, b) => a + b, 0);', '}'].join('\n');
  const removed = removedCodeLines(original, merged, commentOrEmptyTest('a.js'));
  assert.deepEqual(removed, [
    { line: 3, text: '  let sum = 0;', replaced: true, at: 1 },
    { line: 5, text: '  for (const x of xs) sum += x;', replaced: true, at: 1 },
    { line: 6, text: '  return sum;', replaced: true, at: 1 },
  ]);
  // Deleted with nothing in its place, and at the very end.
  assert.deepEqual(removedCodeLines('a\nb\nc', 'a', commentOrEmptyTest('')).map((entry) => [entry.line, entry.replaced, entry.at]), [[2, false, 1], [3, false, 1]]);
  // Putting every removed line back leaves nothing removed.
  let text = merged;
  for (let entries; (entries = removedCodeLines(original, text, commentOrEmptyTest('a.js'))).length;) {
    const { offset, text: inserted } = putBackEdit(text, entries[0].at, entries[0].text);
    text = text.slice(0, offset) + inserted + text.slice(offset);
  }
  assert.deepEqual(removedCodeLines(original, text, commentOrEmptyTest('a.js')), []);
});

test('applying asks once more when a tenth of the code lines or a whole definition goes', () => {
  const file = pythonModule();
  const python = commentOrEmptyTest('store.py');
  const summaryOf = (merged) => removalSummary(file, merged, removedCodeLines(file, merged, python), python);
  const lines = file.split('\n');
  const without = (from, count) => [...lines.slice(0, from), ...lines.slice(from + count)].join('\n');
  const head = lines.indexOf(PARSE_HEADER[0]);
  const cases = [
    // what, merged text, asks, definitions
    ['nothing removed', file, false, []],
    ['two lines changed', file.replace('DEFAULT_TIMEOUT = 30', 'DEFAULT_TIMEOUT = 60').replace('import os', 'import os.path'), false, []],
    ['a whole method', without(head, PARSE_HEADER.length), true, ['parse_header']],
    ['a method rewritten under its own name', without(head + 1, PARSE_HEADER.length - 1).replace(PARSE_HEADER[0], `${PARSE_HEADER[0]}\n        return {}`), false, []],
    ['the lower part of the file', lines.slice(0, 500).join('\n'), true, ['fetch_5_6', 'parse_header', 'Store6', 'Store7', 'Store8', 'Store9', 'Store10', 'main']],
  ];
  for (const [what, merged, asks, definitions] of cases) {
    const summary = summaryOf(merged);
    assert.equal(summary.asks, asks, what);
    assert.deepEqual(summary.definitions, definitions, what);
  }
  const share = summaryOf(lines.slice(0, 500).join('\n'));
  assert.ok(share.removed > share.codeLines / 10 && share.codeLines < lines.length);
});
