#!/usr/bin/env bash
# orindel-server's resident memory around large POST /api/fix requests, read
# from /proc: idle after start, the peak of one request set against its
# body, then CONCURRENT requests at once, and the idle footprint after each.
#
#   bench/memory_bench.sh [BODY_MB] [CONCURRENT]
#
# BODY_MB is the size of each request body (default 75), CONCURRENT the
# number sent at once (default 6). Targets: the idle footprint comes back to
# within 20 MB of the start, and a request peaks at no more than 3x its body.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh
BODY_MB="${1:-75}"
CONCURRENT="${2:-6}"
work="$(mktemp -d)"
trap 'stop_server; rm -rf "$work"' EXIT

# A body of two texts of real sources (the C++ headers, repeated), the AI
# text with one line in a hundred changed.
corpus_dir="$(ls -d /usr/include/c++/*/ | sort -V | tail -n 1)"
find "$corpus_dir" -type f | LC_ALL=C sort | xargs cat > "$work/corpus.txt"
python3 - "$work/corpus.txt" "$BODY_MB" "$work/body.json" <<'PY'
import json, sys
corpus = open(sys.argv[1], encoding="utf-8", errors="replace").read()
half = int(float(sys.argv[2]) * 1024 * 1024 / 2)
original = (corpus * (half // len(corpus) + 1))[:half]
lines = original.split("\n")
ai = "\n".join(line + " // changed" if k % 100 == 7 else line for k, line in enumerate(lines))
with open(sys.argv[3], "w", encoding="utf-8") as out:
    json.dump({"filepath": "bench.cpp", "original_code": original, "ai_code": ai, "fix_mode": "safe"}, out,
              ensure_ascii=False)
PY
body_bytes=$(stat -c %s "$work/body.json")

start_server
kib() { awk -v f="$1:" '$1 == f {print $2}' "/proc/$SERVER_PID/status"; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
post_fix() {
  api_curl -s -o /dev/null -w '%{http_code}\n' -H 'Content-Type: application/json' \
    --data-binary "@$work/body.json" "${SERVER_URL}api/fix"
}
settle() { sleep 1; }

api_curl -s -o /dev/null "${SERVER_URL}api/init_state"
settle
start=$(kib VmRSS)
echo "body: $(mb $((body_bytes / 1024))) MB; idle after start: $(mb "$start") MB"

post_fix >/dev/null
settle
peak_one=$(kib VmHWM)
after_one=$(kib VmRSS)
echo "one request: peak $(mb "$peak_one") MB, $(awk -v p="$peak_one" -v s="$start" -v b="$body_bytes" \
  'BEGIN {printf "%.2f", (p - s) * 1024 / b}')x its body above idle; idle after $(mb "$after_one") MB" \
  "($(awk -v a="$after_one" -v s="$start" 'BEGIN {printf "%+.1f", (a - s) / 1024}') MB)"

requests=()
for _ in $(seq "$CONCURRENT"); do
  post_fix >/dev/null &
  requests+=($!)
done
wait "${requests[@]}"
settle
peak_all=$(kib VmHWM)
after_all=$(kib VmRSS)
echo "$CONCURRENT at once: peak $(mb "$peak_all") MB; idle after $(mb "$after_all") MB" \
  "($(awk -v a="$after_all" -v s="$start" 'BEGIN {printf "%+.1f", (a - s) / 1024}') MB)"
