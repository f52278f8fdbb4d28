# The Windows build: the viewer and the tests that run it under Wine.

# The shell's Win32 code, shared by the viewer and the Windows tests.
add_library(qmvshell STATIC
  src/shell/MainWindow_win.cpp
  src/shell/RegistryStore_win.cpp)
target_link_libraries(qmvshell PUBLIC qmvcore comctl32 comdlg32 gdi32 user32 advapi32 shell32 ole32)

add_executable(qmvview WIN32 src/shell/WinMain_win.cpp resources/qmvview.rc)
target_link_libraries(qmvview PRIVATE qmvshell)

find_package(GTest REQUIRED)
file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS tests/win/*.cpp)
add_executable(qmvwintests ${WIN_TEST_SOURCES})
target_link_libraries(qmvwintests PRIVATE qmvshell qmvwriter GTest::gtest)
add_dependencies(qmvwintests qmvview)
