// Text to the system clipboard. The clipboard interface needs the page to
// have focus and, in some web views, a permission; where it refuses, a
// selected hidden field and the copy command do the same.
export async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch {
    // fall through to the copy command
  }
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.position = 'fixed';
  field.style.opacity = '0';
  document.body.append(field);
  field.select();
  const copied = document.execCommand('copy');
  field.remove();
  if (!copied) throw new Error('クリップボードにコピーできませんでした。');
}
