#!/usr/bin/env bash
# Lists the top folder of a large generated repository through the running
# service (GET /api/explore) and runs `git status --porcelain` alone in the
# same repository, alternately, in one run, and prints both figures.
#
#   bench/explore_bench.sh [FILES] [CHANGES] [ROUNDS]
#
# FILES tracked files (default 50000), CHANGES changed files plus as many
# untracked entries (default 300), ROUNDS timed rounds of each (default 30).
# Needs git and a finished scripts/build; nothing else is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
FILES="${1:-50000}"
CHANGES="${2:-300}"
ROUNDS="${3:-30}"
BUILD_DIR="${ORINDEL_BUILD_DIR:-build}"
BENCH="$BUILD_DIR/bench/explore_bench"
SERVER="$PWD/$BUILD_DIR/orindel-server"
for tool in "$BENCH" "$SERVER"; do
  [ -x "$tool" ] || { echo "missing $tool: run scripts/build first" >&2; exit 1; }
done

WORK="$(mktemp -d)"
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# The machine's git settings stay out of both sides.
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=bench GIT_AUTHOR_EMAIL=bench@localhost GIT_COMMITTER_NAME=bench GIT_COMMITTER_EMAIL=bench@localhost

REPO="$WORK/repo"
echo "generating $FILES files in $REPO"
"$BENCH" generate "$REPO" "$FILES"
git -C "$REPO" init -q -b main
git -C "$REPO" add -A
git -C "$REPO" commit -q -m base
"$BENCH" change "$REPO" "$CHANGES"
git -C "$REPO" status --porcelain >/dev/null  # refresh the index once, as any later run would

mkdir "$WORK/tool"
( cd "$WORK/tool" && exec "$SERVER" >"$WORK/server.out" 2>"$WORK/server.err" ) &
SERVER_PID=$!
for _ in $(seq 100); do
  [ -s "$WORK/server.out" ] && break
  sleep 0.1
done
ADDRESS="$(head -n 1 "$WORK/server.out")"
[ -n "$ADDRESS" ] || { echo "the service did not start" >&2; cat "$WORK/server.err" >&2; exit 1; }

echo "git $(git --version | cut -d' ' -f3), $(nproc) cores"
"$BENCH" measure "$ADDRESS" "$REPO" "$ROUNDS"
