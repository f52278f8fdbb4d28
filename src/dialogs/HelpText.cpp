#include "dialogs/HelpText.h"

#include <cstdio>

int HelpStringFor(const HelpText* table, size_t count, int control) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].control == control) return table[i].string;
    return 0;
}

std::string HelpPageFailureText(const std::string& page, int code) {
    char reason[64];
    if (code == 2 || code == 3)
        std::snprintf(reason, sizeof reason, "the file is not there");
    else if (code == 31 || code == 1155)
        std::snprintf(reason, sizeof reason, "no program is set to open .html files");
    else
        std::snprintf(reason, sizeof reason, "error %d", code);
    return "The help page could not be opened (" + std::string(reason) + ").\nOpen it in a web browser: " + page;
}
