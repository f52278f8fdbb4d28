# The Windows build: the viewer and the tests that run it under Wine.

# The resource scripts find the generated tool-bar bitmap in the build
# folder; windres reports no dependencies itself.
set_source_files_properties(resources/qmvview.rc resources/toolbar.rc PROPERTIES
  INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}")
set(QMV_RC_INCLUDED
  ${CMAKE_SOURCE_DIR}/resources/colmap.rc ${CMAKE_SOURCE_DIR}/resources/qmvview.manifest
  ${CMAKE_SOURCE_DIR}/resources/strings.rc ${CMAKE_SOURCE_DIR}/resources/toolbar.rc ${QMV_TOOLBAR_BMP})
set_source_files_properties(resources/qmvview.rc PROPERTIES OBJECT_DEPENDS "${QMV_RC_INCLUDED}")
set_source_files_properties(resources/toolbar.rc PROPERTIES OBJECT_DEPENDS "${QMV_TOOLBAR_BMP}")

add_executable(qmvview WIN32 src/shell/WinMain_win.cpp resources/qmvview.rc)
target_link_libraries(qmvview PRIVATE qmvcore)
add_dependencies(qmvview toolbar-bmp)

find_package(GTest REQUIRED)
file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS tests/win/*.cpp)
# The tests carry the palettes, the tool-bar bitmap and the strings too, to
# read them back as the viewer does.
add_executable(qmvwintests ${WIN_TEST_SOURCES} resources/colmap.rc resources/toolbar.rc resources/strings.rc)
target_link_libraries(qmvwintests PRIVATE qmvcore qmvwriter GTest::gtest)
add_dependencies(qmvwintests qmvview toolbar-bmp)
