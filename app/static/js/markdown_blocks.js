// Finds the places in a growing Markdown text where everything before can be
// rendered for good: the text before such a place renders the same whether
// or not more text follows. A streamed answer is rendered block by block at
// these places, so each part of it goes through the renderer once and only
// the short open end is rendered again as it grows.
//
// A place is the start of a line that begins at the left margin after a
// blank line (an indented line after a blank line may still belong to a
// list item above), the start of a fence that opens at the left margin, and
// the line after a fence that closes there. Nothing inside a fenced code
// block is a place. Only complete lines are looked at; the scanner keeps its
// state between calls, so each character is looked at once.

const FENCE_OPEN = /^( {0,3})(`{3,}|~{3,})(.*)$/;

export class BlockScanner {
  constructor() {
    this.position = 0;        // start of the first line not yet looked at
    this.boundaries = [];     // the places found so far, in increasing order
    this.previousBlank = false;
    this.fence = null;        // the open fence: { marker, length, start, contentStart }
  }

  // Looks at the complete lines of `source` not looked at yet. `source`
  // only ever grows: it must begin with the text given before.
  scan(source) {
    for (;;) {
      const end = source.indexOf('\n', this.position);
      if (end < 0) return;
      const start = this.position;
      let line = source.slice(start, end);
      if (line.endsWith('\r')) line = line.slice(0, -1);
      this.position = end + 1;
      if (this.fence) this.inFence(line);
      else this.outsideFence(line, start);
    }
  }

  inFence(line) {
    const { marker, length, indent } = this.fence;
    const closing = line.match(/^( {0,3})(`{3,}|~{3,})[ \t]*$/);
    if (!closing || closing[2][0] !== marker || closing[2].length < length) return;
    this.fence = null;
    this.previousBlank = false;
    if (indent === 0) this.boundaries.push(this.position);
  }

  outsideFence(line, start) {
    const blank = line.trim() === '';
    const atMargin = !blank && !/^[ \t]/.test(line);
    const opening = line.match(FENCE_OPEN);
    // A backtick fence's info text may not hold a backtick.
    const isFence = opening && !(opening[2][0] === '`' && opening[3].includes('`'));
    if (start > 0 && ((atMargin && this.previousBlank) || (isFence && opening[1] === ''))) this.addBoundary(start);
    if (isFence) {
      this.fence = { marker: opening[2][0], length: opening[2].length, indent: opening[1].length, start, contentStart: this.position };
    }
    this.previousBlank = blank;
  }

  addBoundary(at) {
    if (this.boundaries[this.boundaries.length - 1] !== at) this.boundaries.push(at);
  }

  // The fence still open at the end of what was scanned, or null.
  openFence() {
    return this.fence;
  }
}
