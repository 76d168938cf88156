#!/usr/bin/env bash
# Window glyph test, run under Xvfb: the desktop program opens its window, the
# page loads and calls the service, Japanese text is drawn with real glyphs
# (the screenshot is kept for a look), and closing the window ends the
# process with exit code 0.
#
# usage: glyphs.sh ORINDEL_EXECUTABLE CLOSE_WINDOW_HELPER SCREENSHOT_HELPER GLYPH_CHECK SCREENSHOT.ppm
set -euo pipefail
ORINDEL="$(realpath "$1")"
CLOSE_WINDOW="$(realpath "$2")"
SCREENSHOT="$(realpath "$3")"
GLYPH_CHECK="$(realpath "$4")"
SCREENSHOT_FILE="$5"

if [ -z "$(fc-list :lang=ja family)" ]; then
  echo "no font with Japanese glyphs is installed: run scripts/setup"
  exit 1
fi

work="$(mktemp -d)"
trap 'if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT

# A packaged layout whose start page reports what the service answered, so
# the test can see that the page loaded and reached the service. It shows a
# Japanese label, and three characters each alone on a background of its own
# colour for the glyph check; it reports once its fonts are ready and drawn
# (from a script file: the pages' content policy allows no inline script).
mkdir -p "$work/tool/app/static" "$work/proj"
cp "$ORINDEL" "$work/tool/orindel"
SAMPLE_BACKGROUNDS=(ff0000 0000ff 00ff00)
cat > "$work/tool/app/static/index.html" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>smoke</title>
<style>
  body { margin: 16px; background: #fff; color: #000; font-family: sans-serif; }
  h1 { font-size: 32px; }
  .sample { display: inline-block; width: 96px; height: 96px; margin-right: 16px;
            font-size: 64px; line-height: 96px; text-align: center; }
</style></head><body>
<h1>日本語の表示：ファイルを保存しました。</h1>
<span class="sample" style="background: #ff0000">日</span><span class="sample" style="background: #0000ff">本</span><span class="sample" style="background: #00ff00">語</span>
<script src="/static/smoke.js"></script>
</body></html>
HTML
cat > "$work/tool/app/static/smoke.js" <<'JS'
const drawn = document.fonts.ready.then(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
// The window opens the start address, which carries the access token.
const authorization = 'Bearer ' + new URLSearchParams(location.search).get('token');
Promise.all([fetch('/api/init_state', {headers: {Authorization: authorization}}).then(r => r.json()), drawn]).then(([state]) => fetch('/api/log/error', {
  method: 'POST', headers: {'Content-Type': 'application/json', Authorization: authorization},
  body: JSON.stringify({message: 'page saw ' + state.target_dir, source: 'index.html',
                        lineno: 1, colno: 1, error_str: 'smoke'})
}));
JS

cd "$work"
"$work/tool/orindel" "$work/proj" &
pid=$!

for _ in $(seq 1 120); do
  if grep -q "page saw $work/proj" "$work/tool/error.log" 2>/dev/null; then break; fi
  if ! kill -0 "$pid" 2>/dev/null; then echo "orindel ended before the page loaded"; exit 1; fi
  sleep 0.5
done
grep -q "page saw $work/proj" "$work/tool/error.log" || { echo "the page never reached the service"; exit 1; }

"$SCREENSHOT" Orindel "$SCREENSHOT_FILE" || { echo "no screenshot of the window titled Orindel"; exit 1; }
echo "screenshot: $SCREENSHOT_FILE"
"$GLYPH_CHECK" "$SCREENSHOT_FILE" "${SAMPLE_BACKGROUNDS[@]}" || { echo "Japanese text is not drawn with glyphs"; exit 1; }

"$CLOSE_WINDOW" Orindel || { echo "no window titled Orindel"; exit 1; }
for _ in $(seq 1 40); do
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.25
done
if kill -0 "$pid" 2>/dev/null; then echo "orindel still runs after its window was closed"; exit 1; fi
set +e
wait "$pid"
status=$?
set -e
pid=
if [ "$status" -ne 0 ]; then echo "orindel ended with exit code $status"; exit 1; fi
echo "window smoke test: 1 passed, 0 failed"
