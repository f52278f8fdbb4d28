#!/usr/bin/env bash
# Builds static MinGW-w64 (x86_64-w64-mingw32) libraries into PREFIX:
#   libpng   from Debian source package libpng1.6  (apt-get source, patched)
#   OpenJPEG from Debian source package openjpeg2  (apt-get source, patched)
#   libtiff  from Debian source package tiff       (apt-get source, patched),
#            with Deflate (zlib) and LZW only
#   GoogleTest + GoogleMock from Debian's /usr/src/googletest
# zlib is Debian's libz-mingw-w64-dev in /usr/x86_64-w64-mingw32.
#
# Usage: tools/build-windows-deps.sh PREFIX
# Sources are unpacked into PREFIX/../src, built in PREFIX/../build and
# logged to PREFIX/../logs (printed only on failure). A stamp per library in
# PREFIX/.stamps makes a repeated run a no-op. Needs tools/setup.sh first.
set -euo pipefail

if [[ $# -ne 1 || -z $1 ]]; then
  echo "usage: $0 PREFIX" >&2
  exit 2
fi

PREFIX=$(realpath -m -- "$1")
ROOT=$(dirname -- "$PREFIX")
SRC=$ROOT/src
BLD=$ROOT/build
LOGS=$ROOT/logs
STAMPS=$PREFIX/.stamps
HERE=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
TOOLCHAIN=$(realpath -- "$HERE/../cmake/mingw-w64-x86_64.cmake")
JOBS=2

mkdir -p "$PREFIX" "$SRC" "$BLD" "$LOGS" "$STAMPS"

# One run at a time per prefix.
exec 9>"$ROOT/.build-windows-deps.lock"
flock 9

if command -v ninja >/dev/null 2>&1; then
  GENERATOR=Ninja
else
  GENERATOR="Unix Makefiles"
fi

# What a build depends on besides the sources: the compiler and the
# toolchain file. Bump a recipe number below when its options change.
CC_VERSION=$(dpkg-query -W -f='${Version}+' gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev 2>/dev/null || true)
TOOLCHAIN_SUM=$(sha256sum "$TOOLCHAIN" | cut -c1-16)
stamp_key() { echo "recipe=$1 mingw=$CC_VERSION toolchain=$TOOLCHAIN_SUM"; }

up_to_date() { # NAME KEY
  [[ -f $STAMPS/$1 ]] && [[ $(head -n1 "$STAMPS/$1") == "$2" ]]
}

LOG=/dev/null
run() { # command... ; output to $LOG, shown (tail) only on failure
  if ! "$@" >>"$LOG" 2>&1; then
    echo "build-windows-deps.sh: failed: $*" >&2
    echo "---- last 150 lines of $LOG ----" >&2
    tail -n 150 "$LOG" >&2
    exit 1
  fi
}

# Downloads (once) and unpacks a Debian source package with its patches
# applied into $SRC/PKG. Sets SRC_VERSION and SRC_DIR.
debian_source() { # PKG
  local pkg=$1 dsc v
  dsc=$(find "$SRC" -maxdepth 1 -name "${pkg}_*.dsc" | sort -V | tail -n1)
  if [[ -z $dsc ]]; then
    local versions
    versions=$(apt-cache showsrc --only-source "$pkg" 2>>"$LOG" | awk '/^Version:/ { print $2 }' | sort -u -rV)
    if [[ -z $versions ]]; then
      echo "build-windows-deps.sh: no source package '$pkg' known to apt; run tools/setup.sh (enables deb-src)" >&2
      exit 1
    fi
    # Newest first; a mirror may list a version it no longer serves.
    for v in $versions; do
      if (cd "$SRC" && apt-get source -q --download-only "$pkg=$v") >>"$LOG" 2>&1; then
        dsc=$SRC/${pkg}_${v#*:}.dsc
        break
      fi
    done
    if [[ -z $dsc || ! -f $dsc ]]; then
      echo "build-windows-deps.sh: could not download source package '$pkg' (${versions//$'\n'/ })" >&2
      tail -n 20 "$LOG" >&2
      exit 1
    fi
  fi
  SRC_VERSION=$(awk '/^Version:/ { print $2; exit }' "$dsc")
  SRC_DIR=$SRC/$pkg
  rm -rf "$SRC_DIR"
  run dpkg-source --no-check -x "$dsc" "$SRC_DIR"
}

cmake_build() { # NAME SOURCE_DIR cmake-args...
  local name=$1 srcdir=$2
  shift 2
  rm -rf "${BLD:?}/$name"
  run cmake -S "$srcdir" -B "$BLD/$name" -G "$GENERATOR" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DQMV_WIN_DEPS="$PREFIX" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_INSTALL_LIBDIR=lib \
    "$@"
  run cmake --build "$BLD/$name" --parallel "$JOBS"
  run cmake --install "$BLD/$name"
}

finish() { # NAME KEY VERSION START
  printf '%s\nversion=%s\n' "$2" "$3" >"$STAMPS/$1"
  echo "build-windows-deps.sh: built $1 $3 in $((SECONDS - $4)) s"
}

# ------------------------------------------------------------------ libpng
KEY=$(stamp_key 1)
if ! up_to_date libpng "$KEY"; then
  start=$SECONDS
  LOG=$LOGS/libpng.log
  : >"$LOG"
  debian_source libpng1.6
  cmake_build libpng "$SRC_DIR" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DPNG_FRAMEWORK=OFF -DPNG_BUILD_ZLIB=OFF
  finish libpng "$KEY" "$SRC_VERSION" "$start"
fi

# ---------------------------------------------------------------- OpenJPEG
KEY=$(stamp_key 1)
if ! up_to_date openjpeg "$KEY"; then
  start=$SECONDS
  LOG=$LOGS/openjpeg.log
  : >"$LOG"
  debian_source openjpeg2
  cmake_build openjpeg "$SRC_DIR" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOC=OFF -DBUILD_JPIP=OFF -DBUILD_JAVA=OFF \
    -DBUILD_VIEWER=OFF -DBUILD_THIRDPARTY=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_PKGCONFIG_FILES=ON -DOPJ_USE_THREAD=ON
  # On Windows openjpeg.h declares the API dllimport unless OPJ_STATIC is
  # defined; upstream only defines it for its own build. Export it to users.
  cfg=$(find "$PREFIX/lib" -path '*/openjpeg-*/OpenJPEGConfig.cmake' | head -n1)
  [[ -n $cfg ]] || { echo "build-windows-deps.sh: OpenJPEGConfig.cmake not installed" >&2; exit 1; }
  cat >>"$cfg" <<'EOF'

# Added by build-windows-deps.sh: static library on Windows.
if(TARGET openjp2)
  set_property(TARGET openjp2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS OPJ_STATIC)
endif()
EOF
  sed -i -E 's/^(Cflags:.*)$/\1 -DOPJ_STATIC/' "$PREFIX/lib/pkgconfig/libopenjp2.pc"
  finish openjpeg "$KEY" "$SRC_VERSION" "$start"
fi

# ----------------------------------------------------------------- libtiff
# Only what the TIFF stack export writes: Deflate through zlib and the
# built-in LZW (and the other built-in codecs that need no library). No
# other codec library, no tools, tests, contrib or documentation.
KEY=$(stamp_key 1)
if ! up_to_date libtiff "$KEY"; then
  start=$SECONDS
  LOG=$LOGS/libtiff.log
  : >"$LOG"
  debian_source tiff
  cmake_build libtiff "$SRC_DIR" \
    -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF \
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dsphinx=OFF -Dcxx=OFF \
    -Dzlib=ON -Dlzw=ON -Dlibdeflate=OFF -Dpixarlog=OFF -Djpeg=OFF \
    -Dold-jpeg=OFF -Djpeg12=OFF -Djbig=OFF -Dlzma=OFF -Dzstd=OFF \
    -Dwebp=OFF -Dlerc=OFF -Dtiff-opengl=OFF
  finish libtiff "$KEY" "$SRC_VERSION" "$start"
fi

# -------------------------------------------------------------- GoogleTest
KEY=$(stamp_key 1)
GTEST_SRC=/usr/src/googletest
GTEST_VERSION=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo unknown)
KEY="$KEY googletest=$GTEST_VERSION"
if ! up_to_date googletest "$KEY"; then
  start=$SECONDS
  LOG=$LOGS/googletest.log
  : >"$LOG"
  if [[ ! -f $GTEST_SRC/CMakeLists.txt ]]; then
    echo "build-windows-deps.sh: $GTEST_SRC missing; run tools/setup.sh (package googletest)" >&2
    exit 1
  fi
  # gtest_disable_pthreads: use Win32 primitives, so that the library and
  # its users agree on GTEST_HAS_PTHREAD (users do not get that macro).
  cmake_build googletest "$GTEST_SRC" \
    -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF \
    -Dgtest_disable_pthreads=ON -Dgtest_build_tests=OFF \
    -Dgtest_build_samples=OFF -Dgmock_build_tests=OFF \
    -DCMAKE_CXX_STANDARD=20 -DCMAKE_CXX_STANDARD_REQUIRED=ON
  finish googletest "$KEY" "$GTEST_VERSION" "$start"
fi
