// What the failure marker at the end of a streamed answer tells the user, in
// words: the provider's own message when its error answer carries one (not
// the raw JSON), "接続できませんでした" when the AI service could not be
// reached at all, and whether any of the answer had arrived before.
//
// The marker is "[⚠️ " + text + "]", one of:
//   "{Gemini|OpenAI} API エラー ({status}): {body}"
//   "通信エラーが発生しました: {error}" (Gemini), "OpenAI 通信エラー: {error}"
//   a fixed sentence for a read that timed out.
// {error} is the HTTP client's (libcurl's) description of the failure.

const STATUS_MARKER = /^(Gemini|OpenAI) API エラー \((\d+)\): ([\s\S]*)$/;
const CONNECTION_MARKER = /^(?:通信エラーが発生しました|OpenAI 通信エラー): ([\s\S]*)$/;
// libcurl's words for a connection that was never made: refused, no such
// host, or no answer to the connection attempt.
const NOT_CONNECTED = /Failed to connect|Couldn't connect|Connection refused|Could not resolve|Connection timed out/i;
// A body without a message of its own is shown as it came, up to this length.
const RAW_BODY_LIMIT = 500;

export const NOT_REACHED = '接続できませんでした';

// The text inside "[⚠️ " and "]".
function markerText(marker) {
  return marker.replace(/^\[\u26A0\uFE0F? ?/, '').replace(/\]$/, '');
}

// `error.message` of a JSON error document; Gemini may wrap the document in
// an array.
export function providerMessage(body) {
  let document;
  try {
    document = JSON.parse(body);
  } catch {
    return null;
  }
  if (Array.isArray(document)) document = document[0];
  const message = document?.error?.message;
  return typeof message === 'string' && message.trim() ? message.trim() : null;
}

function shortened(text) {
  const trimmed = text.trim();
  return trimmed.length > RAW_BODY_LIMIT ? `${trimmed.slice(0, RAW_BODY_LIMIT)}…` : trimmed;
}

// What went wrong, as one line to show: the marker's own words with the
// provider's message in place of its error document.
export function failureLine(marker) {
  const text = markerText(marker);
  const status = STATUS_MARKER.exec(text);
  if (status) {
    const [, provider, code, body] = status;
    const said = providerMessage(body) ?? shortened(body);
    return said ? `${provider} API エラー (${code}): ${said}` : `${provider} API エラー (${code})`;
  }
  const connection = CONNECTION_MARKER.exec(text);
  if (connection && NOT_CONNECTED.test(connection[1])) return `${NOT_REACHED}: ${connection[1].trim()}`;
  return text;
}

// The alert's lines and the status line for an answer that failed with
// `line` (see failureLine); `arrived` says whether any answer text came
// before the failure.
export function describeFailure(line, { arrived }) {
  return {
    lines: [line,
      arrived ? 'ここまでに届いた回答を下に表示しています。' : '回答は届いていません。'],
    status: arrived ? '回答の途中でエラーになりました。' : '回答を受け取れませんでした。',
  };
}
