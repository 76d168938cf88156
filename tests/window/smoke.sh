#!/usr/bin/env bash
# Window smoke test, run under Xvfb: the desktop program opens its window, the
# page loads and calls the service, and closing the window ends the process
# with exit code 0.
#
# usage: smoke.sh ORINDEL_EXECUTABLE CLOSE_WINDOW_HELPER
set -euo pipefail
ORINDEL="$(realpath "$1")"
CLOSE_WINDOW="$(realpath "$2")"

work="$(mktemp -d)"
trap 'if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT

# A packaged layout whose start page reports what the service answered, so
# the test can see that the page loaded and reached the service.
mkdir -p "$work/tool/app/static" "$work/proj"
cp "$ORINDEL" "$work/tool/orindel"
cat > "$work/tool/app/static/index.html" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>smoke</title></head><body>
<script>
fetch('/api/init_state').then(r => r.json()).then(state => fetch('/api/log/error', {
  method: 'POST', headers: {'Content-Type': 'application/json'},
  body: JSON.stringify({message: 'page saw ' + state.target_dir, source: 'index.html',
                        lineno: 1, colno: 1, error_str: 'smoke'})
}));
</script></body></html>
HTML

cd "$work"
"$work/tool/orindel" "$work/proj" &
pid=$!

for _ in $(seq 1 120); do
  if grep -q "page saw $work/proj" "$work/tool/error.log" 2>/dev/null; then break; fi
  if ! kill -0 "$pid" 2>/dev/null; then echo "orindel ended before the page loaded"; exit 1; fi
  sleep 0.5
done
grep -q "page saw $work/proj" "$work/tool/error.log" || { echo "the page never reached the service"; exit 1; }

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
