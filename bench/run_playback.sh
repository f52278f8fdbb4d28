#!/usr/bin/env bash
# Plays five movies in the real viewer window under Wine, in a private Xvfb
# and a throwaway Wine prefix, and prints frames shown per second against
# the ceiling of the 10 ms playback sleep, with where each frame's time goes.
# Needs the Windows build (build/windows, target qmvplaybench); arguments go
# to qmvplaybench (--seconds S, --only NAME, --size WxH).
#
#   bench/run_playback.sh [--seconds 4] [--only j2k256]
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${QMV_WINDOWS_BUILD:-$ROOT/build/windows}
EXE=$BUILD/qmvplaybench.exe
if [[ ! -f $EXE ]]; then
  echo "run_playback.sh: $EXE is missing; build it: cmake --build build/windows --target qmvplaybench" >&2
  exit 1
fi

# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh
unset DISPLAY
qmv_start_xvfb || exit 1
PREFIX=$BUILD/wine-bench
rm -rf "$PREFIX"
qmv_wine_prefix "$PREFIX" --no-window-manager || exit 1
qmv_wine_run "$EXE" "$@"
rc=$?
qmv_stop_wine
rm -rf "$PREFIX"
exit $rc
