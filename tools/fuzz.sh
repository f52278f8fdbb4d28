#!/usr/bin/env bash
# tools/fuzz.sh [SECONDS] [libFuzzer flags...]
#
# Fuzzes the movie path (load, header listing, set-up, every frame read,
# every writer) with libFuzzer for SECONDS (default 120), in one process
# pinned to one core (FUZZ_CPU, default 0; FUZZ_CPU= leaves it unpinned).
# Builds build/fuzz with clang-14. Starts from the seeds (valid movies of
# every kind, qmvseeds) and the hostile corpus (qmvcorpus), with the
# dictionary tests/fuzz/qmv.dict. Findings (crash-*, timeout-*, oom-*,
# slow-unit-*) land in build/fuzz/findings, the grown corpus in
# build/fuzz/corpus, the fuzzer's output in build/fuzz/fuzz.log.
# Further flags go to libFuzzer as they are (-jobs=N -workers=N for more
# processes).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-120}
shift || true
CXX=${CXX:-clang++-14}
CC=${CC:-clang-14}
FUZZ_CPU=${FUZZ_CPU-0}
DIR=build/fuzz

# clang and its libFuzzer runtime are not part of the ordinary build.
missing() {
  echo "tools/fuzz.sh: $1" >&2
  echo "  Fuzzing needs clang 14 and its sanitizer and libFuzzer runtimes:" >&2
  echo "  sudo apt-get install clang-14 libclang-rt-14-dev" >&2
  exit 1
}
command -v "$CXX" >/dev/null || missing "no $CXX"
command -v "$CC" >/dev/null || missing "no $CC"
RUNTIME_DIR=$("$CXX" --print-runtime-dir 2>/dev/null || true)
[[ -f $RUNTIME_DIR/libclang_rt.fuzzer-x86_64.a ]] || missing "no libFuzzer runtime (libclang_rt.fuzzer) beside $CXX"

if [[ ! -f $DIR/CMakeCache.txt ]]; then
  mkdir -p "$DIR"
  cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMV_FUZZ=ON -DQMV_WERROR=OFF \
    -DQMV_BENCH=OFF -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_C_COMPILER="$CC" >"$DIR.configure.log"
fi
cmake --build "$DIR" --target qmvfuzz qmvcorpus qmvseeds

# Seeds: the valid movies and those hostile movies that are files (a pipe
# or a folder would stop the fuzzer).
SEEDS=$DIR/seeds
rm -rf "$SEEDS" "$DIR/hostile"
mkdir -p "$SEEDS" "$DIR/corpus" "$DIR/findings"
"$DIR/qmvseeds" "$SEEDS" >/dev/null
"$DIR/qmvcorpus" "$DIR/hostile" >/dev/null
find "$DIR/hostile" -maxdepth 1 -type f -exec cp {} "$SEEDS/" \;

PIN=()
if [[ -n $FUZZ_CPU ]] && command -v taskset >/dev/null; then
  PIN=(taskset -c "$FUZZ_CPU")
fi

# A frame read must end within 10 s and no allocation may exceed 2 GiB
# (the viewer's largest buffer block is 768 MiB).
set +e
ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 \
  "${PIN[@]}" "$DIR/qmvfuzz" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=3072 \
  -malloc_limit_mb=2048 -dict=tests/fuzz/qmv.dict -print_final_stats=1 \
  -artifact_prefix="$DIR/findings/" "$@" "$DIR/corpus" "$SEEDS" 2>&1 | tee "$DIR/fuzz.log"
STATUS=${PIPESTATUS[0]}
set -e

FINDINGS=$(find "$DIR/findings" -type f | wc -l)
echo "tools/fuzz.sh: libFuzzer ended with status $STATUS; $FINDINGS finding(s) in $DIR/findings"
if [[ $FINDINGS -gt 0 ]]; then
  echo "  Replay one with build/native-asan/qmvreplay FILE (gcc) or $DIR/qmvfuzz FILE;"
  echo "  once fixed, add a case making it to tests/corpus/HostileCorpus.cpp."
fi
exit "$STATUS"
