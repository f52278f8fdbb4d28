/*
 * Changes to RecentList made here are followed by a rebuild of the File menu's tail from the whole
 * list, so positions, labels and command ids stay in step.
 */
#include "shell/RecentMenu_win.h"

#include "shell/Commands.h"
#include "shell/MainWindow_win.h"
#include "shell/RecentMovies.h"

void ShowRecentMovies(HMENU mainMenu) {
    HMENU file = GetSubMenu(mainMenu, 0);
    if (!file) return;
    int exit = GetMenuItemCount(file) - 1;
    while (exit >= 0 && GetMenuItemID(file, exit) != static_cast<UINT>(cmd::Exit)) --exit;
    if (exit < 0) return;
    // Going from the end down keeps the remaining positions valid; entries of an earlier call go,
    // so repeated calls don't pile up.
    for (int last = GetMenuItemCount(file) - 1; last > exit; --last) DeleteMenu(file, last, MF_BYPOSITION);
    const auto& paths = RecentList.Paths();
    if (paths.empty()) return;
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    for (size_t i = 0; i < paths.size(); ++i)
        AppendMenuA(file, MF_STRING, static_cast<UINT_PTR>(cmd::Recent1 + i),
                    RecentMenuLabel(static_cast<int>(i), paths[i]).c_str());
}

void NoteOpenedMovie(const char* path) {
    // The list names files wherever the viewer is started from.
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    // The call returns 0 on failure and the size needed when the buffer is too small; either way
    // the path goes in as given.
    RecentList.Add(length > 0 && length < sizeof full ? full : path);
    ShowRecentMovies(MainMenu);
}

void ForgetRecentMovie(const std::string& path) {
    if (RecentList.Remove(path)) ShowRecentMovies(MainMenu);
}
