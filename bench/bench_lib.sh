# Shared by the benchmark scripts (sourced, not run).
#
# bench_tree: a large tree of real sources copied once into $BENCH_DIR/tree
#   (system headers, the Python libraries, the Node packages, a Python SDK and
#   the package documentation: about 70,000 files, 1 GB). The copies are
#   renamed where needed so that no top folder is skipped by name; the
#   node_modules and lib folders inside them stay and are skipped as usual.
# need_tool: installs a tool that only the benchmarks use (Debian package).
# start_server: orindel-server in its own program folder beside the tree.
# time_runs: the median wall time of several runs of a command, in seconds.

BENCH_DIR="${ORINDEL_BENCH_DIR:-/tmp/orindel-bench}"
TREE="$BENCH_DIR/tree"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SERVER="${ORINDEL_BUILD_DIR:-$ROOT/build}/orindel-server"
RUNS="${RUNS:-5}"

need_tool() {  # need_tool COMMAND DEBIAN_PACKAGE: installs the package when the command is missing
  if command -v "$1" >/dev/null 2>&1; then return; fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get install -y -q --no-install-recommends "$2" >/dev/null
}

bench_tree() {
  if [ -f "$TREE/.complete" ]; then return; fi
  echo "bench: copying sources into $TREE (once)" >&2
  rm -rf "$TREE"
  mkdir -p "$TREE"
  local source target
  for pair in /usr/include:include /usr/lib/python3.11:python3.11 /usr/lib/python3:python3-dist \
              /usr/lib/node_modules:node-packages /usr/lib/google-cloud-sdk/lib:cloud-sdk \
              /usr/share/doc:doc; do
    source="${pair%%:*}"
    target="${pair##*:}"
    if [ -d "$source" ]; then cp -a "$source" "$TREE/$target"; fi
  done
  touch "$TREE/.complete"
}

tree_summary() {
  local files bytes
  files=$(find "$TREE" -type f | wc -l)
  bytes=$(du -sh "$TREE" | cut -f1)
  echo "tree: $TREE, $files files, $bytes"
}

SERVER_PID=""
SERVER_URL=""    # http://127.0.0.1:PORT/
SERVER_TOKEN=""  # the access token every request carries (see api_curl)
start_server() {  # start_server [VAR=value ...] : environment for the server
  if [ ! -x "$SERVER" ]; then echo "bench: build first (scripts/build)" >&2; exit 1; fi
  need_tool curl curl
  mkdir -p "$BENCH_DIR/tool"
  local out="$BENCH_DIR/server.out"
  (cd "$BENCH_DIR/tool" && exec env "$@" "$SERVER" >"$out" 2>&1) &
  SERVER_PID=$!
  local first=""
  for _ in $(seq 1 100); do
    first=$(head -n 1 "$out" 2>/dev/null || true)
    case "$first" in http://*) break ;; esac
    sleep 0.1
  done
  # The first line is http://127.0.0.1:PORT/?token=TOKEN.
  SERVER_URL="${first%%\?token=*}"
  SERVER_TOKEN="${first##*\?token=}"
  trap stop_server EXIT
}

stop_server() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  SERVER_PID=""
}

api_curl() {  # curl with the service's access token
  curl -H "Authorization: Bearer $SERVER_TOKEN" "$@"
}

time_runs() {  # time_runs COMMAND... : prints the median of $RUNS runs after one warm-up run
  "$@" >/dev/null 2>&1 || true
  local times=() start end
  for _ in $(seq 1 "$RUNS"); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=("$(( (end - start) / 1000000 ))")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.3f\n", a[int((NR+1)/2)]/1000}'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
