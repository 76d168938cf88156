// A small file and an AI rewrite of it, shared by the tests of the AI fix
// dialog: the rewrite drops the comments, elides the loop behind an omission
// note with a real fix written next to it, and changes one line of format().
export const ORIGINAL = [
  '// Sums the prices of the cart.',
  'function total(items) {',
  '  let sum = 0;',
  '  for (const item of items) {',
  '    sum += item.price;',
  '  }',
  '  return sum;',
  '}',
  '',
  '// Formats a price for the receipt.',
  'function format(value) {',
  '  return value.toFixed(2);',
  '}',
  '',
].join('\n');

export const FIX = '  if (items.length === 0) return 0;';

export const REWRITE = [
  'function total(items) {',
  '  // ... existing code ...',
  FIX,
  '  return sum;',
  '}',
  '',
  'function format(value) {',
  '  return `${value.toFixed(2)} 円`;',
  '}',
].join('\n');
