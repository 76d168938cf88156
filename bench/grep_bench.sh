#!/usr/bin/env bash
# /api/grep against grep -rFi and ripgrep (rg -F -i) over the same files: the
# 22 suffixes, the four skipped folder names, files up to 1 MiB for ripgrep.
# The keyword matches fewer than 500 lines, so every tool walks the whole
# tree. Targets: no slower than 1.5x ripgrep, faster than grep.
#   bench/grep_bench.sh [KEYWORD]      (RUNS=5 by default)
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
KEYWORD="${1:-deprecated since version}"

need_tool rg ripgrep

bench_tree
tree_summary
start_server

EXTENSIONS=(php js html py css json md cs java jsp ts tsx jsx vue bat cmd sh vb gd cpp h verse)
SKIPPED=(.git __pycache__ vendor node_modules)
grep_args=(-rFin)
rg_args=(-F -i -n --no-ignore --hidden --no-messages --max-filesize 1M)
for e in "${EXTENSIONS[@]}"; do grep_args+=("--include=*.$e"); rg_args+=(--iglob "*.$e"); done
for d in "${SKIPPED[@]}"; do grep_args+=("--exclude-dir=$d"); rg_args+=(--glob "!$d/"); done

run_orindel() { api_curl -sS -G --data-urlencode "target_dir=$TREE" --data-urlencode "keyword=$KEYWORD" "${SERVER_URL}api/grep"; }
run_grep() { grep "${grep_args[@]}" -- "$KEYWORD" "$TREE"; }
run_rg() { rg "${rg_args[@]}" -- "$KEYWORD" "$TREE"; }

echo "keyword: \"$KEYWORD\""
echo "matching lines: orindel $(run_orindel | grep -o '"line":' | wc -l), grep $(run_grep | wc -l), rg $(run_rg | wc -l)"
t_orindel=$(time_runs run_orindel)
t_grep=$(time_runs run_grep)
t_rg=$(time_runs run_rg)
echo "median of $RUNS runs (s): orindel $t_orindel, grep -rFi $t_grep, rg -F -i $t_rg"
echo "orindel/rg $(ratio "$t_orindel" "$t_rg") (target <= 1.5), orindel/grep $(ratio "$t_orindel" "$t_grep") (target < 1)"
