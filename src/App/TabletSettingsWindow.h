#pragma once

#include "App/WindowProportions.h"

namespace pole {

// Where the tablet settings window goes in physical pixels: 960 x 780
// device-independent pixels at the DPI, at most the work area less 24 each
// way, centred in the work area.
Rect settingsWindowRect(const Rect& workArea, unsigned dpi);

}  // namespace pole
