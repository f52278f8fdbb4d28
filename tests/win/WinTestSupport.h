// Helpers of the Windows tests: a scratch folder, the settings keys, and
// running the viewer as a separate process.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../unit/StandAlone.h"
#include "base/Handles_win.h"
#include "base/Settings.h"
#include "display/Bars_win.h"
#include "display/ImageView_win.h"
#include "qmvwriter/QmvWriter.h"
#include "shell/MainWindow_win.h"
#include "shell/RegistryStore_win.h"
#include "shell/Startup.h"

namespace wintest {

// The client area of `window` as it is on screen, one 0x00RRGGBB value a
// pixel, rows from the top.
struct ClientPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

inline ClientPicture CaptureClient(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    ClientPicture picture;
    picture.width = client.right;
    picture.height = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const WindowDC screen(window);
    const MemoryDC memory(screen.get());
    const GdiBitmap section(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (memory && section) {
        const Selection chosen(memory.get(), section.get());
        BitBlt(memory.get(), 0, 0, picture.width, picture.height, screen.get(), 0, 0, SRCCOPY);
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(bits);
        picture.pixels.assign(p, p + size_t(picture.width) * picture.height);
    }
    return picture;
}

// Handles everything queued for this thread now; true when WM_QUIT was
// among it. With `translateKeys` key presses also make their character
// messages.
inline bool DrainMessages(bool translateKeys) {
    bool quit = false;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) quit = true;
        if (translateKeys) TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return quit;
}

// Handles what is queued for this thread for `milliseconds`; stops at
// WM_QUIT (the main window's exit posts it) and returns whether one came.
inline bool Pump(DWORD milliseconds = 50, bool translateKeys = false) {
    const DWORD end = GetTickCount() + milliseconds;
    bool quit = false;
    do {
        quit = DrainMessages(translateKeys);
        if (!quit) Sleep(5);
    } while (!quit && GetTickCount() < end);
    return quit;
}

// Handles this thread's messages until `done()` holds or `milliseconds`
// have passed (or WM_QUIT came); returns whether it holds.
template <class Done>
bool PumpUntil(Done done, DWORD milliseconds = 10000) {
    const DWORD end = GetTickCount() + milliseconds;
    while (!done()) {
        if (GetTickCount() > end || DrainMessages(false)) return done();
        Sleep(2);
    }
    return true;
}

// The viewer's window classes, registered as the program does at start-up
// (AppInstance the test program), with the common controls of its bars.
inline bool RegisterViewerClasses() {
    AppInstance = GetModuleHandleA(nullptr);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&controls);
    return RegisterWindowClasses(AppInstance);
}

// Unregisters them again: other tests register some of these classes
// themselves.
inline void UnregisterViewerClasses() {
    for (const char* name :
         {kMainClass, kImageViewClass, kShotReadoutClass, kTimeReadoutClass, kColourBarClass, kColourMapPreviewClass})
        UnregisterClassA(name, AppInstance);
}

// Starts the main window as the program does, with `commandLine` as what
// the command line names (empty: nothing), sized `width` x `height`, shown
// and painted. `toCorner` also moves it to the top left of the screen;
// otherwise it stays where it was made. These helpers handle messages as the
// program's loop does, key presses making their characters.
inline void StartMainWindow(const std::string& commandLine, int width, int height, bool toCorner = false) {
    CopyText(CommandLineFile, commandLine.c_str());
    ASSERT_NE(CreateMainWindow(), nullptr);
    SetWindowPos(MainWindow, nullptr, 0, 0, width, height, SWP_NOZORDER | (toCorner ? 0 : SWP_NOMOVE));
    ShowWindow(MainWindow, SW_SHOWNORMAL);
    UpdateWindow(MainWindow);
    Pump(50, true);
}

// Destroys the main window and handles what follows, up to the WM_QUIT its
// end posts.
inline void CloseMainWindow() {
    DestroyWindow(MainWindow);
    EXPECT_TRUE(Pump(2000, true));
    MainWindow = nullptr;
}

// Runs `command` as its menu item does and handles what follows.
inline void RunCommand(int command) {
    SendMessageA(MainWindow, WM_COMMAND, command, 0);
    Pump(50, true);
}

// Removes the settings key under both roots.
inline void ClearSettingsKeys() {
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kSettingsKey);
}

// Raw access to a registry value: its type and bytes; false when missing.
inline bool ReadValue(HKEY root, const char* name, DWORD& type, std::vector<uint8_t>& data) {
    HKEY key;
    if (RegOpenKeyExA(root, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    bool ok = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    data.resize(size);
    ok = ok && RegQueryValueExA(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

inline void WriteValue(HKEY root, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

inline int32_t ReadNumber(HKEY root, const char* name) {
    DWORD type = 0;
    std::vector<uint8_t> data;
    if (!ReadValue(root, name, type, data) || data.size() != 4) return INT32_MIN;
    int32_t v;
    memcpy(&v, data.data(), 4);
    return v;
}

inline std::string ReadText(HKEY root, const char* name) {
    DWORD type = 0;
    std::vector<uint8_t> data;
    if (!ReadValue(root, name, type, data)) return "<missing>";
    return std::string(reinterpret_cast<const char*>(data.data()),
                       strnlen(reinterpret_cast<const char*>(data.data()), data.size()));
}

// Waits up to 20 s for a visible top-level window of class `className` of
// `process`; null when none appears or the process ends first.
inline HWND WaitForProcessWindow(HANDLE process, const char* className) {
    struct Found {
        DWORD process;
        const char* className;
        HWND window;
    };
    const auto find = [](HWND window, LPARAM param) -> BOOL {
        auto* f = reinterpret_cast<Found*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        char name[64] = {};
        GetClassNameA(window, name, sizeof name);
        if (pid == f->process && strcmp(name, f->className) == 0 && IsWindowVisible(window)) {
            f->window = window;
            return FALSE;
        }
        return TRUE;
    };
    for (int i = 0; i < 400; ++i) {
        Found f{GetProcessId(process), className, nullptr};
        EnumWindows(find, reinterpret_cast<LPARAM>(&f));
        if (f.window) return f.window;
        if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

// The UTF-16 form of a UTF-8 text and back, made without the program's
// code page.
// The bytes of a file, empty when it cannot be read.
inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    if (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
    bytes.resize(got);
    CloseHandle(h);
    return bytes;
}

inline bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The viewer beside this test program.
inline std::string ViewerPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1) + "qmvview.exe";
}

inline std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n : 0);
    return wide;
}

// Files dropped on the main window at client point `at` as Explorer hands
// them over: a DROPFILES block of UTF-16 names in movable memory, which the
// receiver frees. Returns once the window has handled them.
inline void DropFiles(const std::vector<std::string>& files, POINT at = {}) {
    std::wstring names;
    for (const std::string& f : files) names += Wide(f) + L'\0';
    names += L'\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = at;
    drop->fWide = TRUE;
    std::memcpy(drop + 1, names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    SendMessageA(MainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

inline std::string Utf8(const std::wstring& wide) {
    std::string text(wide.size() * 3, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                                      static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(n > 0 ? n : 0);
    return text;
}

// Folders and movies named in other scripts: a Greek and a Japanese one.
struct ForeignName {
    const wchar_t* folder;
    const wchar_t* movie;
};
inline constexpr ForeignName kForeignNames[] = {
    {L"\u03a4\u03b1\u03b9\u03bd\u03af\u03b5\u03c2", L"\u0394t_\u03bb\u03ae\u03c8\u03b7.qmv"},  // Ταινίες, Δt_λήψη.qmv
    {L"\u52d5\u753b", L"\u0394t_\u65e5\u672c.qmv"},                                            // 動画, Δt_日本.qmv
};

// Writes a file through the wide file functions alone.
inline bool WriteFileW(const std::wstring& path, const qmvwriter::Bytes& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    const bool ok =
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
    return CloseHandle(h) && ok;
}

// Names of the files in a folder matching `pattern`, found with the wide
// functions.
inline std::vector<std::wstring> FilesInW(const std::wstring& folder, const wchar_t* pattern = L"*") {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

// Removes a folder with the files in it.
inline void RemoveFolderW(const std::wstring& folder) {
    for (const std::wstring& name : FilesInW(folder)) DeleteFileW((folder + L"\\" + name).c_str());
    RemoveDirectoryW(folder.c_str());
}

// A settings text as the registry holds it, in UTF-16 and without the
// zeros that pad it.
inline std::wstring ReadTextW(HKEY root, const char* name) {
    HKEY key;
    if (RegOpenKeyExW(root, Wide(kSettingsKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<missing>";
    wchar_t data[1024] = {};
    DWORD size = sizeof data - sizeof(wchar_t);
    const LSTATUS status =
        RegQueryValueExW(key, Wide(name).c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::wstring(data) : L"<missing>";
}

// A scratch folder under the temporary folder, removed after the test; the
// process-wide state and the settings keys start as at a first launch.
class ScratchTest : public testsupport::StandAloneTest {
protected:
    void SetUp() override {
        StandAloneTest::SetUp();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::string(temp) + "qmvwin_" + std::to_string(GetCurrentProcessId()) + "_" + info->test_suite_name() +
               "_" + info->name() + "\\";
        // Parameterised tests are named Instance/Suite.Case/Parameter: one
        // folder all the same.
        std::replace(dir_.begin() + static_cast<std::ptrdiff_t>(std::strlen(temp)), dir_.end(), '/', '_');
        CreateDirectoryA(dir_.c_str(), nullptr);
        ClearSettingsKeys();
    }
    void TearDown() override {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((dir_ + "*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileA((dir_ + found.cFileName).c_str());
            } while (FindNextFileA(h, &found));
            FindClose(h);
        }
        RemoveDirectoryA(dir_.c_str());
        ClearSettingsKeys();
        StandAloneTest::TearDown();
    }

    std::string Write(const std::string& name, const qmvwriter::Bytes& bytes) {
        const std::string path = dir_ + name;
        EXPECT_TRUE(qmvwriter::WriteFile(path, bytes));
        return path;
    }

    // A 12-bit raw movie of `frames` frames of 6 x 4 pixels.
    static qmvwriter::Bytes SmallMovieBytes(uint32_t frames = 3) {
        std::vector<qmvwriter::Frame> records;
        for (uint32_t i = 0; i < frames; ++i)
            records.push_back({i * 0.001, qmvwriter::RawPayload(std::vector<uint16_t>(24, uint16_t(100 * i)), 12)});
        return qmvwriter::BuildMovie(qmvwriter::MakeHeader(6, 4, 12), records);
    }
    std::string SmallMovie(const std::string& name, uint32_t frames = 3) {
        return Write(name, SmallMovieBytes(frames));
    }

    std::string dir_;
};

}  // namespace wintest
