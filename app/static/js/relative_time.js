// "3日前" for a time: how long ago, in the largest whole unit, as the
// history lists of editors show it.
const UNITS = [
  [365 * 24 * 3600, '年'],
  [30 * 24 * 3600, 'か月'],
  [7 * 24 * 3600, '週間'],
  [24 * 3600, '日'],
  [3600, '時間'],
  [60, '分'],
];

export function relativeTime(isoTime, now = Date.now()) {
  const then = Date.parse(isoTime);
  if (Number.isNaN(then)) return '';
  const seconds = Math.floor((now - then) / 1000);
  if (seconds < 60) return seconds < -60 ? '' : 'たった今';
  for (const [size, unit] of UNITS) {
    if (seconds >= size) return `${Math.floor(seconds / size)}${unit}前`;
  }
  return 'たった今';
}
