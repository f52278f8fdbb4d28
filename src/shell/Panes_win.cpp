#include "shell/Panes_win.h"

void OpenBesideCommand() {}
void ClosePaneCommand() {}
void ToggleStepByTime() {}
void ToggleLinkViews() {}
void RegionToAllPanes() {}
