# CMake toolchain file: cross-compile for 64-bit Windows with Debian's
# MinGW-w64 (x86_64-w64-mingw32, posix thread model), fully static.
#
#   cmake -S . -B build/win -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DQMV_WIN_DEPS=$PWD/build/deps/mingw64
#
# QMV_WIN_DEPS is the prefix filled by tools/build-windows-deps.sh (static
# libpng, OpenJPEG, GoogleTest). zlib comes from /usr/x86_64-w64-mingw32.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QMV_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix variants give std::thread / std::mutex (via winpthreads, linked
# statically below); the plain names may point to the win32 variant.
find_program(CMAKE_C_COMPILER NAMES ${QMV_MINGW_TRIPLE}-gcc-posix ${QMV_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QMV_MINGW_TRIPLE}-g++-posix ${QMV_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QMV_MINGW_TRIPLE}-windres REQUIRED)
find_program(CMAKE_AR NAMES ${QMV_MINGW_TRIPLE}-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES ${QMV_MINGW_TRIPLE}-ranlib REQUIRED)

# Prefix holding the statically built third-party libraries.
# Default: $ENV{QMV_WIN_DEPS}, else build/deps/mingw64 beside this file's cmake/.
if(DEFINED ENV{QMV_WIN_DEPS})
  set(_qmv_default_deps "$ENV{QMV_WIN_DEPS}")
else()
  get_filename_component(_qmv_default_deps "${CMAKE_CURRENT_LIST_DIR}/../build/deps/mingw64" ABSOLUTE)
endif()
set(QMV_WIN_DEPS "${_qmv_default_deps}" CACHE PATH "Prefix of the static MinGW-w64 dependencies")
unset(_qmv_default_deps)
# try_compile() projects re-read this file: hand them the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QMV_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH "${QMV_WIN_DEPS}" /usr/${QMV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config (if a project uses it) must look only at the Windows prefixes.
set(ENV{PKG_CONFIG_LIBDIR} "${QMV_WIN_DEPS}/lib/pkgconfig:/usr/${QMV_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# /usr/x86_64-w64-mingw32/lib has both libz.a and libz.dll.a: take the
# static one (FindZLIB honours this since CMake 3.24).
set(ZLIB_USE_STATIC_LIBS ON)

# Fully static executables: no libgcc_s/libstdc++/libwinpthread DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
