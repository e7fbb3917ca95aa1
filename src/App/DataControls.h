#pragma once

#include "Configuration/DeviceSettings.h"

#include <string>
#include <vector>

namespace pole {

// One image switch of Data Controls: its caption (the note under it), its
// images by state, and the setting it turns on and off.
struct DataControl {
    const char* caption;
    const char* onImage;
    const char* offImage;
    bool DeviceSettings::*setting;
};

// The switches row by row, as the live settings offer them: GROUNDING,
// CLEARANCE and REDUCTION CALC; VIRTUAL KEYBOARD, with VERIFY PLSS and
// ADV WEATHER only while GPS is on; VARDEX EDM only in the handheld layout.
std::vector<std::vector<DataControl>> dataControlRows(const DeviceSettings& live);

// The image and accessible name of a switch for the setting's value.
const char* dataControlImage(const DataControl& control, bool on);
std::string dataControlName(const DataControl& control, bool on);

// The widest the dialog may be over a window content `rootWidth` wide.
int dataControlsMaximumWidth(int rootWidth);

}  // namespace pole
