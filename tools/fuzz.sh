#!/usr/bin/env bash
# Fuzzes the movie path (load, header listing, set-up, every frame read,
# every writer) with libFuzzer for SECONDS (default 120), starting from the
# hostile corpus (whose JPEG-2000 movies hold good frames around the bad
# one). Builds build/fuzz with clang;
# findings (crash-*, timeout-*, oom-*) land in build/fuzz/findings, the
# grown corpus in build/fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-120}
CXX=${CXX:-clang++-14}
CC=${CC:-clang-14}
DIR=build/fuzz

if [[ ! -f $DIR/CMakeCache.txt ]]; then
  cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMV_FUZZ=ON -DQMV_WERROR=OFF \
    -DQMV_BENCH=OFF -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_C_COMPILER="$CC" >/dev/null
fi
cmake --build "$DIR" --target qmvfuzz qmvcorpus

# Seeds: the hostile movies that are files (a pipe or a folder would stop
# the fuzzer).
SEEDS=$DIR/seeds
rm -rf "$SEEDS"
mkdir -p "$SEEDS" "$DIR/corpus" "$DIR/findings"
"$DIR/qmvcorpus" "$DIR/hostile" >/dev/null
find "$DIR/hostile" -maxdepth 1 -type f -exec cp {} "$SEEDS/" \;

# A frame read must end within 10 s and no allocation may exceed 2 GiB
# (the viewer's largest buffer block is 768 MiB).
ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 \
  "$DIR/qmvfuzz" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=3072 -malloc_limit_mb=2048 \
  -artifact_prefix="$DIR/findings/" "$DIR/corpus" "$SEEDS"
