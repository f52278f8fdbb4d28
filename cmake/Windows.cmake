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
set(QMV_RC_DEPENDS ${QMV_RC_PARTS} ${QMV_GENERATED}/qmvview.ico ${QMV_TOOLBAR_BMP})
list(JOIN QMV_RC_DEPENDS ";" QMV_RC_DEPENDS_LIST)
set_source_files_properties(resources/qmvview.rc resources/app.rc PROPERTIES OBJECT_DEPENDS "${QMV_RC_DEPENDS_LIST}")
set(QMV_RC_INCLUDES ${QMV_GENERATED} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/resources)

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

find_package(GTest REQUIRED)
file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS tests/win/*.cpp)
# The tests carry the program's resources, to drive its windows in-process
# and read them back as the viewer does, and a manifest of their own that
# gives them the viewer's code page.
set_source_files_properties(tests/win/qmvwintests.rc PROPERTIES OBJECT_DEPENDS
  "${QMV_RC_DEPENDS_LIST};${CMAKE_SOURCE_DIR}/tests/win/qmvwintests.manifest")
add_executable(qmvwintests ${WIN_TEST_SOURCES} tests/win/qmvwintests.rc)
target_link_libraries(qmvwintests PRIVATE qmvcore qmvwriter GTest::gtest)
target_include_directories(qmvwintests PRIVATE ${QMV_RC_INCLUDES} ${CMAKE_SOURCE_DIR}/tests/win)
add_dependencies(qmvwintests qmvview qmv_generated_resources)
