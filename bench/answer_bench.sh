#!/usr/bin/env bash
# A 1 MB AI answer streamed into the AI panel (see answer_bench.mjs).
#
#   RUNS=5 bench/answer_bench.sh
#
# Needs a finished scripts/build and node_modules (scripts/setup).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ORINDEL_BUILD_DIR:-build}"
export ORINDEL_SERVER="$PWD/$BUILD_DIR/orindel-server"
[ -x "$ORINDEL_SERVER" ] || { echo "missing $ORINDEL_SERVER: run scripts/build first" >&2; exit 1; }
exec node bench/answer_bench.mjs
