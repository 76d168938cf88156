#!/usr/bin/env bash
# Quick open over a repository of 50,000 files: GET /api/files against
# `git ls-files` itself, and the page's fuzzy match of a query over the list
# (the page's own module, run by node) against fzf --filter on the same list.
# Targets: the list within 1.5x git's own time, the match under 100 ms.
#   bench/quick_open_bench.sh [FILES]      (RUNS=5 by default)
set -euo pipefail
source "$(dirname "$0")/bench_lib.sh"
FILES="${1:-50000}"
QUERY="${QUERY:-srcmodtest}"

need_tool git git
need_tool fzf fzf
REPO="$BENCH_DIR/quick-open-$FILES"
if [ ! -f "$REPO/.complete" ]; then
  echo "bench: making a repository of $FILES files in $REPO (once)" >&2
  rm -rf "$REPO"
  mkdir -p "$REPO"
  python3 - "$REPO" "$FILES" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
kinds = ["src", "lib", "test", "docs", "tools"]
for i in range(count):
    folder = os.path.join(root, kinds[i % 5], f"module{i // 500:03d}", f"part{i % 7}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"file{i}_{'test' if i % 3 == 0 else 'impl'}.py"), "w") as f:
        f.write("x\n")
PY
  git -C "$REPO" init -q
  git -C "$REPO" add -A
  git -C "$REPO" -c user.email=b@b -c user.name=bench commit -q -m files
  touch "$REPO/.complete"
fi
start_server

LIST="$BENCH_DIR/quick-open-$FILES.list"
git -C "$REPO" ls-files > "$LIST"
echo "repository: $REPO, $(wc -l < "$LIST") files, query \"$QUERY\""
run_orindel() { api_curl -sS -G --data-urlencode "target_dir=$REPO" "${SERVER_URL}api/files"; }
run_git() { git -C "$REPO" ls-files --cached --others --exclude-standard -z; }
run_match() {
  node --input-type=module -e "
    import { readFileSync } from 'node:fs';
    import { bestMatches } from '$ROOT/app/static/js/quick_open_match.js';
    const paths = readFileSync('$LIST', 'utf8').split('\n').filter(Boolean);
    const times = [];
    for (let run = 0; run < 7; ++run) { const t = performance.now(); bestMatches('$QUERY', paths); times.push(performance.now() - t); }
    times.sort((a, b) => a - b);
    console.log(times[3].toFixed(1));"
}
run_fzf() { fzf --filter "$QUERY" < "$LIST"; }

echo "files listed: orindel $(run_orindel | grep -o '","' | wc -l), git $(run_git | tr -cd '\0' | wc -c)"
t_orindel=$(time_runs run_orindel)
t_git=$(time_runs run_git)
echo "list, median of $RUNS runs (s): orindel $t_orindel, git ls-files $t_git"
echo "orindel/git $(ratio "$t_orindel" "$t_git") (target <= 1.5)"
match_ms=$(run_match)
t_fzf=$(time_runs run_fzf)
echo "match, median (ms): orindel $match_ms, fzf --filter $(awk -v s="$t_fzf" 'BEGIN {printf "%.1f", s * 1000}') (target < 100)"
