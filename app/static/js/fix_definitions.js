// Definition lines (a function, method or class head) and how far a
// definition reaches, for placing a short rewrite in the file and for
// telling when a merge removes a whole definition. The rules are plain line
// patterns that hold for Python, JavaScript and the brace languages alike;
// they need not parse, only recognise the usual ways code is written.

const NAME = '[\\p{L}_$][\\p{L}\\p{N}_$]*';
const MODIFIERS = '(?:(?:export|default|public|private|protected|internal|static|final|abstract|async|override|virtual|inline)\\s+)*';
const PATTERNS = [
  // def name(   async def name(
  { kind: 'def', pattern: new RegExp(`^(?:async\\s+)?def\\s+(${NAME})\\s*\\(`, 'u') },
  // class Name   export default class Name
  { kind: 'class', pattern: new RegExp(`^${MODIFIERS}class\\s+(${NAME})`, 'u') },
  // function name(   public function name(   function* name(
  { kind: 'function', pattern: new RegExp(`^${MODIFIERS}function\\s*\\*?\\s*(${NAME})\\s*\\(`, 'u') },
  // const name = (...) =>   const name = async function
  { kind: 'function', pattern: new RegExp(`^${MODIFIERS}(?:const|let|var)\\s+(${NAME})\\s*=\\s*(?:async\\s+)?(?:function\\b|\\([^)]*\\)\\s*=>|${NAME}\\s*=>)`, 'u') },
  // name(...) {   int name(int a) const {   static async name() {
  { kind: 'function', pattern: new RegExp(`^(?:[\\p{L}\\p{N}_$<>\\[\\],.*&:~]+\\s+)*?(${NAME})\\s*\\(.*\\)[^;()]*\\{$`, 'u') },
];
// Words that open a block like a definition but are none.
const NOT_NAMES = new Set(['if', 'for', 'while', 'switch', 'catch', 'with', 'return', 'else', 'do', 'try', 'elseif',
  'elif', 'foreach', 'synchronized', 'using', 'lock', 'fixed', 'function', 'new', 'await', 'typeof', 'sizeof']);

// "def name", "class Name" or "function name" for a definition line, else null.
export function definitionKey(line) {
  const trimmed = line.trim();
  for (const { kind, pattern } of PATTERNS) {
    const found = pattern.exec(trimmed);
    if (found && !NOT_NAMES.has(found[1])) return `${kind} ${found[1]}`;
  }
  return null;
}

function indentOf(line) {
  let width = 0;
  for (const char of line) {
    if (char === ' ') width += 1;
    else if (char === '\t') width += 4;
    else break;
  }
  return width;
}

// The end (exclusive) of the definition whose head is `lines[head]`: the
// lines indented deeper than the head, with a closing bracket at the head's
// depth taken in (a brace that ends the body; a ")" or "):" that ends a
// long parameter list and lets the body follow). Blank lines at the end are
// not part of it.
export function definitionEnd(lines, head) {
  const depth = indentOf(lines[head]);
  let end = head + 1;
  for (let k = head + 1; k < lines.length; k++) {
    const trimmed = lines[k].trim();
    if (!trimmed) continue;
    if (indentOf(lines[k]) > depth) { end = k + 1; continue; }
    if (!/^[)\]}]/.test(trimmed)) break;
    end = k + 1;
    if (!/[:{]$/.test(trimmed)) break;
  }
  return end;
}
