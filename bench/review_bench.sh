#!/usr/bin/env bash
# The relay of POST /api/review against the event stream itself, in one run:
# latency from an event leaving a local stand-in for the AI service to its
# text reaching the reader, and orindel-server's memory over a long answer.
#
#   bench/review_bench.sh [EVENTS] [INTERVAL_MS] [STREAM_MB]
#
# EVENTS timed events per round (default 2000), INTERVAL_MS between them
# (default 2), STREAM_MB of text for the memory run (default 100).
# Needs a finished scripts/build; nothing else is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
EVENTS="${1:-2000}"
INTERVAL_MS="${2:-2}"
STREAM_MB="${3:-100}"
BUILD_DIR="${ORINDEL_BUILD_DIR:-build}"
BENCH="$BUILD_DIR/bench/review_bench"
[ -x "$BENCH" ] || { echo "missing $BENCH: run scripts/build first" >&2; exit 1; }
echo "$(nproc) cores"
"$BENCH" "$EVENTS" "$INTERVAL_MS" "$STREAM_MB"
