#!/usr/bin/env bash
# Window smoke test, run under Xvfb, on the real pages: the desktop program
# opens its window on a file, the page opens the search page in a second
# window (Ctrl+Shift+F), closing the window with unsaved edits is held back
# by the page until it is answered, and closing the window ends the process
# with exit code 0.
#
# usage: smoke.sh ORINDEL_EXECUTABLE CLOSE_WINDOW_HELPER PRESS_KEYS_HELPER STATIC_DIR
set -euo pipefail
ORINDEL="$(realpath "$1")"
CLOSE_WINDOW="$(realpath "$2")"
PRESS_KEYS="$(realpath "$3")"
STATIC_DIR="$(realpath "$4")"

work="$(mktemp -d)"
trap 'if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT

# A packaged layout with the real pages.
mkdir -p "$work/tool/app" "$work/proj"
cp "$ORINDEL" "$work/tool/orindel"
ln -s "$STATIC_DIR" "$work/tool/app/static"
printf 'hello\n' > "$work/proj/a.txt"

alive() { kill -0 "$pid" 2>/dev/null; }
fail() { echo "window smoke test: $*"; [ -f "$work/tool/error.log" ] && cat "$work/tool/error.log"; exit 1; }

cd "$work"
"$work/tool/orindel" "$work/proj/a.txt" &
pid=$!

# The page is ready once its shortcut opens the search page's own window,
# titled by that page.
opened=""
for _ in $(seq 1 60); do
  alive || fail "orindel ended before the page loaded"
  "$PRESS_KEYS" Orindel ctrl+shift+f >/dev/null 2>&1 || true
  sleep 1
  if "$CLOSE_WINDOW" "検索 - Orindel"; then opened=yes; break; fi
done
[ -n "$opened" ] || fail "the search page never opened from the main page"
sleep 1
alive || fail "closing the search page's window ended the program"

# Keys reach the editor once it has the focus: type and save until the file
# on disk shows the typing, so the edit below is known to land.
typed=""
for _ in $(seq 1 30); do
  alive || fail "orindel ended while keys were typed"
  "$PRESS_KEYS" Orindel x ctrl+s >/dev/null 2>&1 || true
  sleep 0.5
  if grep -q 'x' "$work/proj/a.txt"; then typed=yes; break; fi
done
[ -n "$typed" ] || fail "keys typed in the window never reached the editor"
sleep 0.5

# An unsaved edit: the page holds the window open when it is closed, and
# asks; the answer here is Escape.
"$PRESS_KEYS" Orindel y
sleep 1
"$CLOSE_WINDOW" Orindel || fail "no window titled Orindel"
sleep 3
alive || fail "the window closed over unsaved edits without asking"
"$PRESS_KEYS" Orindel Escape
sleep 1

# Where the answer kept the page, save and close again: then the window
# closes at once. Either way the program ends with exit code 0.
if "$PRESS_KEYS" Orindel ctrl+s; then
  for _ in $(seq 1 40); do
    grep -q 'y' "$work/proj/a.txt" && break
    sleep 0.25
  done
  grep -q 'y' "$work/proj/a.txt" || fail "Ctrl+S in the window did not save the edit ($(cat "$work/proj/a.txt"))"
  "$CLOSE_WINDOW" Orindel || fail "no window titled Orindel"
fi
for _ in $(seq 1 40); do
  alive || break
  sleep 0.25
done
alive && fail "orindel still runs after its window was closed"
set +e
wait "$pid"
status=$?
set -e
pid=
[ "$status" -eq 0 ] || fail "orindel ended with exit code $status"
if [ -f "$work/tool/error.log" ] && grep -q 'Frontend JS Error' "$work/tool/error.log"; then
  fail "the pages reported script failures in the window"
fi
# The window's size and place are kept for the next start, and the window
# fitted the 1400x900 screen.
[ -f "$work/tool/window.json" ] || fail "no window.json after the window closed"
width="$(grep -oP '"width":\s*\K[0-9]+' "$work/tool/window.json")"
height="$(grep -oP '"height":\s*\K[0-9]+' "$work/tool/window.json")"
{ [ -n "$width" ] && [ "$width" -le 1400 ] && [ -n "$height" ] && [ "$height" -le 900 ]; } ||
  fail "window.json holds no size that fits the screen: $(cat "$work/tool/window.json")"
echo "window smoke test: passed"
