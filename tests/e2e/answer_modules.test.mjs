// The pure parts of the AI panel, loaded as the same ES modules the page
// loads: where a streamed answer may be cut into finished blocks, how the
// failure marker is told apart from the answer, and what links and pictures
// an answer may keep.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Marked } from 'marked';
import { BlockScanner } from '../../app/static/js/markdown_blocks.js';
import { AnswerText, MARKER_START } from '../../app/static/js/answer_text.js';
import { allowedClasses, allowedImageSource, outsideLink } from '../../app/static/js/markdown_policy.js';

const marked = new Marked({ gfm: true });

function boundariesOf(source, pieceSize = source.length) {
  const scanner = new BlockScanner();
  let seen = '';
  for (let at = 0; at < source.length; at += pieceSize) {
    seen += source.slice(at, at + pieceSize);
    scanner.scan(seen);
  }
  return scanner.boundaries;
}

function blocksOf(source) {
  const cuts = [0, ...boundariesOf(source), source.length];
  return cuts.slice(1).map((end, i) => source.slice(cuts[i], end));
}

// Answers written the way AI answers are: every block kind, blank lines
// inside code, lists with indented and nested parts.
const ANSWERS = [
  '# 概要\n\n本文の段落。\n続きの行。\n\n## 詳細\n\n- 項目1\n- 項目2\n  - 入れ子\n\n最後。\n',
  '説明:\n```js\nfunction a() {\n\n  return 1;\n}\n```\n後の段落\n\n```\n# 見出しではない\n\n- 箇条書きでもない\n```\n',
  '| No | 名前 |\n|---|---|\n| 1 | a |\n| 2 | b |\n\n> 引用\n> 続き\n\n---\n\n1. 一つ目\n2. 二つ目\n',
  '- 項目\n\n  項目の続きの段落（字下げ）\n\n      字下げのコード\n\n次の段落\n',
  '````md\n```js\ninner\n```\n\nstill inside\n````\n\nafter\n',
  '  ```\n  indented fence\n\n  ```\nparagraph\n\ntext with ``` inside\n\n~~~python\nx = 1\n~~~\ntrailing\n',
];

test('rendering an answer block by block gives the same page as rendering it whole', () => {
  for (const source of ANSWERS) {
    const whole = marked.parse(source);
    const pieces = blocksOf(source).map((block) => marked.parse(block)).join('');
    assert.equal(pieces, whole, source);
    assert.ok(blocksOf(source).length > 1, `no cut found in ${JSON.stringify(source)}`);
  }
});

test('the cuts found do not depend on how the text arrived', () => {
  for (const source of ANSWERS) {
    const whole = boundariesOf(source);
    for (const size of [1, 2, 3, 7, 50]) assert.deepEqual(boundariesOf(source, size), whole, `${size}: ${source}`);
  }
});

test('no cut falls inside a code block, and an open fence is reported with where its text begins', () => {
  const source = 'intro\n\n```js\nline one\n\nline two\n\n';
  const scanner = new BlockScanner();
  scanner.scan(source);
  assert.deepEqual(scanner.boundaries, [7]);
  assert.deepEqual(scanner.openFence() && { start: scanner.openFence().start, contentStart: scanner.openFence().contentStart },
    { start: 7, contentStart: 13 });
  scanner.scan(`${source}\`\`\`\nafter\n`);
  assert.equal(scanner.openFence(), null);
  assert.deepEqual(scanner.boundaries, [7, source.length + 4]);
});

test('a loose list cut into its items keeps its numbering', () => {
  const source = '1. **SQLインジェクション**\n   - 詳細\n\n2. **XSS**\n   - 詳細\n';
  const html = blocksOf(source).map((block) => marked.parse(block)).join('');
  assert.match(html, /<ol>\s*<li><strong>SQLインジェクション/);
  assert.match(html, /<ol start="2">\s*<li><strong>XSS/);
});

test('a failure marker at the end is told apart from the answer, however the body was cut', () => {
  const marker = `${MARKER_START}Gemini API エラー (401): {"error": "bad key [x]"}]`;
  const cases = [
    { body: `答えの一部${marker}`, text: '答えの一部', marker: marker.slice(2) },
    { body: marker, text: '', marker: marker.slice(2) },
    // A warning sign inside the answer that is not its end stays answer text.
    { body: `前\n\n[\u26A0\uFE0F 注意] の書き方\n\n後`, text: `前\n\n[\u26A0\uFE0F 注意] の書き方\n\n後`, marker: null },
    // Text ending like a marker's beginning is held back only until it is clear.
    { body: '段落\n\n[リンク](x)', text: '段落\n\n[リンク](x)', marker: null },
    { body: `本文\n\n[\u26A0\uFE0F 一つ目]\n続き${marker}`, text: `本文\n\n[\u26A0\uFE0F 一つ目]\n続き`, marker: marker.slice(2) },
  ];
  for (const expected of cases) {
    for (const size of [1, 3, 1000]) {
      const answer = new AnswerText();
      let shown = '';
      for (let at = 0; at < expected.body.length; at += size) shown += answer.push(expected.body.slice(at, at + size));
      assert.ok(!shown.includes(MARKER_START) || expected.marker === null, `marker shown while streaming: ${expected.body}`);
      const end = answer.end();
      assert.equal(shown + end.rest, expected.text, `${size}: ${expected.body}`);
      assert.equal(end.marker, expected.marker, `${size}: ${expected.body}`);
      assert.equal(answer.text(), expected.text);
    }
  }
  // A body cut off by the user never ends with a marker: what came is text.
  const stopped = new AnswerText();
  const shown = stopped.push(`途中${MARKER_START}途中]`);
  assert.equal(shown + stopped.end({ complete: false }).rest, `途中${MARKER_START}途中]`);
});

test('an answer keeps only links to other sites and pictures of its own or of the service', () => {
  const page = 'http://127.0.0.1:8000/?token=t';
  const links = [
    ['https://example.com/doc', 'https://example.com/doc'],
    ['http://127.0.0.1:9000/x', 'http://127.0.0.1:9000/x'],
    ['mailto:dev@example.com', 'mailto:dev@example.com'],
    ['  https://example.com/a b ', 'https://example.com/a%20b'],
    ['javascript:alert(1)', null],
    ['JaVaScRiPt:alert(1)', null],
    ['data:text/html,<script>1</script>', null],
    ['file:///etc/passwd', null],
    ['/api/file/delete', null],
    ['http://127.0.0.1:8000/static/index.html', null],
    ['#section', null],
    ['relative.md', null],
    ['http://[bad', null],
  ];
  for (const [href, kept] of links) assert.equal(outsideLink(href, page), kept, href);

  const pictures = [
    ['data:image/png;base64,iVBORw0KGgo=', true],
    ['data:image/svg+xml,<svg onload=alert(1)>', false],
    ['/api/image?filepath=/p/logo.png', true],
    ['http://127.0.0.1:8000/static/icon.png', true],
    ['/api/file/delete', false],
    ['x', false],
    ['https://tracker.example.com/p.gif', false],
    ['http://127.0.0.1:9000/remote.png', false],
    ['//example.com/p.png', false],
  ];
  for (const [src, allowed] of pictures) assert.equal(allowedImageSource(src, page), allowed, src);

  assert.equal(allowedClasses('CODE', 'language-js hljs'), 'language-js');
  assert.equal(allowedClasses('code', 'language-c++'), 'language-c++');
  assert.equal(allowedClasses('DIV', 'modal-backdrop'), '');
  assert.equal(allowedClasses('CODE', 'modal-backdrop'), '');
});
