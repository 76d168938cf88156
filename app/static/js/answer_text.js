// The text of a streamed AI answer, told apart from the failure marker the
// service may end it with: a last piece that begins with a blank line and
// "[⚠️ " and ends with "]". While the answer streams, text that may be the
// start of a marker is held back, so a marker never flashes up as answer
// text; once the stream ends, it is either the marker or handed on after all.
// Only the held-back text is ever searched, so each piece costs its own
// length however long the answer grows.

export const MARKER_START = '\n\n[\u26A0\uFE0F ';

// The length of the longest end of `text` that is a beginning of `pattern`.
function partialPrefixLength(text, pattern) {
  for (let length = Math.min(pattern.length - 1, text.length); length > 0; length--) {
    if (pattern.startsWith(text.slice(text.length - length))) return length;
  }
  return 0;
}

export class AnswerText {
  constructor() {
    this.pieces = [];         // the answer text handed on, piece by piece
    this.length = 0;
    this.held = '';           // text held back: a possible marker and what follows
    this.holding = false;     // whether `held` begins with a whole marker start
  }

  // Takes the next decoded piece of the body; answers the text that is now
  // known to be answer text (possibly empty).
  push(piece) {
    this.held += piece;
    if (this.holding) return '';
    let safeEnd;
    const found = this.held.indexOf(MARKER_START);
    if (found >= 0) {
      this.holding = true;
      safeEnd = found;
    } else {
      safeEnd = this.held.length - partialPrefixLength(this.held, MARKER_START);
    }
    const text = this.held.slice(0, safeEnd);
    this.held = this.held.slice(safeEnd);
    this.handOn(text);
    return text;
  }

  // The body ended (`complete`) or was cut off. Answers the rest of the
  // answer text and the marker's text without its leading blank line, or
  // null when there is none. Only a complete body can end with a marker,
  // and the marker is always its last piece.
  end({ complete = true } = {}) {
    const last = this.held.lastIndexOf(MARKER_START);
    const isMarker = complete && last >= 0 && this.held.endsWith(']');
    const rest = isMarker ? this.held.slice(0, last) : this.held;
    const marker = isMarker ? this.held.slice(last + 2) : null;
    this.held = '';
    this.holding = false;
    this.handOn(rest);
    return { rest, marker };
  }

  handOn(text) {
    if (!text) return;
    this.pieces.push(text);
    this.length += text.length;
  }

  isEmpty() {
    return this.length === 0;
  }

  // The answer text handed on so far: the whole answer once `end` ran.
  text() {
    if (this.pieces.length > 1) this.pieces = [this.pieces.join('')];
    return this.pieces[0] || '';
  }
}
