// The text of a streamed AI answer, told apart from the failure marker the
// service may end it with: a last piece that begins with a blank line and
// "[⚠️ " and ends with "]". While the answer streams, text that may be the
// start of a marker is held back, so a marker never flashes up as answer
// text; once the stream ends, it is either the marker or handed on after all.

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
    this.received = '';
    this.handedOn = 0;        // how much of `received` is answer text for sure
    this.markerFrom = -1;     // where the first possible marker begins
  }

  // Takes the next decoded piece of the body; answers the text that is now
  // known to be answer text (possibly empty).
  push(piece) {
    this.received += piece;
    if (this.markerFrom < 0) {
      // Whatever was held back begins at `handedOn`, so a marker split
      // between two pieces is found too.
      const found = this.received.indexOf(MARKER_START, this.handedOn);
      if (found >= 0) this.markerFrom = found;
    }
    const safeEnd = this.markerFrom >= 0
      ? this.markerFrom
      : this.received.length - partialPrefixLength(this.received, MARKER_START);
    const text = this.received.slice(this.handedOn, safeEnd);
    this.handedOn = safeEnd;
    return text;
  }

  // The body ended (`complete`) or was cut off. Answers the rest of the
  // answer text and the marker's text without its leading blank line, or
  // null when there is none. Only a complete body can end with a marker.
  end({ complete = true } = {}) {
    const last = this.received.lastIndexOf(MARKER_START);
    const isMarker = complete && last >= this.handedOn && this.received.endsWith(']');
    const restEnd = isMarker ? last : this.received.length;
    const rest = this.received.slice(this.handedOn, restEnd);
    this.handedOn = restEnd;
    return { rest, marker: isMarker ? this.received.slice(last + 2) : null };
  }

  isEmpty() {
    return this.handedOn === 0;
  }

  // The answer text handed on so far: the whole answer once `end` ran.
  text() {
    return this.received.slice(0, this.handedOn);
  }
}
