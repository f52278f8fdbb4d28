# Third-party libraries: Debian's -dev packages in the native build, static
# MinGW builds in the prefix QMV_WIN_DEPS in the Windows build.
find_package(PkgConfig REQUIRED)
if(WIN32)
  set(ENV{PKG_CONFIG_LIBDIR} "${QMV_WIN_DEPS}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET GLOBAL libopenjp2)
  pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
  add_library(qmv::openjp2 INTERFACE IMPORTED GLOBAL)
  target_link_libraries(qmv::openjp2 INTERFACE PkgConfig::OPENJP2)
  target_compile_definitions(qmv::openjp2 INTERFACE OPJ_STATIC)
  # The static libpng needs zlib after it: the static libz.a of
  # /usr/x86_64-w64-mingw32 (ZLIB_USE_STATIC_LIBS, set by the toolchain file).
  find_package(ZLIB REQUIRED)
  add_library(qmv::png INTERFACE IMPORTED GLOBAL)
  target_link_libraries(qmv::png INTERFACE PkgConfig::LIBPNG ZLIB::ZLIB)
  # The static libtiff, built with zlib for Deflate and nothing else.
  pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET GLOBAL libtiff-4)
  add_library(qmv::tiff INTERFACE IMPORTED GLOBAL)
  target_link_libraries(qmv::tiff INTERFACE PkgConfig::LIBTIFF ZLIB::ZLIB)
else()
  pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET GLOBAL libopenjp2)
  pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
  add_library(qmv::openjp2 ALIAS PkgConfig::OPENJP2)
  pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET GLOBAL libtiff-4)
  add_library(qmv::png ALIAS PkgConfig::LIBPNG)
  add_library(qmv::tiff ALIAS PkgConfig::LIBTIFF)
endif()
