// Driving a modal dialog of the viewer from a test: steps run one per tick
// of a thread timer while the dialog's own loop runs, and a few helpers to
// read and press its controls.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace wintest {

inline BOOL CALLBACK FindDialogWindow(HWND window, LPARAM found) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Drives the modal dialog that a command opens: one step per tick of a
// thread timer, each given the dialog window, so that what a step posts is
// handled before the next. A dialog still open 30 s after the last step is
// ended with IDABORT and reported.
class DialogScript {
public:
    using Step = std::function<void(HWND dialog)>;
    explicit DialogScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        active_ = this;
        timer_ = SetTimer(nullptr, 0, 20, Tick);
    }
    ~DialogScript() {
        KillTimer(nullptr, timer_);
        active_ = nullptr;
    }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    bool Finished() const { return next_ == steps_.size(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        DialogScript* script = active_;
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindDialogWindow, reinterpret_cast<LPARAM>(&dialog));
        if (!script || script->busy_ || !dialog) return;
        script->busy_ = true;
        if (script->next_ < script->steps_.size()) {
            script->steps_[script->next_++](dialog);
            script->lastStep_ = GetTickCount();
        } else if (GetTickCount() - script->lastStep_ > 30000) {
            ADD_FAILURE() << "the dialog stayed open";
            EndDialog(dialog, IDABORT);
        }
        script->busy_ = false;
    }

    static inline DialogScript* active_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool busy_ = false;
    DWORD lastStep_ = 0;
    UINT_PTR timer_ = 0;
};

inline void Click(HWND dialog, int control) {
    SendMessageA(GetDlgItem(dialog, control), BM_CLICK, 0, 0);
}

inline std::string Text(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

inline std::string ItemText(HWND dialog, int control) {
    return Text(GetDlgItem(dialog, control));
}

}  // namespace wintest
