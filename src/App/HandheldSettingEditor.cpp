#include "App/HandheldSettingEditor.h"

#include "Configuration/TimeZones.h"

#include <algorithm>
#include <utility>

namespace pole {
namespace {

int indexOf(const std::vector<std::string>& values, const std::string& value) {
    const auto found = std::find(values.begin(), values.end(), value);
    return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}

}  // namespace

SettingEditor settingEditor(const std::string& key, const DeviceSettings& live,
                            const std::function<std::vector<std::string>()>& ports) {
    SettingEditor editor;
    if (key == "inspector") {
        editor.title = "Inspector";
        editor.textBox = true;
        editor.text = live.inspector;
        return editor;
    }
    if (key == "time-zone") {
        editor.title = "Time Zone";
        for (const SupportedTimeZone& zone : supportedTimeZones()) {
            editor.items.emplace_back(zone.label);
            editor.values.emplace_back(zone.id);
        }
        editor.selected = indexOf(editor.values, live.timeZone);
        return editor;
    }
    if (key == "gps-source") {
        editor.title = "GPS Source";
        editor.items = {"Windows Location", "Serial GPS"};
        editor.values = {"windows", "serial"};
        editor.selected = live.gpsAdvancedMode ? 1 : 0;
        return editor;
    }
    editor.title = "Serial port";
    if (ports) editor.values = ports();
    if (indexOf(editor.values, live.gpsComPort) < 0) editor.values.push_back(live.gpsComPort);
    editor.items = editor.values;
    editor.selected = indexOf(editor.values, live.gpsComPort);
    return editor;
}

bool canSaveSetting(const SettingEditor& editor) {
    return editor.textBox || editor.selected >= 0;
}

DeviceSettings editedSettings(const std::string& key, DeviceSettings settings, const std::string& text, int index,
                              const SettingEditor& editor) {
    if (editor.textBox) {
        settings.inspector = text;
        return settings;
    }
    if (index < 0 || index >= static_cast<int>(editor.values.size())) return settings;
    const std::string& value = editor.values[static_cast<std::size_t>(index)];
    if (key == "time-zone") settings.timeZone = value;
    else if (key == "gps-source") settings.gpsAdvancedMode = value == "serial";
    else settings.gpsComPort = value;
    return settings;
}

}  // namespace pole
