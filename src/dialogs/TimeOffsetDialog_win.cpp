#include "dialogs/TimeOffsetDialog_win.h"

void (*TimeOffsetChangedHook)() = nullptr;

void TimeOffsetCommand() {}
