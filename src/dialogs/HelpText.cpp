/*
 * Finds a control's help string by a linear search of the dialog's table, and words the message
 * for a help page that could not be opened.
 */
#include "dialogs/HelpText.h"

#include <string>

int HelpStringFor(const HelpText* table, size_t count, int control) {
    // The first entry wins if a control is listed twice.
    for (size_t i = 0; i < count; ++i)
        if (table[i].control == control) return table[i].string;
    return 0;
}

std::string HelpPageFailureText(const std::string& page, int code) {
    std::string reason;
    if (code == 2 || code == 3)
        reason = "the file is not there";
    else if (code == 31 || code == 1155)
        reason = "no program is set to open .html files";
    else
        reason = "error " + std::to_string(code);
    return "The help page could not be opened (" + reason + ").\nOpen it in a web browser: " + page;
}
