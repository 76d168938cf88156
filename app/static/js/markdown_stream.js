// Live rendering of a Markdown text that grows while it streams in, at most
// once per animation frame and never in time that grows with the square of
// its length: the finished blocks (see markdown_blocks.js) are rendered once
// each and appended, a little at a time when much arrives at once, and only
// the open end is rendered again. A code block still being written is shown
// as plain text that grows in place; an open end of any other kind is
// rendered again at most as often as it costs, so its share of the time stays
// small however long it gets.
import { el } from './dom.js';
import { BlockScanner } from './markdown_blocks.js';
import { renderMarkdown } from './markdown_render.js';

const FRAME_BUDGET_MS = 12;     // rendering work per frame before yielding
const GROUP_CHARACTERS = 2000;  // finished blocks rendered together in one go
const TAIL_COST_FACTOR = 4;     // the open end waits this many times its last cost

export class StreamingMarkdown {
  // `decorate(fragment)` may add controls to finished blocks before they go
  // into the page; `onUpdate()` runs after each frame that changed the page.
  constructor(host, { decorate = () => {}, onUpdate = () => {} } = {}) {
    this.host = host;
    this.decorate = decorate;
    this.onUpdate = onUpdate;
    this.reset();
  }

  // Starts afresh with no text; a caller still waiting on `end` is let go.
  reset() {
    this.whenDone?.();
    if (this.frame) cancelAnimationFrame(this.frame);
    this.frame = 0;
    this.source = '';
    this.settled = 0;           // the text before this is in the page for good
    this.used = 0;              // boundaries of the scanner already rendered up to
    this.scanner = new BlockScanner();
    this.ended = false;
    this.nextTailAt = 0;
    this.liveCode = null;       // { start, shown, text } of a code block being written
    this.whenDone = null;
    this.done = null;
    this.blocks = el('div', { class: 'answer-blocks' });
    this.tail = el('div', { class: 'answer-tail' });
    this.host.replaceChildren(this.blocks, this.tail);
  }

  append(text) {
    if (!text) return;
    this.source += text;
    this.schedule();
  }

  // No more text comes: everything is rendered as finished blocks. Answers a
  // promise that settles once the page shows the whole text.
  end() {
    this.ended = true;
    if (!this.done) this.done = new Promise((resolve) => { this.whenDone = resolve; });
    this.schedule();
    return this.done;
  }

  schedule() {
    if (!this.frame) this.frame = requestAnimationFrame(() => this.onFrame());
  }

  onFrame() {
    this.frame = 0;
    const deadline = performance.now() + FRAME_BUDGET_MS;
    this.scanner.scan(this.source);
    const boundaries = this.scanner.boundaries;
    let changed = false;
    while (this.used < boundaries.length && performance.now() < deadline) {
      let end = boundaries[this.used++];
      while (this.used < boundaries.length && boundaries[this.used] - this.settled <= GROUP_CHARACTERS) end = boundaries[this.used++];
      this.settle(end);
      changed = true;
    }
    if (this.used < boundaries.length) {
      this.schedule();
    } else if (this.ended) {
      this.settle(this.source.length);
      changed = true;
      this.whenDone?.();
    } else {
      changed = this.showTail() || changed;
    }
    if (changed) this.onUpdate();
  }

  // Puts the text up to `end` into the page as finished blocks.
  settle(end) {
    if (end > this.settled) {
      const fragment = renderMarkdown(this.source.slice(this.settled, end));
      this.decorate(fragment);
      this.blocks.append(el('div', { class: 'answer-block' }, fragment));
      this.settled = end;
    }
    this.tail.replaceChildren();
    this.liveCode = null;
  }

  // Shows the open end; answers whether the page changed.
  showTail() {
    if (this.settled === this.source.length) return false;
    const fence = this.scanner.openFence();
    if (fence && fence.start === this.settled) return this.growCode(fence);
    const now = performance.now();
    if (now < this.nextTailAt) {
      this.schedule();
      return false;
    }
    this.liveCode = null;
    this.tail.replaceChildren(renderMarkdown(this.source.slice(this.settled)));
    const cost = performance.now() - now;
    this.nextTailAt = now + cost * TAIL_COST_FACTOR;
    return true;
  }

  // A code block being written grows by its new text only.
  growCode(fence) {
    if (!this.liveCode || this.liveCode.start !== fence.start) {
      const text = document.createTextNode('');
      this.tail.replaceChildren(el('pre', { class: 'live-code' }, el('code', {}, text)));
      this.liveCode = { start: fence.start, shown: fence.contentStart, text };
    }
    if (this.liveCode.shown >= this.source.length) return false;
    this.liveCode.text.appendData(this.source.slice(this.liveCode.shown));
    this.liveCode.shown = this.source.length;
    return true;
  }

  text() {
    return this.source;
  }
}
