#pragma once

namespace pole {

// The screens of the field program. None until the first screen is shown;
// GpsExit while the window closes from the GPS screen.
enum class ScreenId {
    None,
    Home,
    Header,
    Pole,
    Documentation,
    Extensions,
    Images,
    Gps,
    GpsExit,
    File,
    Settings,
    Tablet,
    Timesheet,
};

}  // namespace pole
