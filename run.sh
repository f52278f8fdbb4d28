#!/usr/bin/env bash
# Builds what is needed and starts the viewer under Wine:
#
#   ./run.sh [MOVIE.qmv]
#
# The viewer runs in the user's Wine prefix (WINEPREFIX, else ~/.wine). With
# no movie and nothing remembered from an earlier run it opens a
# demonstration movie. Without a display it runs in a private Xvfb, leaves a
# screenshot in build/screenshot.png after a few seconds and ends.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}

if [[ $# -gt 1 ]]; then
  echo "usage: ./run.sh [MOVIE.qmv]" >&2
  exit 2
fi

tools/setup.sh
tools/build-windows-deps.sh "$ROOT/build/deps/mingw64"

build() { # DIR TARGET ARGS...
  local dir=$1 target=$2
  shift 2
  mkdir -p build
  if [[ ! -f $dir/CMakeCache.txt ]]; then
    cmake -S . -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 || {
      cat "$dir.configure.log"
      exit 1
    }
  fi
  cmake --build "$dir" -j "$JOBS" --target "$target" >"$dir.build.log" 2>&1 || {
    tail -30 "$dir.build.log"
    exit 1
  }
}
build build/windows qmvview -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DQMV_WIN_DEPS="$ROOT/build/deps/mingw64"

# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh
HEADLESS=
if [[ -z ${DISPLAY:-} ]]; then
  HEADLESS=1
  qmv_start_xvfb
fi
qmv_wine_prefix "${WINEPREFIX:-$HOME/.wine}"

args=()
if [[ $# -eq 1 ]]; then
  if [[ -e $1 ]]; then
    args=("$(qmv_winpath "$1")")  # a Unix path: hand Wine its Z: form
  else
    args=("$1")  # already a Windows path
  fi
elif ! wine reg query 'HKCU\Software\Tarvex\DAZuzer\1.0' /v ImageFile 2>/dev/null | grep -q 'REG_SZ[[:space:]]\+[^[:space:]]'; then
  build build/native qmvtool -DCMAKE_BUILD_TYPE=RelWithDebInfo
  mkdir -p build/demo
  [[ -f build/demo/demo.qmv ]] || build/native/qmvtool demo build/demo/demo.qmv
  args=("$(qmv_winpath build/demo/demo.qmv)")
fi

if [[ -z $HEADLESS ]]; then
  qmv_wine_run build/windows/qmvview.exe "${args[@]}"
  exit $?
fi

# A Wine desktop window gives the viewer its frame, title and menu without
# a window manager.
"$QMV_WINE" explorer /desktop=qmvview,1024x768 build/windows/qmvview.exe "${args[@]}" &
viewer=$!
sleep "${QMV_SCREENSHOT_DELAY:-5}"
qmv_screenshot build/screenshot.png
# A polite close (WM_CLOSE) lets the viewer save its settings.
wine taskkill /im qmvview.exe >/dev/null 2>&1 || true
for _ in $(seq 50); do
  kill -0 "$viewer" 2>/dev/null || break
  sleep 0.2
done
kill "$viewer" 2>/dev/null || true
wait "$viewer" 2>/dev/null || true
echo "The viewer ran without a display; its screenshot is $ROOT/build/screenshot.png"
