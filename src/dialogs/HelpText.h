// The help tips of the dialogs: which string resource explains which
// control. The caption's "?" button and F1 on a control show it.
#pragma once

#include <cstddef>
#include <string>

// A control of a dialog and the string resource that explains it.
struct HelpText {
    int control;
    int string;
};

// The string of `control` in `table`; 0 when the control has no help tip.
int HelpStringFor(const HelpText* table, size_t count, int control);

template <size_t N>
int HelpStringFor(const HelpText (&table)[N], int control) {
    return HelpStringFor(table, N, control);
}

// What the user is told when the help page at `page` could not be opened:
// why (from the shell's code `code`: 2 or 3 the file is missing, 31 or
// 1155 no program opens such files, else the code) and the page's whole
// path, to open it by hand.
std::string HelpPageFailureText(const std::string& page, int code);
