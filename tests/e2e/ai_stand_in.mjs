// A stand-in for the Gemini and OpenAI APIs on a loopback port, which
// config.ini points the service at with base_url: each test says how the
// next streamed answer goes, in the event format of the API that was asked. It also counts every other request it gets, so a test can tell
// whether the page ever asked it for a picture or followed a link.
import { createServer } from 'node:http';

// One event of the streamed answer, as the Gemini API writes it.
export function geminiEvent(text) {
  return `data: ${JSON.stringify({ candidates: [{ content: { parts: [{ text }] } }] })}\r\n\r\n`;
}

// The same as the OpenAI API writes it.
export function openaiEvent(text) {
  return `data: ${JSON.stringify({ choices: [{ index: 0, delta: { content: text } }] })}\n\n`;
}

const isReview = (path) => path.includes(':streamGenerateContent') || path === '/v1/chat/completions';

// config.ini for a service whose AI services are the stand-in at `origin`,
// `provider` chosen.
export function standInConfig(origin, provider = 'gemini') {
  return `[AI]\nprovider = ${provider}\n\n[GEMINI]\napi_key = stand-in-key\nmodel = gemini-stand-in\nbase_url = ${origin}\n\n` +
    `[OPENAI]\napi_key = stand-in-key\nmodel = gpt-stand-in\nbase_url = ${origin}\n`;
}

// A promise with its resolve function, for a test to release a step.
export function signal() {
  let release;
  const promise = new Promise((resolve) => { release = resolve; });
  return { promise, release };
}

function write(res, data) {
  return new Promise((resolve) => { if (res.write(data)) resolve(); else res.once('drain', resolve); });
}

export async function startStandIn() {
  const requests = [];
  let answer = async (stream) => { await stream.end(); };
  const server = createServer((req, res) => {
    const record = { method: req.method, path: req.url, body: '', closed: signal() };
    requests.push(record);
    res.on('close', () => record.closed.release(!res.writableFinished));
    req.setEncoding('utf8');
    req.on('data', (piece) => { record.body += piece; });
    req.on('end', () => {
      if (!isReview(req.url)) {
        res.writeHead(404, { 'Content-Type': 'text/plain' });
        res.end('not here');
        return;
      }
      const event = req.url.includes(':streamGenerateContent') ? geminiEvent : openaiEvent;
      // What a script may do with the answer.
      const stream = {
        record,
        async begin() {
          if (!res.headersSent) res.writeHead(200, { 'Content-Type': 'text/event-stream' });
        },
        async send(text) { await this.begin(); await write(res, event(text)); },
        async fail(status, body) { res.writeHead(status, { 'Content-Type': 'application/json' }); res.end(body); },
        async drop() { await this.begin(); res.socket.destroy(); },
        async end() { await this.begin(); res.end(); },
        open() { return !res.destroyed && !res.writableEnded; },
      };
      answer(stream).catch(() => res.destroy());
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    port,
    origin: `http://127.0.0.1:${port}`,
    requests,
    // `script(stream)` writes the next answers.
    answerWith(script) { answer = script; },
    reviews() { return requests.filter((request) => isReview(request.path)); },
    others() { return requests.filter((request) => !isReview(request.path)); },
    close() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
