#!/usr/bin/env bash
# Builds the fix-merge fuzzer with clang's libFuzzer (outside the CMake build)
# and runs it for FUZZ_SECONDS (default 300). Findings land in
# build/fuzz/findings; the growing corpus in build/fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ORINDEL_BUILD_DIR:-build}"
OUT="$BUILD_DIR/fuzz"
SECONDS_TO_RUN="${FUZZ_SECONDS:-300}"

missing=()
for pkg in clang libclang-rt-14-dev libicu-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

mkdir -p "$OUT/corpus" "$OUT/findings"
# Compiling takes the build lock shared by all work trees.
flock /tmp/orindel-build.lock clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc -Itests \
  fuzz/fix_fuzz.cpp \
  src/app/platform/text.cpp src/app/platform/system_name.cpp \
  src/app/services/fix/line_matcher.cpp src/app/services/fix/comment_lines.cpp src/app/services/fix/code_fix.cpp \
  tests/support/reference_line_matcher.cpp \
  -licuuc -o "$OUT/fix_fuzz"

# Seeds: control byte, NUL, original, NUL, AI text.
seed() { printf "$2" > "$OUT/corpus/seed-$1"; }
seed comment '\001\000def f():\n    # why\n    return 1\n\000def f():\n    return 1\n'
seed note '\000f() {\n  a();\n  b();\n}\000f() {\n  // ...\n  c();\n}'
seed bat '\005\000REM a\r\nRemote b\r\nrename c\r\necho\000echo'
seed breaks '\002\000a\013b\014c\302\205d\342\200\250e\rf\r\n\000a b\n\n}\n}\n'

exec "$OUT/fix_fuzz" "$OUT/corpus" -dict=fuzz/fix_fuzz.dict -max_len=8192 \
  -max_total_time="$SECONDS_TO_RUN" -artifact_prefix="$OUT/findings/" -print_final_stats=1
