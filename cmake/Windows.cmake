# The Windows build: the viewer and the tests that run it under Wine.

add_executable(qmvview WIN32 src/shell/WinMain_win.cpp resources/qmvview.rc)
target_link_libraries(qmvview PRIVATE qmvcore)
# qmvview.rc includes the palettes; windres reports no dependencies itself.
set_source_files_properties(resources/qmvview.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/colmap.rc;${CMAKE_SOURCE_DIR}/resources/qmvview.manifest")

find_package(GTest REQUIRED)
file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS tests/win/*.cpp)
# The tests carry the palettes too, to read them back as the viewer does.
add_executable(qmvwintests ${WIN_TEST_SOURCES} resources/colmap.rc)
target_link_libraries(qmvwintests PRIVATE qmvcore qmvwriter GTest::gtest)
add_dependencies(qmvwintests qmvview)
