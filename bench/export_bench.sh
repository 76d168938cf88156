#!/usr/bin/env bash
# /api/export_notebook against concatenating the same files with cat (found
# by find with the export's rules: the 14 suffixes, the five skipped folder
# names, files up to 512000 bytes). Target: within 1.5x of find | xargs cat.
#   bench/export_bench.sh      (RUNS=5 by default)
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"

bench_tree
tree_summary
mkdir -p "$BENCH_DIR/home/Downloads"
start_server HOME="$BENCH_DIR/home"

EXTENSIONS=(php js html py css json md cs java ts vue sql sh bat)
SKIPPED=(.git __pycache__ vendor node_modules lib tool)
prune=()
for d in "${SKIPPED[@]}"; do prune+=(-name "$d" -o); done
names=()
for e in "${EXTENSIONS[@]}"; do names+=(-iname "*.$e" -o); done
CAT_OUT="$BENCH_DIR/cat-output.md"
EXPORT_OUT="$BENCH_DIR/home/Downloads/NotebookLM_Source_tree.md"

run_orindel() {
  api_curl -sS -H 'Content-Type: application/json' \
    -d "{\"filepath\": \"$TREE\", \"code\": \"\"}" "${SERVER_URL}api/export_notebook"
}
run_cat() {
  find "$TREE" -type d \( "${prune[@]::${#prune[@]}-1}" \) -prune -o \
    -type f \( "${names[@]::${#names[@]}-1}" \) -size -512001c -print0 | xargs -0 cat >"$CAT_OUT"
}

run_orindel >/dev/null
run_cat
echo "output: orindel $(stat -c %s "$EXPORT_OUT") bytes ($(grep -c '^## File: ' "$EXPORT_OUT") files), cat $(stat -c %s "$CAT_OUT") bytes"
t_orindel=$(time_runs run_orindel)
t_cat=$(time_runs run_cat)
echo "median of $RUNS runs (s): orindel $t_orindel, find | xargs cat $t_cat"
echo "orindel/cat $(ratio "$t_orindel" "$t_cat") (target <= 1.5)"
rm -f "$CAT_OUT"
