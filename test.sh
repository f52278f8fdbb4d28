#!/usr/bin/env bash
# Builds the native and the Windows build and runs every test: the native
# unit tests (plain and with AddressSanitizer and UBSan; each test in a
# process of its own, then all in one process in random order), the Python
# module's tests (pytest) and the
# Windows tests under Wine in random order, in a private Xvfb and a
# throwaway Wine prefix inside the build tree. Ends with the line "N passed, N failed"; exits non-zero on any
# failure.
set -uo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}

die() {
  echo "test.sh: $*" >&2
  exit 1
}

tools/setup.sh || die "setup failed"
tools/build-windows-deps.sh "$ROOT/build/deps/mingw64" || die "building the Windows libraries failed"

configure() { # DIR ARGS...
  local dir=$1
  shift
  if [[ ! -f $dir/CMakeCache.txt ]]; then
    cmake -S . -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 || {
      cat "$dir.configure.log"
      die "configuring $dir failed"
    }
  fi
  cmake --build "$dir" -j "$JOBS" >"$dir.build.log" 2>&1 || {
    grep -E 'error|warning' "$dir.build.log" | head -50
    tail -20 "$dir.build.log"
    die "building $dir failed"
  }
  if grep -q 'warning:' "$dir.build.log"; then
    grep 'warning:' "$dir.build.log" | head -20
    die "the build of $dir has warnings"
  fi
}

mkdir -p build
configure build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo
configure build/native-asan -DCMAKE_BUILD_TYPE=Debug -DQMV_SANITIZE=ON -DQMV_BENCH=OFF
configure build/windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DQMV_WIN_DEPS="$ROOT/build/deps/mingw64"

PASSED=0
FAILED=0
STATUS=0

# ctest's summary: "100% tests passed, 0 tests failed out of 34".
run_ctest() { # DIR
  local dir=$1 log=$1.ctest.log
  echo "== native tests: $dir"
  (cd "$dir" && ctest -j "$JOBS" --output-on-failure) >"$log" 2>&1
  local rc=$?
  local summary
  summary=$(grep -E 'tests failed out of' "$log" | tail -1)
  if [[ -z $summary ]]; then
    cat "$log"
    FAILED=$((FAILED + 1))
    STATUS=1
    return
  fi
  local failed total
  failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
  PASSED=$((PASSED + total - failed))
  FAILED=$((FAILED + failed))
  if [[ $rc -ne 0 || $failed -ne 0 ]]; then
    sed -n '/The following tests FAILED/,$p' "$log"
    grep -B5 -A30 -E '\[  FAILED  \]|runtime error|ERROR: AddressSanitizer' "$log" | head -150
    STATUS=1
  fi
  echo "   $summary"
}

run_ctest build/native

# The Python module's tests, against the module in the native build tree
# (nothing installed). pytest's summary: "12 passed, 1 failed, 2 errors in
# 9.81s"; its status 5 (no tests collected) counts as a failure.
echo "== Python tests"
PYTHON=/usr/bin/python3
[[ -x $PYTHON ]] || PYTHON=python3
PYLOG=build/native.pytest.log
PYTHONPATH="$ROOT/build/native/python" QMV_BUILD_DIR="$ROOT/build/native" \
  "$PYTHON" -m pytest -p no:cacheprovider -q python/tests >"$PYLOG" 2>&1
rc=$?
summary=$(grep -E '^=*[ ]*[0-9]+ (passed|failed|error)|no tests ran' "$PYLOG" | tail -1)
ppassed=$(grep -oE '[0-9]+ passed' <<<"$summary" | cut -d' ' -f1)
pfailed=$(grep -oE '[0-9]+ failed' <<<"$summary" | cut -d' ' -f1)
perrors=$(grep -oE '[0-9]+ errors?' <<<"$summary" | cut -d' ' -f1)
ppassed=${ppassed:-0}
pfailed=$((${pfailed:-0} + ${perrors:-0}))
if [[ $rc -ne 0 || $pfailed -ne 0 || $ppassed -eq 0 ]]; then
  tail -80 "$PYLOG"
  [[ $pfailed -eq 0 ]] && pfailed=1
  STATUS=1
fi
echo "   $ppassed passed, $pfailed failed in pytest"
PASSED=$((PASSED + ppassed))
FAILED=$((FAILED + pfailed))
UBSAN_OPTIONS=print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 run_ctest build/native-asan

# The Windows tests: a private X server and a fresh prefix; the user's own
# display, prefix and settings are never touched.
echo "== Windows tests under Wine"
# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh
unset DISPLAY
qmv_start_xvfb || die "could not start Xvfb"
rm -rf build/wine-test
qmv_wine_prefix "$ROOT/build/wine-test" --no-window-manager || die "could not create the Wine prefix"
WINLOG=build/windows.wintests.log
qmv_wine_run build/windows/qmvwintests.exe --gtest_color=no --gtest_shuffle >"$WINLOG" 2>&1
rc=$?
wpassed=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' "$WINLOG" | tail -1)
wfailed=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below.*/\1/p' "$WINLOG" | tail -1)
wpassed=${wpassed:-0}
wfailed=${wfailed:-0}
if [[ $rc -ne 0 || $wfailed -ne 0 || $wpassed -eq 0 ]]; then
  grep -v '^\[       OK \]' "$WINLOG" | tail -80
  [[ $wfailed -eq 0 ]] && wfailed=1
  STATUS=1
fi
echo "   $wpassed passed, $wfailed failed under Wine"
PASSED=$((PASSED + wpassed))
FAILED=$((FAILED + wfailed))

# A look at the viewer as a user sees it: the demonstration movie playing in
# a Wine desktop window, kept as build/screenshot-test.png.
echo "== screenshot of the viewer"
mkdir -p build/demo
[[ -f build/demo/demo.qmv ]] || build/native/qmvtool demo build/demo/demo.qmv
SHOT=build/screenshot-test.png
rm -f "$SHOT"
"$QMV_WINE" explorer /desktop=qmvtest,1024x768 build/windows/qmvview.exe "$(qmv_winpath build/demo/demo.qmv)" \
  >build/screenshot-viewer.log 2>&1 &
viewer=$!
sleep "${QMV_SCREENSHOT_DELAY:-6}"
qmv_screenshot "$SHOT" || true
colours=$(identify -format '%k' "$SHOT" 2>/dev/null || echo 0)
if [[ ${colours:-0} -gt 50 ]]; then
  PASSED=$((PASSED + 1))
  echo "   $SHOT ($colours colours)"
else
  FAILED=$((FAILED + 1))
  STATUS=1
  echo "   no screenshot of the viewer (colours: ${colours:-none})"
fi
kill "$viewer" 2>/dev/null || true
qmv_stop_wine

echo "$PASSED passed, $FAILED failed"
exit $STATUS
