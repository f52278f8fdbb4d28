#include "dialogs/HelpText.h"

int HelpStringFor(const HelpText* table, size_t count, int control) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].control == control) return table[i].string;
    return 0;
}
