// About 1 MB of the Markdown an AI writes (headings, paragraphs, lists,
// tables and code blocks) and a stand-in script that sends it in pieces that
// ignore block ends. Shared by the AI panel's test and its benchmark.

export function longAnswer() {
  const sections = [];
  for (let i = 1; sections.join('').length < 1024 * 1024; i++) {
    sections.push([
      `## ${i}. 指摘 ${i}`, '',
      `関数 \`handler${i}\` は入力を検証せずに使っています。**重大度: 中**。詳しくは次の通りです。`.repeat(3), '',
      `- 原因: 値 ${i} の範囲外チェックがない`, `- 影響: 例外で処理が止まる`, `  - 補足: ログに残らない`, '',
      '| No | 機能名 | 確認項目 | 期待される結果 |', '|---|---|---|---|',
      `| ${i} | 入力 | 空文字 | エラーメッセージ |`, `| ${i}b | 入力 | 最大長 | 受け付ける |`, '',
      '```js', `function handler${i}(value) {`, '  if (typeof value !== "number") throw new TypeError("value");',
      `  return value * ${i};`, '}', '```', '', '',
    ].join('\n'));
  }
  return sections;
}

// The pieces `text` is sent in: 1,500 to 4,000 characters each.
export function piecesOf(text) {
  const pieces = [];
  for (let at = 0; at < text.length;) {
    const size = 1500 + ((at * 7919) % 2500);
    pieces.push(text.slice(at, at + size));
    at += size;
  }
  return pieces;
}

// A script for the stand-in (ai_stand_in.mjs) that sends `pieces` as fast as
// the service takes them.
export const sendAll = (pieces) => async (stream) => {
  for (const piece of pieces) await stream.send(piece);
  await stream.end();
};
