#pragma once

#include "Configuration/DeviceSettings.h"

#include <functional>
#include <string>
#include <vector>

namespace pole {

// What the one-setting editor of the handheld settings shows for a settings
// word: a text box for "inspector", else a list whose item i stands for
// values[i]. "time-zone", "gps-source" and every other word ("serial-port").
struct SettingEditor {
    std::string title;
    bool textBox = false;
    std::string text;                 // the text box's starting text
    std::vector<std::string> items;   // what the list shows
    std::vector<std::string> values;  // what each item stands for
    int selected = -1;                // the item selected at first; -1 for none
};

// The editor for `key` over the live settings. `ports` lists the machine's
// serial ports; it is asked only for the serial port list, which ends with
// the live port when the machine does not have it.
SettingEditor settingEditor(const std::string& key, const DeviceSettings& live,
                            const std::function<std::vector<std::string>()>& ports);

// Whether "Save and go back" may be used: always for the text box, for a
// list only when an item was selected when the editor was built.
bool canSaveSetting(const SettingEditor& editor);

// The settings with the edited member set: "Inspector" to the text as
// typed, or the list's member to the value of item `index`. An index
// outside the list changes nothing.
DeviceSettings editedSettings(const std::string& key, DeviceSettings settings, const std::string& text, int index,
                              const SettingEditor& editor);

}  // namespace pole
