#pragma once

#include "UI/BusyHold.h"

#include <cstdint>
#include <map>
#include <string>

namespace pole {

// What the GPS screen and record completion keep across screens.
struct GpsGuard {
    // A window close was asked for while the GPS screen was open; leaving
    // that screen then closes the window.
    bool closeAfterGps = false;
    // Busy while the GPS screen is open.
    BusyHold screenBusy;
    // The GPS or cadastral warning last shown for each record id, so that
    // the same warning is not shown twice; cleared when the location check
    // or the receiver settings change.
    std::map<std::int64_t, std::string> gpsWarningsShown;
};

}  // namespace pole
