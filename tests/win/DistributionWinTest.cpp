// What the build hands out, used as a user would: the installer installed,
// the viewer started through its file type, upgraded and uninstalled; the
// portable zip unpacked into a folder whose path has spaces and letters of
// other scripts, and started from there.
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "ZipReader.h"
#include "base/Version.h"

namespace {

const char* const kProgId = "Tarvex.QmvMovie";
const char* const kLicences[] = {"OpenJPEG", "libpng", "libtiff", "zlib", "mingw-w64-runtime"};

// The folder of this test program, which the build also writes the
// installers and the zip into.
std::string BuildDir() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string Folder(int csidl) {
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `view` KEY_WOW64_32KEY: as a 32-bit program sees the registry.
bool KeyExists(HKEY root, const std::string& key, REGSAM view = 0) {
    HKEY h;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

// A text value ("" names the key's default value); "<missing>" when absent.
std::string Text(HKEY root, const std::string& key, const char* name = "") {
    char data[1024] = {};
    DWORD size = sizeof data - 1;
    if (RegGetValueA(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) return "<missing>";
    return data;
}

// The versions of the viewer that the system's list of programs shows.
std::vector<std::string> ListedVersions() {
    std::vector<std::string> versions;
    const char* uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY key;
        if (RegOpenKeyExA(root, uninstall, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        char name[256];
        DWORD size = sizeof name;
        for (DWORD i = 0; RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
             ++i, size = sizeof name) {
            const std::string entry = std::string(uninstall) + "\\" + name;
            if (Text(root, entry, "DisplayName") == "QMV file viewer")
                versions.push_back(Text(root, entry, "DisplayVersion"));
        }
        RegCloseKey(key);
    }
    return versions;
}

// Where a shortcut leads, or (`folder`) the folder it starts the program in.
std::string ShortcutTarget(const std::string& link, bool folder = false) {
    std::string target = "<unreadable>";
    CoInitialize(nullptr);
    IShellLinkA* shell = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&shell)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            std::wstring wide(link.begin(), link.end());
            char path[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ)) &&
                SUCCEEDED(folder ? shell->GetWorkingDirectory(path, MAX_PATH)
                                 : shell->GetPath(path, MAX_PATH, nullptr, SLGP_UNCPRIORITY)))
                target = path;
            file->Release();
        }
        shell->Release();
    }
    CoUninitialize();
    return target;
}

std::wstring WindowTextW(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

// Closes the viewer's window and waits for the process; its exit code.
DWORD CloseViewer(HANDLE process, HWND window) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
    DWORD code = 12345;
    GetExitCodeProcess(process, &code);
    return code;
}

class Distribution : public wintest::ScratchTest {
protected:
    void TearDown() override {
        if (process_) {
            TerminateProcess(process_, 99);
            CloseHandle(process_);
        }
        // A test that stopped half-way leaves nothing installed.
        for (const std::string& msi : installed_) Msiexec("/x \"" + msi + "\" /qn");
        ScratchTest::TearDown();
    }

    // Runs msiexec with `arguments`; its exit code.
    static DWORD Msiexec(const std::string& arguments) {
        std::string command = "msiexec.exe " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return 0xFFFFFFFF;
        DWORD code = 0xFFFFFFFE;
        if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        return code;
    }

    HANDLE process_ = nullptr;
    std::vector<std::string> installed_;
};

// The two installers: for the current user alone, and for every user of
// the machine.
struct InstallKind {
    const char* name;
    bool machine;
};

class Installer : public Distribution, public testing::WithParamInterface<InstallKind> {
protected:
    // The installer of `version` of this kind.
    static std::string Msi(const std::string& version, bool next = false) {
        return BuildDir() + (next ? "tests\\" : "") + "qmvview-" + version + (GetParam().machine ? "-machine" : "") +
               ".msi";
    }
};

// Where the Start-menu shortcut is: the common Start menu for a
// per-machine installation, though Wine's installer puts it into the
// installing user's; "" when there is none.
std::string FindShortcut() {
    for (int folder : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
        const std::string link = Folder(folder) + "\\QMV file viewer.lnk";
        if (Exists(link)) return link;
    }
    return "";
}

TEST_P(Installer, InstallOpenUpgradeUninstall) {
    const bool machine = GetParam().machine;
    const std::string msi = Msi(QMV_VERSION), next = Msi(QMV_NEXT_VERSION, true);
    ASSERT_TRUE(Exists(msi)) << msi;
    ASSERT_TRUE(Exists(next)) << next;
    const std::string dir = machine ? Folder(CSIDL_PROGRAM_FILES) + "\\QMV viewer\\"
                                    : Folder(CSIDL_LOCAL_APPDATA) + "\\Programs\\QMV viewer\\";
    const std::string viewer = dir + "qmvview.exe";
    const HKEY root = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const HKEY other = machine ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const std::string classes = "Software\\Classes\\";
    const std::string command = "\"" + viewer + "\" \"%1\"";
    ASSERT_FALSE(Exists(dir)) << "installed before the test";
    ASSERT_EQ(FindShortcut(), "") << "installed before the test";

    // A quiet installation.
    installed_.push_back(msi);
    ASSERT_EQ(Msiexec("/i \"" + msi + "\" /qn"), 0u);
    // (Compared whole, without a listing of the differences of megabytes.)
    EXPECT_TRUE(Slurp(viewer) == Slurp(BuildDir() + "qmvview.exe")) << viewer;
    EXPECT_TRUE(Slurp(dir + "man\\dazuzer.html") == Slurp(BuildDir() + "man\\dazuzer.html")) << dir;
    for (const char* licence : kLicences) {
        const std::string text = Slurp(dir + "licences\\" + licence + ".txt");
        EXPECT_NE(text.find("opyright"), std::string::npos) << licence;
    }
    const std::string shortcut = FindShortcut();
    ASSERT_NE(shortcut, "") << "no Start-menu shortcut";
    if (!machine) {
        EXPECT_EQ(shortcut, Folder(CSIDL_PROGRAMS) + "\\QMV file viewer.lnk");
    }
    EXPECT_EQ(ShortcutTarget(shortcut), viewer);
    EXPECT_EQ(ListedVersions(), std::vector<std::string>{QMV_VERSION});
    // The shortcut starts the viewer in the user's Pictures folder, where
    // exports go while no output folder is chosen. The per-machine one
    // names it by %USERPROFILE%, for whoever starts it; the shell expands it.
    const std::string folder = ShortcutTarget(shortcut, true);
    if (machine) {
        EXPECT_EQ(folder.rfind("%USERPROFILE%\\", 0), 0u) << folder;
    }
    char expanded[MAX_PATH] = {};
    ExpandEnvironmentStringsA(folder.c_str(), expanded, MAX_PATH);
    std::string pictures = expanded;
    if (!pictures.empty() && pictures.back() == '\\') pictures.pop_back();
    EXPECT_EQ(pictures, Folder(CSIDL_MYPICTURES));

    // The file type: the user's own classes, or the machine's (their 64-bit
    // view, not the 32-bit one of 32-bit programs).
    EXPECT_EQ(Text(root, classes + ".qmv"), kProgId);
    EXPECT_EQ(Text(root, classes + ".qmv\\OpenWithProgids", kProgId), "");
    EXPECT_EQ(Text(root, classes + kProgId), "QMV movie");
    EXPECT_EQ(Text(root, classes + kProgId + "\\shell\\open\\command"), command);
    EXPECT_EQ(Text(root, classes + kProgId + "\\DefaultIcon"), viewer + ",-1001");
    EXPECT_EQ(Text(root, classes + "Applications\\qmvview.exe\\shell\\open\\command"), command);
    EXPECT_EQ(Text(root, classes + "Applications\\qmvview.exe\\SupportedTypes", ".qmv"), "");
    EXPECT_FALSE(KeyExists(other, classes + kProgId));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, classes + kProgId, KEY_WOW64_32KEY));
    // The file icon is the program's icon group 1001.
    HICON large = nullptr;
    EXPECT_EQ(ExtractIconExA(viewer.c_str(), -1001, &large, nullptr, 1), 1u);
    if (large) DestroyIcon(large);

    // A movie opened from the shell, as a double-click does, starts the
    // installed viewer with it. Wine's shell reads only the machine's file
    // types (Windows merges the user's into them), so under Wine this is
    // the per-machine installation's to show.
    if (machine) {
        const std::string movie = SmallMovie("shot 4711.qmv");
        SHELLEXECUTEINFOA open = {};
        open.cbSize = sizeof open;
        open.fMask = SEE_MASK_NOCLOSEPROCESS;
        open.lpVerb = "open";
        open.lpFile = movie.c_str();
        open.nShow = SW_SHOWNORMAL;
        ASSERT_TRUE(ShellExecuteExA(&open)) << GetLastError();
        ASSERT_NE(open.hProcess, nullptr);
        process_ = open.hProcess;
        char image[MAX_PATH] = {};
        DWORD imageSize = MAX_PATH;
        QueryFullProcessImageNameA(process_, 0, image, &imageSize);
        EXPECT_EQ(lstrcmpiA(image, viewer.c_str()), 0) << image;
        HWND main = wintest::WaitForProcessWindow(process_, "DAZUzer");
        ASSERT_NE(main, nullptr);
        char title[512] = {};
        GetWindowTextA(main, title, sizeof title);
        EXPECT_EQ(std::string(title), "DAZuzer - " + movie);
        EXPECT_EQ(CloseViewer(process_, main), 0u);
        CloseHandle(process_);
        process_ = nullptr;
    }

    // A newer version replaces it in place.
    installed_.insert(installed_.begin(), next);
    ASSERT_EQ(Msiexec("/i \"" + next + "\" /qn"), 0u);
    EXPECT_EQ(ListedVersions(), std::vector<std::string>{QMV_NEXT_VERSION});
    EXPECT_TRUE(Exists(viewer));
    EXPECT_EQ(FindShortcut(), shortcut);
    EXPECT_EQ(ShortcutTarget(shortcut), viewer);
    EXPECT_EQ(Text(root, classes + kProgId + "\\shell\\open\\command"), command);
    // ... and an older one does not install over it.
    EXPECT_NE(Msiexec("/i \"" + msi + "\" /qn"), 0u);
    EXPECT_EQ(ListedVersions(), std::vector<std::string>{QMV_NEXT_VERSION});

    // Uninstalling leaves neither files nor keys.
    ASSERT_EQ(Msiexec("/x \"" + next + "\" /qn"), 0u);
    installed_.clear();
    EXPECT_TRUE(ListedVersions().empty());
    EXPECT_FALSE(Exists(dir));
    EXPECT_EQ(FindShortcut(), "");
    for (const std::string key : {".qmv", "Tarvex.QmvMovie", "Applications\\qmvview.exe"})
        EXPECT_FALSE(KeyExists(root, classes + key)) << key;
    EXPECT_FALSE(KeyExists(root, "Software\\Tarvex\\QMV viewer"));
}

INSTANTIATE_TEST_SUITE_P(Distribution, Installer,
                         testing::Values(InstallKind{"PerUser", false}, InstallKind{"PerMachine", true}),
                         [](const testing::TestParamInfo<InstallKind>& kind) { return std::string(kind.param.name); });

// Removes a folder and everything in it, by the wide file functions.
void RemoveTreeW(const std::wstring& dir) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir + L"*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTreeW(dir + name + L"\\");
            else
                DeleteFileW((dir + name).c_str());
        } while (FindNextFileW(h, &found));
        FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
}

TEST_F(Distribution, PortableZipRunsFromAnyFolder) {
    std::vector<wintest::ZipEntry> entries;
    std::string problem;
    ASSERT_TRUE(wintest::ReadZip(BuildDir() + "qmvview-" QMV_VERSION "-portable.zip", entries, problem)) << problem;
    const std::string top = "qmvview-" QMV_VERSION "/";
    std::vector<std::string> files;
    for (const auto& e : entries)
        if (e.name.back() != '/') files.push_back(e.name);
    std::vector<std::string> expected = {top + "qmvview.exe", top + "man/dazuzer.html"};
    for (const char* licence : kLicences) expected.push_back(top + "licences/" + licence + ".txt");
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);

    // Unpacked into a folder whose path has spaces, accented and Greek letters.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root =
        std::wstring(temp) + L"qmv portable Z\u00fcrich " + wintest::kForeignNames[0].folder + L"\\";
    RemoveTreeW(root);
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    std::wstring exe;
    for (const auto& e : entries) {
        std::wstring path = root;
        for (char c : e.name) path += c == '/' ? L'\\' : wchar_t(c);
        if (e.name.back() == '/') {
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        } else {
            ASSERT_TRUE(wintest::WriteFileW(path, qmvwriter::Bytes(e.data.begin(), e.data.end())));
        }
        if (e.name == top + "qmvview.exe") exe = path;
    }
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(entries[0].name, top);  // the folder comes first, so every file has its folder

    // It starts from there and opens a movie lying beside it.
    const std::wstring movie = root + L"Messung 1 " + wintest::kForeignNames[1].movie;
    ASSERT_TRUE(wintest::WriteFileW(movie, SmallMovieBytes()));
    std::wstring commandLine = L"\"" + exe + L"\" \"" + movie + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    process_ = process.hProcess;
    CloseHandle(process.hThread);
    HWND main = wintest::WaitForProcessWindow(process_, "DAZUzer");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(WindowTextW(main) == L"DAZuzer - " + movie);
    EXPECT_EQ(CloseViewer(process_, main), 0u);
    CloseHandle(process_);
    process_ = nullptr;
    RemoveTreeW(root);
}

}  // namespace
