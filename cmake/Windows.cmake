# The Windows build: the viewer and the tests that run it under Wine.

# Pictures drawn at build time by our own scripts: the icon here, the
# tool-bar bitmap in the main list file.
set(QMV_GENERATED ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${QMV_GENERATED})
add_custom_command(
  OUTPUT ${QMV_GENERATED}/qmvview.ico
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/resources/make_icon.py ${QMV_GENERATED}/qmvview.ico
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/resources/make_icon.py
  COMMENT "Drawing the program icon")
add_custom_target(qmv_generated_resources DEPENDS ${QMV_GENERATED}/qmvview.ico ${QMV_TOOLBAR_BMP})
add_dependencies(qmv_generated_resources toolbar-bmp)

# windres reports no dependencies of its own: list what the scripts include.
file(GLOB QMV_RC_PARTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.rc ${CMAKE_SOURCE_DIR}/resources/*.manifest)
list(APPEND QMV_RC_PARTS ${CMAKE_BINARY_DIR}/version/base/Version.h ${CMAKE_SOURCE_DIR}/src/base/ResourceIds.h)
set(QMV_RC_DEPENDS ${QMV_RC_PARTS} ${QMV_GENERATED}/qmvview.ico ${QMV_TOOLBAR_BMP})
list(JOIN QMV_RC_DEPENDS ";" QMV_RC_DEPENDS_LIST)
set_source_files_properties(resources/qmvview.rc resources/app.rc PROPERTIES OBJECT_DEPENDS "${QMV_RC_DEPENDS_LIST}")
set(QMV_RC_INCLUDES ${QMV_GENERATED} ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/version ${CMAKE_SOURCE_DIR}/resources
                     ${CMAKE_SOURCE_DIR}/src)

add_executable(qmvview WIN32 src/shell/WinMain_win.cpp resources/qmvview.rc)
target_link_libraries(qmvview PRIVATE qmvcore)
target_include_directories(qmvview PRIVATE ${QMV_RC_INCLUDES})
add_dependencies(qmvview qmv_generated_resources)

# The help page that F1 opens: man\dazuzer.html beside the program.
set(QMV_HELP_PAGE ${CMAKE_BINARY_DIR}/man/dazuzer.html)
add_custom_command(OUTPUT ${QMV_HELP_PAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/man/dazuzer.html ${QMV_HELP_PAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/man/dazuzer.html
  COMMENT "Copying the help page")
add_custom_target(qmv_help_page DEPENDS ${QMV_HELP_PAGE})
add_dependencies(qmvview qmv_help_page)

# ---- What is handed out: one folder, installed by the MSI or unpacked from
# the portable zip. It holds the program, the help page beside it and the
# licence texts of the libraries linked into the program.
set(QMV_DIST_NAME qmvview-${PROJECT_VERSION})
set(QMV_STAGE ${CMAKE_BINARY_DIR}/${QMV_DIST_NAME})

# Licence texts: the library's own from the Debian source tree that
# tools/build-windows-deps.sh unpacks beside QMV_WIN_DEPS, else the Debian
# package's copyright file. zlib and the MinGW-w64 run-time (winpthreads is
# linked statically) come from Debian's MinGW packages.
get_filename_component(QMV_DEPS_SOURCES "${QMV_WIN_DEPS}/../src" ABSOLUTE)
set(QMV_LICENCES)
foreach(entry
    "OpenJPEG|${QMV_DEPS_SOURCES}/openjpeg2/LICENSE|/usr/share/doc/libopenjp2-7/copyright"
    "libpng|${QMV_DEPS_SOURCES}/libpng1.6/LICENSE|/usr/share/doc/libpng16-16/copyright"
    "libtiff|${QMV_DEPS_SOURCES}/tiff/LICENSE.md|/usr/share/doc/libtiff6/copyright"
    "zlib|/usr/share/doc/libz-mingw-w64-dev/copyright"
    "mingw-w64-runtime|/usr/share/doc/mingw-w64-x86-64-dev/copyright")
  string(REPLACE "|" ";" entry "${entry}")
  list(POP_FRONT entry name)
  set(found)
  foreach(candidate ${entry})
    if(NOT found AND EXISTS ${candidate})
      set(found ${candidate})
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "No licence text of ${name} (looked at ${entry}); run tools/setup.sh")
  endif()
  list(APPEND QMV_LICENCES ${name}|${found})
endforeach()

set(QMV_STAGE_FILES ${QMV_STAGE}/qmvview.exe ${QMV_STAGE}/man/dazuzer.html)
set(QMV_STAGE_COPIES)
set(QMV_LICENCE_SOURCES)
foreach(entry ${QMV_LICENCES})
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 name)
  list(GET entry 1 source)
  list(APPEND QMV_STAGE_FILES ${QMV_STAGE}/licences/${name}.txt)
  list(APPEND QMV_LICENCE_SOURCES ${source})
  list(APPEND QMV_STAGE_COPIES COMMAND ${CMAKE_COMMAND} -E copy ${source} ${QMV_STAGE}/licences/${name}.txt)
endforeach()
add_custom_command(OUTPUT ${QMV_STAGE_FILES}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QMV_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QMV_STAGE}/man ${QMV_STAGE}/licences
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:qmvview> ${QMV_STAGE}/qmvview.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${QMV_HELP_PAGE} ${QMV_STAGE}/man/dazuzer.html
  ${QMV_STAGE_COPIES}
  DEPENDS qmvview ${QMV_HELP_PAGE} ${QMV_LICENCE_SOURCES}
  COMMENT "Gathering ${QMV_DIST_NAME}")

# The portable zip: the folder itself, to unpack anywhere.
set(QMV_ZIP ${CMAKE_BINARY_DIR}/${QMV_DIST_NAME}-portable.zip)
add_custom_command(OUTPUT ${QMV_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QMV_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${QMV_ZIP} --format=zip ${QMV_DIST_NAME}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS ${QMV_STAGE_FILES}
  COMMENT "Packing ${QMV_DIST_NAME}-portable.zip")
set(QMV_DISTRIBUTION ${QMV_ZIP})

# The installers (resources/installer/qmvview.wxs), built with wixl: one
# per user (qmvview-VERSION.msi) and one per machine
# (qmvview-VERSION-machine.msi), whose file type Wine's shell sees. The
# tests also get both of the next version, to upgrade to.
set(QMV_NEXT_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
math(EXPR _qmv_next_patch "${PROJECT_VERSION_PATCH} + 1")
string(APPEND QMV_NEXT_VERSION .${_qmv_next_patch})
find_program(QMV_WIXL wixl)
if(QMV_WIXL)
  # wixl finds files by paths relative to where it runs: the folder.
  set(QMV_WXS ${CMAKE_SOURCE_DIR}/resources/installer/qmvview.wxs)
  file(RELATIVE_PATH QMV_ICON_FROM_STAGE ${QMV_STAGE} ${QMV_GENERATED}/qmvview.ico)
  foreach(version ${PROJECT_VERSION} ${QMV_NEXT_VERSION})
    foreach(machine 0 1)
      set(name qmvview-${version})
      if(machine)
        string(APPEND name -machine)
      endif()
      if(version STREQUAL PROJECT_VERSION)
        set(msi ${CMAKE_BINARY_DIR}/${name}.msi)
      else()
        set(msi ${CMAKE_BINARY_DIR}/tests/${name}.msi)
      endif()
      add_custom_command(OUTPUT ${msi}
        COMMAND ${QMV_WIXL} --arch x64 -D PerMachine=${machine} -D Version=${version}
                -D IconFile=${QMV_ICON_FROM_STAGE} -o ${msi} ${QMV_WXS}
        WORKING_DIRECTORY ${QMV_STAGE}
        DEPENDS ${QMV_STAGE_FILES} ${QMV_WXS} ${QMV_GENERATED}/qmvview.ico
        COMMENT "Building the installer ${name}.msi")
      list(APPEND QMV_DISTRIBUTION ${msi})
    endforeach()
  endforeach()
else()
  message(STATUS "wixl not found (tools/setup.sh installs it): no installer is built")
endif()
add_custom_target(qmv_distribution ALL DEPENDS ${QMV_DISTRIBUTION})
add_dependencies(qmv_distribution qmv_generated_resources)

find_package(GTest REQUIRED)
file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS tests/win/*.cpp)
# The tests carry the program's resources, to drive its windows in-process
# and read them back as the viewer does, and a manifest of their own that
# gives them the viewer's code page.
set_source_files_properties(tests/win/qmvwintests.rc PROPERTIES OBJECT_DEPENDS
  "${QMV_RC_DEPENDS_LIST};${CMAKE_SOURCE_DIR}/tests/win/qmvwintests.manifest")
add_executable(qmvwintests ${WIN_TEST_SOURCES} tests/win/qmvwintests.rc)
target_link_libraries(qmvwintests PRIVATE qmvcore qmvwriter GTest::gtest version uuid)
target_include_directories(qmvwintests PRIVATE ${QMV_RC_INCLUDES} ${CMAKE_SOURCE_DIR}/tests/win)
target_compile_definitions(qmvwintests PRIVATE QMV_NEXT_VERSION="${QMV_NEXT_VERSION}")
add_dependencies(qmvwintests qmvview qmv_generated_resources qmv_distribution)

# The playback benchmark (bench/run_playback.sh runs it under Wine): the
# viewer's main window in-process, with the viewer's resources.
set_source_files_properties(bench/playback/qmvplaybench.rc PROPERTIES OBJECT_DEPENDS "${QMV_RC_DEPENDS_LIST}")
add_executable(qmvplaybench bench/playback/PlaybackBench_win.cpp bench/playback/qmvplaybench.rc)
target_link_libraries(qmvplaybench PRIVATE qmvcore qmvwriter)
target_include_directories(qmvplaybench PRIVATE ${QMV_RC_INCLUDES})
add_dependencies(qmvplaybench qmv_generated_resources)

# The panes benchmark (bench/run_panes.sh runs it under Wine): stepping and
# playback of movies side by side in the viewer's main window, in-process.
set_source_files_properties(bench/panes/qmvpanebench.rc PROPERTIES OBJECT_DEPENDS "${QMV_RC_DEPENDS_LIST}")
add_executable(qmvpanebench bench/panes/PanesBench_win.cpp bench/panes/qmvpanebench.rc)
target_link_libraries(qmvpanebench PRIVATE qmvcore qmvwriter)
target_include_directories(qmvpanebench PRIVATE ${QMV_RC_INCLUDES})
add_dependencies(qmvpanebench qmv_generated_resources)
