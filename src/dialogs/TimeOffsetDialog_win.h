// View > Time offset...: the active movie's time offset in microseconds.
#pragma once

// Asks for the offset of the movie on screen and keeps it per movie path;
// on OK with a changed value, TimeOffsetChangedHook (when set) is called.
void TimeOffsetCommand();
extern void (*TimeOffsetChangedHook)();
