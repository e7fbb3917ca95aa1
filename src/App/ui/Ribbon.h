#pragma once

#include "App/ScreenId.h"

class QMenuBar;

namespace pole::ui {

// Enables, disables, shows and hides the ribbon's tagged items (an action's
// data holds its action word) for the screen and the sync state. Submenus
// and untagged items are left alone; nothing happens without a ribbon.
void updateRibbon(QMenuBar* ribbon, ScreenId screen, bool syncConfigured, bool syncDisabled);

}  // namespace pole::ui
