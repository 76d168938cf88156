#!/usr/bin/env bash
# POST /api/fix beside GNU diff on pairs of real source files (1,000, 10,000,
# 100,000 and 1,000,000 lines, about 1% of lines changed), and on brace-heavy pairs.
# The corpus is the C++ standard library headers installed on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ORINDEL_BUILD_DIR:-build}"

if ! command -v diff >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -q diffutils
fi
[ -x "$BUILD_DIR/bench/fix_bench" ] || { echo "missing $BUILD_DIR/bench/fix_bench: run scripts/build first" >&2; exit 1; }

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

corpus_dir="$(ls -d /usr/include/c++/*/ | sort -V | tail -n 1)"
find "$corpus_dir" -type f | LC_ALL=C sort | xargs cat > "$work/corpus.txt"
echo "corpus: $corpus_dir ($(wc -l < "$work/corpus.txt") lines); $(diff --version | head -n 1)"

mkdir -p "$work/tool"
(cd "$work/tool" && exec "$OLDPWD/$BUILD_DIR/orindel-server") > "$work/server.out" 2> "$work/server.err" &
server_pid=$!
address=""
for _ in $(seq 200); do
  address="$(head -n 1 "$work/server.out" 2>/dev/null || true)"
  [ -n "$address" ] && break
  sleep 0.05
done
[ -n "$address" ] || { echo "orindel-server did not start" >&2; cat "$work/server.err" >&2; exit 1; }

# FIX_MAX_LINES (bench/run's short size) leaves out the larger pairs. Both
# sides are timed in the same run, so a busy machine slows both.
"$BUILD_DIR/bench/fix_bench" "$address" "$work/corpus.txt" "$work" ${FIX_MAX_LINES:+"$FIX_MAX_LINES"}
