// Markdown of an AI answer into page nodes: marked makes the HTML, DOMPurify
// (an instance of our own, so its hooks touch nothing else) removes every
// script, handler and unsafe address, and the answer policy decides what
// links, pictures and classes may stay. marked and DOMPurify are the page's
// classic scripts `marked.min.js` and `purify.min.js`.
import { el } from './dom.js';
import { withAccessToken } from './access_token.js';
import { allowedClasses, allowedImageSource, outsideLink } from './markdown_policy.js';

const parser = new window.marked.Marked({ gfm: true, breaks: false });
const purifier = window.DOMPurify(window);

const PURIFY_OPTIONS = {
  RETURN_DOM_FRAGMENT: true,
  ALLOW_DATA_ATTR: false,
  FORBID_TAGS: ['style', 'form', 'button', 'textarea', 'select', 'option', 'video', 'audio', 'source', 'track',
                'picture', 'iframe', 'frame', 'object', 'embed', 'link', 'meta', 'base', 'svg', 'math', 'dialog',
                'template'],
  // Ids and names could clash with the workbench's own; styles and the
  // attributes below could load or send something.
  FORBID_ATTR: ['style', 'id', 'name', 'srcset', 'sizes', 'action', 'formaction', 'poster', 'background', 'ping',
                'target', 'usemap'],
};

const BLOCKED_PICTURE = 'blocked-picture';

purifier.addHook('afterSanitizeAttributes', (node) => {
  if (node.nodeType !== Node.ELEMENT_NODE) return;
  const page = location.href;
  if (node.hasAttribute('class')) {
    const kept = allowedClasses(node.tagName, node.getAttribute('class'));
    if (kept) node.setAttribute('class', kept); else node.removeAttribute('class');
  }
  if (node.tagName === 'A' && node.hasAttribute('href')) {
    const address = outsideLink(node.getAttribute('href'), page);
    if (address) {
      node.setAttribute('href', address);
      // Another site opens beside the workbench: a new browser tab, or, in
      // the desktop window, the desktop's browser.
      node.setAttribute('target', '_blank');
      node.setAttribute('rel', 'noopener noreferrer');
      node.setAttribute('title', address);
    } else {
      node.removeAttribute('href');
    }
  }
  if (node.tagName === 'IMG') {
    const src = node.getAttribute('src') || '';
    if (!allowedImageSource(src, page)) {
      // Removed here, in DOMPurify's inert document, before the picture
      // could ever be asked for; the note replaces it below.
      node.removeAttribute('src');
      node.setAttribute('class', BLOCKED_PICTURE);
      node.setAttribute('title', src);
    } else if (new URL(src.trim(), page).pathname === '/api/image') {
      // A picture of the project: an <img> cannot send the header.
      node.setAttribute('src', withAccessToken(src.trim()));
    }
  }
  if (node.tagName === 'INPUT') {
    // Only the boxes of task lists, which show and change nothing.
    if (node.getAttribute('type') !== 'checkbox') node.remove();
    else node.setAttribute('disabled', '');
  }
});

// A picture from elsewhere becomes a note that names it, as text.
function replaceBlockedPictures(fragment) {
  for (const picture of fragment.querySelectorAll(`img.${BLOCKED_PICTURE}`)) {
    const alt = picture.getAttribute('alt') || '';
    const address = picture.getAttribute('title') || '';
    picture.replaceWith(el('span', { class: 'blocked-picture-note', title: address,
      text: `［外部の画像は表示しません${alt ? `: ${alt}` : ''}］` }));
  }
}

// The nodes for `markdown`, safe to put into the page.
export function renderMarkdown(markdown) {
  const html = parser.parse(markdown, { async: false });
  const fragment = purifier.sanitize(html, PURIFY_OPTIONS);
  replaceBlockedPictures(fragment);
  return fragment;
}
