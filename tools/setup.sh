#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build (natively and for Windows
# with MinGW-w64) and to test under Wine + Xvfb, and enables deb-src entries
# so that `apt-get source` works. Idempotent; prints nothing when all is
# already in place. Uses sudo only when not running as root.
set -euo pipefail

PACKAGES=(
  # native toolchain and build tools (generator: Ninja)
  g++ cmake ninja-build make pkg-config
  # drawing the icon and the tool-bar bitmap at build time
  python3
  # the Python module qmv (python/): building, installing with pip into a
  # venv, its Dask campaign analysis and its tests
  python3-dev python3-pybind11 pybind11-dev python3-numpy python3-venv python3-pip
  python3-setuptools python3-wheel python3-dask python3-distributed python3-pandas python3-pytest
  # native test/benchmark/image libraries
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev libopenjp2-7-dev libopenjp2-tools libtiff-dev
  # reading exported TIFF stacks back in the tests
  python3-tifffile
  # Windows cross toolchain (x86-64, posix thread model) and zlib for it
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev
  # running and looking at the Windows build
  wine wine64 xvfb xauth x11-utils imagemagick xdotool
  # checking the help page
  tidy
  # building the installer (MSI) of the Windows build
  wixl
  # apt-get source / dpkg-source
  dpkg-dev
)

SUDO=()
if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi

export DEBIAN_FRONTEND=noninteractive
APT_OPTS=(-q -y -o Dpkg::Use-Pty=0 -o DPkg::Lock::Timeout=600
          -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)

LOG=$(mktemp "${TMPDIR:-/tmp}/qmv-setup.XXXXXX.log")
trap 'rm -f "$LOG"' EXIT

fail() {
  echo "setup.sh: $1 failed; log follows:" >&2
  cat "$LOG" >&2
  exit 1
}

# Run apt-get, retrying a few times if another apt/dpkg holds a lock.
apt_run() {
  local _
  for _ in 1 2 3 4 5 6; do
    if "${SUDO[@]}" apt-get "${APT_OPTS[@]}" "$@" >"$LOG" 2>&1; then
      return 0
    fi
    if grep -qiE 'Could not get lock|Unable to lock|is another process using it' "$LOG"; then
      sleep 20
      continue
    fi
    return 1
  done
  return 1
}

# ---------------------------------------------------------------- deb-src
SRC_FILE=/etc/apt/sources.list.d/qmv-deb-src.sources
SRC_LIST=/etc/apt/sources.list.d/qmv-deb-src.list

apt_source_files() {
  local f
  [[ -f /etc/apt/sources.list ]] && echo /etc/apt/sources.list
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && echo "$f"
  done
  return 0
}

have_deb_src() {
  local f
  while read -r f; do
    case $f in
      *.sources) grep -qiE '^[[:space:]]*Types:.*(^|[[:space:]])deb-src([[:space:]]|$)' "$f" && return 0 ;;
      *)         grep -qE '^[[:space:]]*deb-src[[:space:]]' "$f" && return 0 ;;
    esac
  done < <(apt_source_files)
  return 1
}

# Copies every enabled `deb` entry as a `deb-src` entry (deb822 and one-line).
enable_deb_src() {
  local f tmp822 tmplist
  tmp822=$(mktemp) tmplist=$(mktemp)
  while read -r f; do
    case $f in
      "$SRC_FILE"|"$SRC_LIST") ;;
      *.sources)
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             {
               n = split($0, l, "\n"); types = 0; enabled = 1; out = ""
               for (i = 1; i <= n; i++) {
                 if (l[i] ~ /^[ \t]*#/) continue
                 if (tolower(l[i]) ~ /^types:/) {
                   if (l[i] ~ /[: \t]deb([ \t]|$)/) types = 1
                   l[i] = "Types: deb-src"
                 }
                 if (tolower(l[i]) ~ /^enabled:[ \t]*no/) enabled = 0
                 out = out l[i] "\n"
               }
               if (types && enabled) printf "%s\n", out
             }' "$f" >>"$tmp822" ;;
      *)
        sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >>"$tmplist" ;;
    esac
  done < <(apt_source_files)
  if [[ -s $tmp822 ]]; then
    "${SUDO[@]}" install -m 0644 "$tmp822" "$SRC_FILE"
  fi
  if [[ -s $tmplist ]]; then
    "${SUDO[@]}" install -m 0644 "$tmplist" "$SRC_LIST"
  fi
  rm -f "$tmp822" "$tmplist"
  if [[ ! -s $SRC_FILE && ! -s $SRC_LIST ]]; then
    echo "setup.sh: found no 'deb' entries to copy as 'deb-src'" >&2
    exit 1
  fi
}

need_update=0
if ! have_deb_src; then
  enable_deb_src
  need_update=1
elif [[ $(apt-cache showsrc --only-source openjpeg2 2>/dev/null || true) != *Package:* ]]; then
  need_update=1 # deb-src configured but its index was never downloaded
fi

# --------------------------------------------------------------- packages
declare -A installed=()
while read -r p st; do
  [[ $st == ii* ]] && installed[$p]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done
(( ${#missing[@]} )) && need_update=1

if (( need_update )); then
  apt_run update || fail "apt-get update"
fi
if (( ${#missing[@]} )); then
  apt_run install "${missing[@]}" || fail "apt-get install ${missing[*]}"
fi
exit 0
