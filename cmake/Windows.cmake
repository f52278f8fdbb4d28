# The Windows build: the viewer and the tests that run it under Wine.

add_executable(qmvview WIN32 src/shell/WinMain_win.cpp resources/qmvview.rc)
target_link_libraries(qmvview PRIVATE qmvcore)

find_package(GTest REQUIRED)
file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS tests/win/*.cpp)
add_executable(qmvwintests ${WIN_TEST_SOURCES})
target_link_libraries(qmvwintests PRIVATE qmvcore qmvwriter GTest::gtest)
add_dependencies(qmvwintests qmvview)
