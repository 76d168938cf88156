// A Python module of about 900 lines, and AI code blocks that rewrite one
// part of it, shared by the tests of placing a short rewrite in the file.
// The module has many similar methods (the same guard lines recur in every
// class), one method the blocks rewrite, and one method that two classes
// hold word for word, so a block rewriting it has two equally good places.

// The method the AI rewrites, as the file has it.
export const PARSE_HEADER = [
  '    def parse_header(self, raw):',
  '        """Split a raw header block into a dict of lower-cased names."""',
  '        result = {}',
  '        if not raw:',
  '            return result',
  '        for line in raw.splitlines():',
  '            line = line.strip()',
  "            if not line or line.startswith('#'):",
  '                continue',
  "            name, sep, value = line.partition(':')",
  '            if not sep:',
  "                raise ValueError(f'bad header line: {line!r}')",
  '            name = name.strip().lower()',
  '            value = value.strip()',
  '            if name in result:',
  "                result[name] = result[name] + ', ' + value",
  '            else:',
  '                result[name] = value',
  '        self._headers = result',
  '        return result',
];

// The AI's rewrite of it: a new parameter, two new lines, a changed return,
// and the unchanged parts left out behind omission notes.
export const PARSE_HEADER_BLOCK = [
  '    def parse_header(self, raw, strict=False):',
  '        """Split a raw header block into a dict of lower-cased names."""',
  '        result = {}',
  '        if not raw:',
  '            return result',
  '        for line in raw.splitlines():',
  '            # ... existing code ...',
  "            name, sep, value = line.partition(':')",
  '            if not sep and not strict:',
  '                continue',
  '            if not sep:',
  "                raise ValueError(f'bad header line: {line!r}')",
  '            # ... existing code ...',
  '        self._headers = result',
  '        return dict(result)',
].join('\n');

// The method two classes share word for word.
const DESCRIBE = [
  '    def describe(self):',
  '        """A one-line summary for the logs."""',
  "        parts = [type(self).__name__, str(len(self._items))]",
  "        return ' '.join(parts)",
];

// A block rewriting the shared method: it fits both places equally.
export const DESCRIBE_BLOCK = [
  '    def describe(self):',
  '        """A one-line summary for the logs."""',
  "        parts = [type(self).__name__, str(len(self._items)), repr(self._name)]",
  "        return ' '.join(parts)",
].join('\n');

// A block of new code that matches nothing in the file.
export const NEW_CODE_BLOCK = [
  'def checksum_of(values):',
  '    total = 0',
  '    for value in values:',
  '        total = (total * 31 + hash(value)) & 0xFFFFFFFF',
  '    return total',
].join('\n');

function storeClass(index, extra = []) {
  const lines = [
    `class Store${index}:`,
    `    """Keeps the records of area ${index} in memory and on disk."""`,
    '',
    '    def __init__(self, name, folder):',
    '        self._name = name',
    '        self._folder = folder',
    '        self._items = {}',
    '',
  ];
  for (let k = 0; k < 7; k++) {
    lines.push(
      `    def fetch_${index}_${k}(self, key, default=None):`,
      `        """Return record ${k} of area ${index}, loading it when needed."""`,
      '        if key is None:',
      '            return default',
      '        value = self._items.get(key)',
      '        if value is None:',
      `            value = self._load(key, ${k})`,
      `        total = len(value) + ${index * 10 + k}`,
      '        return value, total',
      '',
    );
  }
  lines.push(
    '    def _load(self, key, slot):',
    "        path = os.path.join(self._folder, f'{key}-{slot}.json')",
    '        with open(path, encoding="utf-8") as handle:',
    '            return json.load(handle)',
    '',
    ...extra,
  );
  return lines;
}

// The module's lines; it ends with a line break.
export function pythonModule() {
  const lines = [
    '"""Record stores for the demo service."""',
    '',
    'import json',
    'import os',
    '',
    'DEFAULT_TIMEOUT = 30',
    '',
    '',
  ];
  for (let index = 0; index < 11; index++) {
    const extra = [];
    if (index === 3 || index === 8) extra.push(...DESCRIBE, '');
    if (index === 5) extra.push(...PARSE_HEADER, '');
    lines.push(...storeClass(index, extra), '');
  }
  lines.push(
    'def main():',
    "    store = Store0('demo', '.')",
    '    print(store.describe() if hasattr(store, "describe") else store)',
    '',
    '',
    "if __name__ == '__main__':",
    '    main()',
  );
  return `${lines.join('\n')}\n`;
}
