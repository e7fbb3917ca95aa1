#pragma once

#include "App/ScreenId.h"

#include <functional>
#include <string>

class QMenuBar;

namespace pole::ui {

// The tablet layout's menu strip: FILE, FORMS and SETTINGS, each item
// tagged with its action word (the action's data), which a click hands to
// `onAction`.
QMenuBar* tabletRibbon(std::function<void(std::string)> onAction);

// Enables, disables, shows and hides the ribbon's tagged items (an action's
// data holds its action word) for the screen and the sync state. Submenus
// and untagged items are left alone; nothing happens without a ribbon.
void updateRibbon(QMenuBar* ribbon, ScreenId screen, bool syncConfigured, bool syncDisabled);

}  // namespace pole::ui
