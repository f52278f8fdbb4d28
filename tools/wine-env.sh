# shellcheck shell=bash
# Helpers to run the Windows build under Wine inside Xvfb. Source this file:
#
#   source tools/wine-env.sh
#   qmv_start_xvfb                       # only if DISPLAY is unset or CI=true
#   qmv_wine_prefix "$PWD/build/wineprefix"
#   qmv_wine_run build/win/foo.exe --flag; rc=$?
#   qmv_screenshot /tmp/shot.png
#   qmv_stop_wine
#
# Xvfb (if started here) and the prefix's wineserver are stopped by an EXIT
# trap; a caller that later sets its own EXIT trap should call qmv_cleanup
# from it. Nothing runs Wine before qmv_wine_prefix has set WINEPREFIX, so
# ~/.wine is never touched.

QMV_WINE=${QMV_WINE:-wine}   # Debian 12: /usr/bin/wine picks the 64-bit loader
QMV_XVFB_PID=${QMV_XVFB_PID:-}
QMV_XVFB_LOG=${QMV_XVFB_LOG:-}
QMV__PREFIX_RECIPE="qmv-wine-prefix 2"   # bump when qmv_wine_prefix's settings change

qmv__err() { echo "wine-env.sh: $*" >&2; }

qmv__need_prefix() {
  if [[ -z ${WINEPREFIX:-} ]]; then
    qmv__err "WINEPREFIX is not set; call qmv_wine_prefix DIR first"
    return 1
  fi
}

qmv__trap_command() { # "trap -- 'command' EXIT" -> command
  eval "set -- $1"
  printf '%s' "$3"
}

# Prepends qmv_cleanup to the EXIT trap (keeping any existing one), once.
qmv__install_trap() {
  [[ -n ${QMV__TRAP_SET:-} ]] && return 0
  local prev="" cur
  cur=$(trap -p EXIT)
  if [[ -n $cur ]]; then
    prev=$(qmv__trap_command "$cur")
  fi
  # shellcheck disable=SC2064
  trap "qmv_cleanup${prev:+; $prev}" EXIT
  QMV__TRAP_SET=1
}

qmv_cleanup() {
  if [[ -n ${WINEPREFIX:-} && -n ${QMV__PREFIX_SET:-} ]]; then
    qmv_stop_wine
  fi
  if [[ -n $QMV_XVFB_PID ]]; then
    kill "$QMV_XVFB_PID" 2>/dev/null || true
    wait "$QMV_XVFB_PID" 2>/dev/null || true
    QMV_XVFB_PID=""
  fi
  if [[ -n $QMV_XVFB_LOG ]]; then
    rm -f "$QMV_XVFB_LOG"
    QMV_XVFB_LOG=""
  fi
  return 0
}

qmv__display_ready() { # N
  if command -v xdpyinfo >/dev/null 2>&1; then
    xdpyinfo -display ":$1" >/dev/null 2>&1
  else
    [[ -S /tmp/.X11-unix/X$1 ]]
  fi
}

# Starts Xvfb on the first free display from :90 when DISPLAY is unset or
# CI=true; exports DISPLAY and QMV_XVFB_PID.
qmv_start_xvfb() {
  if [[ -n ${DISPLAY:-} && ${CI:-} != true ]]; then
    return 0
  fi
  if [[ -n $QMV_XVFB_PID ]] && kill -0 "$QMV_XVFB_PID" 2>/dev/null; then
    return 0
  fi
  if ! command -v Xvfb >/dev/null 2>&1; then
    qmv__err "Xvfb not found; run tools/setup.sh"
    return 1
  fi
  qmv__install_trap
  QMV_XVFB_LOG=$(mktemp "${TMPDIR:-/tmp}/qmv-xvfb.XXXXXX.log")
  local n pid i
  for ((n = 90; n < 190; n++)); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset \
      </dev/null >"$QMV_XVFB_LOG" 2>&1 &
    pid=$!
    for ((i = 0; i < 100; i++)); do  # up to 10 s
      if ! kill -0 "$pid" 2>/dev/null; then
        break  # died, e.g. display taken meanwhile: try the next one
      fi
      if qmv__display_ready "$n"; then
        QMV_XVFB_PID=$pid
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  qmv__err "could not start Xvfb; last log:"
  cat "$QMV_XVFB_LOG" >&2
  return 1
}

# With mshtml disabled (above) a prefix has no program for .html files, so
# the viewer's help page (F1) would not open: unless the prefix has one,
# .html files go to winebrowser, which hands them to the system's browser.
# Wine's shell reads file types from the machine's classes.
qmv__register_html() {
  "$QMV_WINE" reg query 'HKLM\Software\Classes\.html' /ve >/dev/null 2>&1 && return 0
  "$QMV_WINE" reg add 'HKLM\Software\Classes\winebrowser.html\shell\open\command' /ve \
    /d '"C:\windows\system32\winebrowser.exe" "%1"' /f &&
    "$QMV_WINE" reg add 'HKLM\Software\Classes\.html' /ve /d winebrowser.html /f
}

# Exports the Wine environment for prefix DIR and creates the prefix if it
# has not been initialised yet. With --no-window-manager (for a private Xvfb,
# where no window manager runs) Wine does not hand its windows to one:
# otherwise it waits, for every top-level window it hides or destroys, up
# to two seconds for a window manager to confirm.
qmv_wine_prefix() {
  if [[ $# -lt 1 || $# -gt 2 || -z $1 || ($# -eq 2 && $2 != --no-window-manager) ]]; then
    qmv__err "usage: qmv_wine_prefix DIR [--no-window-manager]"
    return 2
  fi
  local dir unmanaged=${2:+1}
  dir=$(realpath -m -- "$1")
  export WINEPREFIX=$dir
  export WINEARCH=win64
  export WINEDEBUG=${QMV_WINEDEBUG:--all}
  # No Mono/Gecko install prompts, no menu/desktop entries in $HOME, and no
  # winedbg on a crash: with it the exit code of a crashed program is racy
  # (0 or the exception code); without it, always the exception code's low
  # byte (access violation 0xC0000005 -> 5). QMV_WINEDBG=1 keeps winedbg
  # for a backtrace on stderr.
  WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  if [[ ${QMV_WINEDBG:-} != 1 ]]; then
    WINEDLLOVERRIDES+=";winedbg.exe=d"
  fi
  export WINEDLLOVERRIDES
  QMV__PREFIX_SET=1
  qmv__install_trap
  local marker=$dir/.qmv-initialised recipe=$QMV__PREFIX_RECIPE
  [[ -n $unmanaged ]] && recipe+=" unmanaged"
  if [[ -f $marker && $(<"$marker") == "$recipe" ]]; then
    return 0
  fi
  mkdir -p -- "$dir"
  local log
  log=$(mktemp "${TMPDIR:-/tmp}/qmv-wineboot.XXXXXX.log")
  # If winedbg is enabled (QMV_WINEDBG=1), a crash must not wait on its
  # dialog: with ShowCrashDialog=0 it prints a backtrace to stderr instead.
  if ! { "$QMV_WINE" wineboot -i &&
         "$QMV_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
           /t REG_DWORD /d 0 /f &&
         { [[ -z $unmanaged ]] ||
           "$QMV_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f; } &&
         qmv__register_html &&
         wineserver -w; } </dev/null >"$log" 2>&1; then
    qmv__err "initialising Wine prefix $dir failed:"
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  echo "$recipe" >"$marker"
}

# Runs a Windows program; returns its exit code (Wine passes the low 8 bits
# of the Windows exit code, as any Unix process).
qmv_wine_run() {
  if [[ $# -lt 1 ]]; then
    qmv__err "usage: qmv_wine_run EXE [ARGS...]"
    return 2
  fi
  qmv__need_prefix || return 1
  local rc=0
  "$QMV_WINE" "$@" || rc=$?
  return "$rc"
}

# Prints the Windows path (Z: drive) of a Unix path, for program arguments.
qmv_winpath() {
  local p
  p=$(realpath -m -- "$1")
  printf 'Z:%s\n' "${p//\//\\}"
}

# Captures the whole X display into a PNG.
qmv_screenshot() {
  if [[ $# -ne 1 || -z $1 ]]; then
    qmv__err "usage: qmv_screenshot OUT.png"
    return 2
  fi
  if [[ -z ${DISPLAY:-} ]]; then
    qmv__err "DISPLAY is not set"
    return 1
  fi
  import -display "$DISPLAY" -window root "png:$1"
}

# Kills every process of the current prefix and its wineserver.
qmv_stop_wine() {
  qmv__need_prefix || return 1
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  return 0
}
