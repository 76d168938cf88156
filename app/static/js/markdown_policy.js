// What an AI answer may keep of the links, pictures and classes its Markdown
// carries, as pure decisions on text. The answer is shown inside the
// workbench, so a link may only lead to another site (opened outside the
// workbench), a picture may only come from the service itself or from the
// answer's own data, and classes may not borrow the workbench's own looks.

function parse(address, pageAddress) {
  try {
    return new URL(address, pageAddress);
  } catch {
    return null;
  }
}

// The address a link may keep, or null when the link must lose its target:
// web addresses of other sites and mail addresses only. The service's own
// addresses (relative ones included) would act on the workbench, and other
// schemes (javascript:, file:, data:) have no place in an answer.
export function outsideLink(href, pageAddress) {
  const url = parse(String(href).trim(), pageAddress);
  if (!url) return null;
  if (url.protocol === 'mailto:') return url.href;
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  if (url.origin === new URL(pageAddress).origin) return null;
  return url.href;
}

// Whether a picture may be loaded: pictures carried in the answer itself,
// and the service's pictures (a project's through /api/image, the pages'
// own); never a request to another site, nor to any other endpoint.
export function allowedImageSource(src, pageAddress) {
  const text = String(src).trim();
  if (/^data:image\/(png|gif|jpeg|webp|avif|bmp)[;,]/i.test(text)) return true;
  const url = parse(text, pageAddress);
  if (!url || url.origin !== new URL(pageAddress).origin) return false;
  return url.pathname === '/api/image' || url.pathname.startsWith('/static/');
}

// The classes an element of an answer may keep: the language of a code block.
export function allowedClasses(tagName, classText) {
  if (String(tagName).toUpperCase() !== 'CODE') return '';
  return String(classText).split(/\s+/).filter((name) => /^language-[\w+#.-]{1,40}$/.test(name)).join(' ');
}
