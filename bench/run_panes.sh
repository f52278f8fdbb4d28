#!/usr/bin/env bash
# Steps four movies side by side in the real viewer window under Wine, in a
# private Xvfb and a throwaway Wine prefix, and prints the time from the
# next-frame command to every pane painted (median and worst, against one
# pane in the same run); then plays a JPEG-2000 movie alone and beside a
# copy of itself and prints the frames shown per second of each and their
# ratio. Prints the machine's load before and after. Needs the Windows
# build (build/windows, target qmvpanebench); arguments go to qmvpanebench
# (--steps N, --seconds S, --warmup S, --only step|play, --fit, --size WxH).
#
#   bench/run_panes.sh [--steps 200] [--seconds 4] [--only step]
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${QMV_WINDOWS_BUILD:-$ROOT/build/windows}
EXE=$BUILD/qmvpanebench.exe
if [[ ! -f $EXE ]]; then
  echo "run_panes.sh: $EXE is missing; build it: cmake --build build/windows --target qmvpanebench" >&2
  exit 1
fi

# shellcheck source=tools/wine-env.sh
source tools/wine-env.sh
unset DISPLAY
qmv_start_xvfb || exit 1
PREFIX=$BUILD/wine-panebench
rm -rf "$PREFIX"
qmv_wine_prefix "$PREFIX" --no-window-manager || exit 1
echo "load before: $(uptime)"
qmv_wine_run "$EXE" "$@"
rc=$?
echo "load after: $(uptime)"
qmv_stop_wine
rm -rf "$PREFIX"
exit $rc
