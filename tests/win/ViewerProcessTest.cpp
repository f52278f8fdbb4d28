// Runs qmvview.exe as its own process, as a user starts it, and checks its
// windows and what it leaves in the registry.
#include <cstdio>
#include <cstring>

#include "WinTestSupport.h"
#include "base/Settings.h"
#include "base/Version.h"

namespace {

using wintest::ReadNumber;
using wintest::ReadText;
using wintest::ViewerPath;

// The zeroed buffer makes the result an empty string when the call fails; titles longer than 1023
// characters are cut.
std::string WindowText(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::wstring WindowTextW(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

// Runs one viewer process at a time. A test calls Start, waits for a window, then calls
// CloseAndWait before it reads the registry or calls Start again. The settings keys are cleared
// only before and after a test, so a second Start within it sees what the first run saved.
class ViewerProcess : public wintest::ScratchTest {
protected:
    void TearDown() override {
        // A handle is left here when a test stopped at a failed ASSERT before CloseAndWait. The
        // viewer is ended first, because the base class then deletes the scratch folder and the
        // settings keys it may be using.
        if (process_.hProcess) {
            TerminateProcess(process_.hProcess, 99);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        ScratchTest::TearDown();
    }

    void Start(const std::string& arguments) {
        std::string command = "\"";
        // With no application name given, CreateProcessA takes the program from the start of the
        // command line, so the quotes keep a path with spaces in one piece.
        command.append(ViewerPath()).append("\" ").append(arguments);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        ASSERT_TRUE(
            CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_))
            << command << " (error " << GetLastError() << ")";
    }

    // Gives null after about 20 s, or sooner if the viewer exits without showing such a window.
    HWND WaitForWindow(const char* className) { return wintest::WaitForProcessWindow(process_.hProcess, className); }

    // The text of a message box: its static control.
    static std::string BoxText(HWND box) {
        char text[1024] = {};
        // 0xFFFF is the identifier a message box gives its text control.
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        return text;
    }

    DWORD CloseAndWait(HWND main) {
        // Posted, so it queues behind messages posted earlier and does not block on the viewer;
        // the wait below does that, for up to 20 s.
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForSingleObject(process_.hProcess, 20000), WAIT_OBJECT_0);
        // A start value that no test expects, so a failed exit code query cannot pass for a clean
        // exit with 0.
        DWORD code = 12345;
        GetExitCodeProcess(process_.hProcess, &code);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        // Zeroed so that TearDown does not use the closed handles and Start can fill the structure
        // again.
        process_ = {};
        return code;
    }

    PROCESS_INFORMATION process_ = {};
};

TEST_F(ViewerProcess, OpensCommandLineMovieAndSavesSettings) {
    const std::string movie = SmallMovie("first.qmv");
    const int32_t rate = 250;
    // Four bytes, the only size ReadNumber accepts; it gives INT32_MIN for others. The value must
    // survive the viewer's run unchanged.
    wintest::WriteValue(HKEY_CURRENT_USER, "Rate", REG_BINARY, &rate, 4);

    Start("\"" + movie + "\"");
    HWND main = WaitForWindow("DAZUzer");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(main), "DAZuzer - " + movie);
    EXPECT_EQ(CloseAndWait(main), 0u);

    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "ImageFile"), movie);
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "Recent1"), movie);  // the File menu lists it next time
    EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "Rate"), 250);
    // The largest 12-bit value: 2^12 - 1 = 4095.
    EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "PixelMax"), 4095);  // rescaled to the 12-bit movie
    EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "ImageMax"), 4095);
    EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "ViewMode"), 7);
    DWORD type;
    std::vector<uint8_t> window;
    ASSERT_TRUE(wintest::ReadValue(HKEY_CURRENT_USER, "Window", type, window));
    EXPECT_EQ(window.size(), 16u);

    // The next start without an argument opens the remembered movie.
    Start("");
    // The old handle belonged to the process that has ended, so the window is looked up anew.
    main = WaitForWindow("DAZUzer");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(main), "DAZuzer - " + movie);
    EXPECT_EQ(CloseAndWait(main), 0u);
}

TEST_F(ViewerProcess, QuotedPathKeepsItsSpaces) {
    const std::string folder = dir_ + "my data\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    // One frame at time 0: 2 x 2 pixels of 8 bits make 4 bytes.
    std::vector<qmvwriter::Frame> records = {{0.0, qmvwriter::Bytes(4)}};
    const std::string movie = folder + "shot 7.qmv";
    ASSERT_TRUE(qmvwriter::WriteFile(movie, qmvwriter::BuildMovie(qmvwriter::MakeHeader(2, 2, 8), records)));

    Start("\"" + movie + "\"");
    HWND main = WaitForWindow("DAZUzer");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(main), "DAZuzer - " + movie);
    EXPECT_EQ(CloseAndWait(main), 0u);
    // The base TearDown deletes only files directly in the scratch folder, so this subfolder is
    // emptied and removed here, once the viewer has exited.
    DeleteFileA(movie.c_str());
    RemoveDirectoryA(folder.c_str());
}

// Paths in other scripts reach the viewer whole: the command line, the
// title, the path remembered in the registry and the next start's open.
// The wide forms are checked too, so that a code page other than UTF-8 on
// either side cannot pass unnoticed.
TEST_F(ViewerProcess, ForeignPathsFromTheCommandLineAndTheSettings) {
    for (const wintest::ForeignName& name : wintest::kForeignNames) {
        const std::wstring folder = wintest::Wide(dir_) + name.folder;
        // CreateDirectoryW fails on an existing folder, which a repeat in the same process would
        // meet if an earlier round had stopped halfway.
        wintest::RemoveFolderW(folder);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        const std::wstring wide = folder + L"\\" + name.movie;
        ASSERT_TRUE(wintest::WriteFileW(wide, SmallMovieBytes()));
        // The two characters of the Japanese folder name, for example, become six bytes here.
        const std::string movie = wintest::Utf8(wide);
        SCOPED_TRACE(movie);

        // From the second name on, the settings still remember the previous movie, so the command
        // line has to win over it.
        Start("\"" + movie + "\"");
        HWND main = WaitForWindow("DAZUzer");
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(WindowText(main), "DAZuzer - " + movie);
        EXPECT_TRUE(WindowTextW(main) == L"DAZuzer - " + wide);
        EXPECT_EQ(CloseAndWait(main), 0u);
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "ImageFile"), movie);
        EXPECT_TRUE(wintest::ReadTextW(HKEY_CURRENT_USER, "ImageFile") == wide);

        Start("");
        main = WaitForWindow("DAZUzer");
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(WindowTextW(main) == L"DAZuzer - " + wide);
        EXPECT_EQ(CloseAndWait(main), 0u);
        wintest::RemoveFolderW(folder);
    }
}

TEST_F(ViewerProcess, FailedStartupLoadShowsMessageAndForgetsMovie) {
    // A readable movie, so the empty ImageFile at the end comes from the failed load and not from
    // a missing file.
    const std::string remembered = SmallMovie("remembered.qmv");
    wintest::WriteValue(HKEY_CURRENT_USER, "ImageFile", REG_SZ, remembered.c_str(),
                        static_cast<DWORD>(remembered.size() + 1));
    const std::string broken = Write("broken.qmv", qmvwriter::Bytes{'Q', 'M', 'X', 0, 0, 0, 0, 0, 12, 0, 0, 0});

    Start("\"" + broken + "\"");
    // #32770 is the system's window class for dialogs, message boxes among them.
    HWND box = WaitForWindow("#32770");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(BoxText(box), "'" + broken + "' is not an QMV file");
    // The same command the OK button sends; it closes the box and lets the start go on.
    PostMessageA(box, WM_COMMAND, IDOK, 0);

    HWND main = WaitForWindow("DAZUzer");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(main), "QMV file viewer");
    EXPECT_EQ(CloseAndWait(main), 0u);
    // ReadText gives "<missing>" for an absent value, so the value must exist and hold an empty
    // text.
    EXPECT_EQ(ReadText(HKEY_CURRENT_USER, "ImageFile"), "");
}

TEST_F(ViewerProcess, KeysReachTheirCommands) {
    const std::string movie = SmallMovie("keys.qmv", 1);
    Start("\"" + movie + "\"");
    HWND main = WaitForWindow("DAZUzer");
    ASSERT_NE(main, nullptr);
    // Keys go through the viewer's accelerator table: numeric-pad plus and
    // minus zoom in and out.
    for (WPARAM key : {VK_ADD, VK_ADD, VK_ADD, VK_SUBTRACT}) {
        // Posted, not sent: accelerators are translated in the message loop, which sent messages
        // bypass. The 1 is the repeat count; the key-up adds bits 30 and 31, for a key that was
        // down and is now released.
        PostMessageA(main, WM_KEYDOWN, key, 1);
        PostMessageA(main, WM_KEYUP, key, 0xC0000001);
    }
    // The close is posted after the keys: the viewer handles them first.
    EXPECT_EQ(CloseAndWait(main), 0u);
    // Three steps in and one out: 3 - 1 = 2.
    EXPECT_EQ(ReadNumber(HKEY_CURRENT_USER, "Zoom"), 2);
}

// The program file names its version, maker and copyright as Windows shows
// them in its properties.
TEST(ViewerFile, VersionResource) {
    const std::string viewer = ViewerPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(viewer.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(viewer.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD packs two 16-bit parts, the first in the high word: 1.2.3 gives 0x00010002 here
    // and 0x00030000 below, with the fourth part zero.
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(QMV_VERSION_MAJOR << 16 | QMV_VERSION_MINOR));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(QMV_VERSION_PATCH << 16));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    const auto text = [&](const char* name) {
        char* value = nullptr;
        UINT chars = 0;
        // 0409 is US English and 04B0 is code page 1200, Unicode; strings stored under another
        // pair would read as "<missing>".
        const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &chars) || !value)
            return std::string("<missing>");
        // The found text lies inside the info buffer; the caller gets a copy.
        return std::string(value);
    };
    EXPECT_EQ(text("FileVersion"), QMV_VERSION);
    EXPECT_EQ(text("ProductVersion"), QMV_VERSION);
    EXPECT_EQ(text("ProductName"), "QMV file viewer");
    EXPECT_EQ(text("FileDescription"), "QMV file viewer");
    EXPECT_EQ(text("CompanyName"), "Tarvex Plasma Laboratory");
    // Searching back from position 0 can match only at the start, so this checks the prefix and
    // leaves the rest open.
    EXPECT_EQ(text("LegalCopyright").rfind("Copyright (C) ", 0), 0u) << text("LegalCopyright");
    EXPECT_EQ(text("OriginalFilename"), "qmvview.exe");
    // The version is three numbers, as the installer needs it.
    unsigned major = 0, minor = 0, patch = 0;
    char end = 0;
    EXPECT_EQ(std::sscanf(QMV_VERSION, "%u.%u.%u%c", &major, &minor, &patch, &end), 3) << QMV_VERSION;
}

}  // namespace
