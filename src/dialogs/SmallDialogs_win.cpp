/*
 * Wraps the system's file, folder and shell-open calls behind plain char paths, and fills the
 * About box. Both choosers read the starting place from the caller's buffer and overwrite it only
 * on success, so cancelling keeps the old path. Documents go through the function pointer
 * g_opener, which is ShellOpen unless replaced. The About box builds its lines as it opens, asking
 * the linked libraries for their versions.
 */
#include "dialogs/SmallDialogs_win.h"

#include <commdlg.h>
#include <openjpeg.h>
#include <png.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tiffio.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/Paths.h"
#include "base/Settings.h"
#include "base/Version.h"
#include "base/WideText_win.h"

void (*FolderBrowserStarted)(HWND browser, const char* folder) = nullptr;

namespace {

// The movie chooser's buffers, kept for the run and cleared at every use.
char g_chosenPath[kTextBytes];
char g_fileTitle[kTextBytes];
char g_initialDir[kTextBytes];

// Label and pattern alternate, each ended by a zero; the literal's own terminator adds the second
// zero that ends the list.
const char kMovieFilter[] = "QMV files\0*.qmv\0All files\0*.*\0";

int ShellOpen(const char* path) {
    const std::wstring file = WideFromUtf8(path);
    std::wstring folder = file;
    // Cuts at the last separator of either kind: C:\docs\help.html gives C:\docs. A name without
    // one leaves the folder empty, and lpDirectory is then null.
    folder.erase(folder.find_last_of(L"\\/") == std::wstring::npos ? 0 : folder.find_last_of(L"\\/"));
    SHELLEXECUTEINFOW open = {};
    open.cbSize = sizeof open;
    open.fMask = SEE_MASK_FLAG_NO_UI;  // the caller says what went wrong
    open.lpVerb = L"open";
    open.lpFile = file.c_str();
    open.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    open.nShow = SW_SHOW;
    if (ShellExecuteExW(&open)) return 0;
    const auto code = static_cast<int>(reinterpret_cast<INT_PTR>(open.hInstApp));
    // The shell reports failures as values up to 32 in hInstApp, such as 31 for no associated
    // program; otherwise the last error is returned, where 1155 means the same.
    // HelpPageFailureText words both alike.
    return code > 0 && code <= 32 ? code : static_cast<int>(GetLastError());
}

DocumentOpener g_opener = ShellOpen;

// Selects the folder the browser was asked to start at once it is up.
int CALLBACK StartAtFolder(HWND browser, UINT message, LPARAM, LPARAM folder) {
    // The selection can only be set once the browser has its window ready. TRUE in the message
    // below says that the folder is a path, not an item list.
    if (message != BFFM_INITIALIZED) return 0;
    SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, folder);
    if (FolderBrowserStarted) FolderBrowserStarted(browser, reinterpret_cast<const char*>(folder));
    return 0;
}

}  // namespace

int ChooseMovieFile(HWND owner, char* path) {
    // The path buffer has to start empty, or its old content would be proposed as the file name.
    std::memset(g_chosenPath, 0, sizeof g_chosenPath);
    std::memset(g_fileTitle, 0, sizeof g_fileTitle);
    std::memset(g_initialDir, 0, sizeof g_initialDir);
    const int n = DirectoryPrefixLength(path);
    // Copies the directory prefix without its last character: a length of 8 copies 7 bytes. The
    // zeroed buffer supplies the terminator.
    if (n > 0) std::memcpy(g_initialDir, path, static_cast<size_t>(n - 1));

    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE));
    ofn.lpstrFilter = kMovieFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = g_chosenPath;
    ofn.nMaxFile = sizeof g_chosenPath;
    ofn.lpstrFileTitle = g_fileTitle;
    ofn.nMaxFileTitle = sizeof g_fileTitle;
    ofn.lpstrInitialDir = g_initialDir[0] ? g_initialDir : nullptr;
    ofn.lpstrTitle = "Load image file";
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NONETWORKBUTTON;
    ofn.lpstrDefExt = "qmv";
    if (!GetOpenFileNameA(&ofn)) return 0;
    // The whole buffer is copied whatever the path's length, so the caller's has to hold
    // kTextBytes.
    std::memcpy(path, g_chosenPath, sizeof g_chosenPath);
    path[kTextBytes - 1] = '\0';
    return 1;
}

int ChooseOutputFolder(HWND owner, char* path) {
    IMalloc* shellMalloc = nullptr;
    // The item lists below come from the shell's allocator, so it is fetched first and frees both
    // before it is released.
    if (FAILED(SHGetMalloc(&shellMalloc))) return 0;
    LPITEMIDLIST root = nullptr;
    // If this fails, root stays null and the browser shows the tree from the desktop.
    SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &root);
    char displayName[MAX_PATH];
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pidlRoot = root;
    info.pszDisplayName = displayName;
    info.lpszTitle = "Choose an output folder";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    // It opens where the exports go now: an empty folder means the current
    // one.
    char start[MAX_PATH + 1] = {};
    if (path[0])
        std::snprintf(start, sizeof start, "%s", path);
    else
        GetCurrentDirectoryA(sizeof start, start);
    info.lpfn = StartAtFolder;
    // A pointer to a local is enough, since the browser is modal and its callback runs before
    // SHBrowseForFolderA returns.
    info.lParam = reinterpret_cast<LPARAM>(start);
    int result = 0;
    if (LPITEMIDLIST chosen = SHBrowseForFolderA(&info)) {
        // The browser may return up to MAX_PATH characters; a path that does
        // not fit the export folder's 255 is refused rather than cut.
        char full[MAX_PATH + 1] = {};
        if (SHGetPathFromIDListA(chosen, full) && std::strlen(full) < kTextBytes) {
            std::memcpy(path, full, std::strlen(full) + 1);
            result = 1;
        }
        shellMalloc->Free(chosen);
    }
    if (root) shellMalloc->Free(root);
    shellMalloc->Release();
    return result;
}

int OpenDocument(const char* path) {
    return g_opener(path);
}

DocumentOpener SetDocumentOpener(DocumentOpener opener) {
    const DocumentOpener previous = g_opener;
    // Null puts ShellOpen back, so OpenDocument can call the pointer without testing it.
    g_opener = opener ? opener : ShellOpen;
    return previous;
}

// libtiff names itself in a paragraph ("LIBTIFF, Version 4.5.0\nCopyright
// ..."): its version number is the word after "Version ".
static std::string LibtiffVersion() {
    const std::string text = TIFFGetVersion();
    const size_t at = text.find("Version ");
    if (at == std::string::npos) return "?";
    // Skips the 8 characters of the search text. In the example above the match is at 9, the
    // number starts at 17 and the line break at 22 ends it, giving 4.5.0.
    const size_t start = at + 8;
    // With nothing after the number the search gives npos, and the huge count makes substr take
    // the rest.
    return text.substr(start, text.find_first_of(" \r\n", start) - start);
}

void LibraryVersionLine(char* text, size_t size) {
    // A line longer than the buffer is cut and still terminated; AboutProc gives it 128 bytes.
    std::snprintf(text, size, "Uses OpenJPEG %s, libpng %s, libtiff %s, zlib %s", opj_version(),
                  png_get_libpng_ver(nullptr), LibtiffVersion().c_str(), zlibVersion());
}

const char* AboutVersionLine() {
    // The two literals join at compile time, so the pointer stays valid for the whole run.
    return "Version " QMV_VERSION;
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            char line[128];
            LibraryVersionLine(line, sizeof line);
            SetDlgItemTextA(dialog, IDC_ABOUT_LIBRARIES, line);
            SetDlgItemTextA(dialog, kAboutVersionLine, AboutVersionLine());
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
    }
}
