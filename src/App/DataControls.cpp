#include "App/DataControls.h"

#include <algorithm>

namespace pole {
namespace {

constexpr DataControl grounding{"GROUNDING", "simple-grounding.png", "simple-grounding off.png",
                                &DeviceSettings::groundingEnabled};
constexpr DataControl clearance{"CLEARANCE", "simple-clearance.png", "simple-clearance off.png",
                                &DeviceSettings::clearancesEnabled};
constexpr DataControl reduction{"REDUCTION CALC", "simple-reduction.png", "simple-reduction off.png",
                                &DeviceSettings::circCalcEnabled};
constexpr DataControl keyboard{"VIRTUAL KEYBOARD", "simple-keyboard.png", "simple-keyboard off.png",
                               &DeviceSettings::virtualKeyboardEnabled};
constexpr DataControl plss{"VERIFY PLSS", "simple-plss.png", "simple-plss off.png",
                           &DeviceSettings::checkGpsCadastral};
constexpr DataControl weather{"ADV WEATHER", "simple-weather.png", "simple-weather off.png",
                              &DeviceSettings::advancedWeatherData};
constexpr DataControl edm{"VARDEX EDM", "simple-edm.png", "simple-edm off.png", &DeviceSettings::edmEnabled};

}  // namespace

std::vector<std::vector<DataControl>> dataControlRows(const DeviceSettings& live) {
    std::vector<std::vector<DataControl>> rows{{grounding, clearance, reduction}, {keyboard}};
    if (live.gpsEnabled) {
        rows[1].push_back(plss);
        rows[1].push_back(weather);
    }
    if (live.mode == "Handheld") rows.push_back({edm});
    return rows;
}

const char* dataControlImage(const DataControl& control, bool on) {
    return on ? control.onImage : control.offImage;
}

std::string dataControlName(const DataControl& control, bool on) {
    return std::string(control.caption) + (on ? " on" : " off");
}

int dataControlsMaximumWidth(int rootWidth) {
    return std::max(rootWidth - 24, 200);
}

}  // namespace pole
