#!/usr/bin/env bash
# tools/fuzz.sh [SECONDS] [libFuzzer flags...]
#
# Fuzzes the movie path (load, header listing, set-up, every frame read,
# every writer) with libFuzzer for SECONDS (default 120): one worker in
# fork mode, going on after a finding until the time is up, pinned to one
# core (FUZZ_CPU, default 0; FUZZ_CPU= leaves it unpinned). Further flags
# go to libFuzzer as they are (-fork=N for more workers).
#
# Builds build/fuzz with clang-14, and once OpenJPEG, from Debian's source
# package and instrumented too (build/fuzz/deps). Starts from the seeds
# (valid movies of every kind, qmvseeds) and the hostile corpus
# (qmvcorpus), with the dictionary tests/fuzz/qmv.dict. Findings (crash-*,
# timeout-*, oom-*, slow-unit-*) land in build/fuzz/findings, the grown
# corpus in build/fuzz/corpus, the fuzzer's output in build/fuzz/fuzz.log.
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

# OpenJPEG instrumented like the rest (coverage and AddressSanitizer; not
# UBSan, whose reports about the library's own arithmetic would stop every
# run), built once from Debian's source package of the version the system
# has, with Debian's patches. Without it the fuzzer would be blind inside
# the decoder.
DEPS=$PWD/$DIR/deps
if [[ ! -f $DEPS/lib/libopenjp2.a ]]; then
  command -v dpkg-source >/dev/null || {
    echo "tools/fuzz.sh: no dpkg-source: sudo apt-get install dpkg-dev" >&2
    exit 1
  }
  rm -rf "$DEPS"
  mkdir -p "$DEPS/src"
  VERSION=$(dpkg-query -W -f '${source:Version}' libopenjp2-7 2>/dev/null || true)
  (cd "$DEPS/src" && apt-get source -q --download-only "openjpeg2${VERSION:+=$VERSION}" >"$DEPS/src.log" 2>&1) || {
    cat "$DEPS/src.log" >&2
    echo "tools/fuzz.sh: can't download Debian's openjpeg2 source; run tools/setup.sh (enables deb-src)" >&2
    exit 1
  }
  dpkg-source --no-check -x "$(find "$DEPS/src" -maxdepth 1 -name 'openjpeg2_*.dsc' | head -n1)" \
    "$DEPS/src/openjpeg2" >>"$DEPS/src.log"
  cmake -S "$DEPS/src/openjpeg2" -B "$DEPS/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$CC" -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer" \
    -DCMAKE_INSTALL_PREFIX="$DEPS" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
    -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF -DBUILD_DOC=OFF -DBUILD_JPIP=OFF -DBUILD_JAVA=OFF -DBUILD_VIEWER=OFF \
    -DBUILD_THIRDPARTY=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PKGCONFIG_FILES=ON -DOPJ_USE_THREAD=ON >>"$DEPS/src.log"
  cmake --build "$DEPS/build" >>"$DEPS/src.log"
  cmake --install "$DEPS/build" >>"$DEPS/src.log"
fi

# The build finds the instrumented library first (its pkg-config file).
if ! grep -q "^CMAKE_PREFIX_PATH:.*=$DEPS\$" "$DIR/CMakeCache.txt" 2>/dev/null; then
  rm -f "$DIR/CMakeCache.txt"
  cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMV_FUZZ=ON -DQMV_WERROR=OFF \
    -DQMV_BENCH=OFF -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_C_COMPILER="$CC" -DCMAKE_PREFIX_PATH="$DEPS" \
    >"$DIR.configure.log"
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
  -malloc_limit_mb=2048 -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -dict=tests/fuzz/qmv.dict -print_final_stats=1 \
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
