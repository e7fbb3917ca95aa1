#pragma once

#include "Configuration/TimeZones.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pole {

// The settings of one device, as "settings.xml" holds them.
struct DeviceSettings {
    std::string mode = "Handheld";
    std::string reportLayout = "Legacy";
    bool circCalcEnabled = true;
    bool virtualKeyboardEnabled = false;
    bool groundingEnabled = false;
    bool edmEnabled = false;
    bool gpsEnabled = true;
    bool gpsAdvancedMode = false;
    std::string gpsComPort = "COM5";
    std::uint32_t gpsBaudRate = 4800;
    double gpsUereMeters = 0;
    double gpsGreenBelowMeters = 3.0;
    double gpsRedFromMeters = 10.0;
    bool checkGpsCadastral = false;
    bool advancedWeatherData = false;
    bool clearancesEnabled = false;
    bool acceptMultipleInspectionMethods = false;
    std::string inspector;
    std::string timeZone = defaultTimeZone();
    std::string customer = "Wrenholt Electric Cooperative";
    std::string resistanceReadingLabel = "Reading";
    double gpsToleranceMeters = 804.67;
    std::int32_t effectiveCircumferenceWarningPercent = 50;

    // Validates the record and replaces the file crash-safely through
    // "<name>.tmp"; a failure leaves the old file as it was.
    void save(const std::filesystem::path& path) const;

    bool operator==(const DeviceSettings&) const = default;
};

// Reads and validates "settings.xml"; a missing file is created with the
// defaults. With a base record, groundingEnabled, clearancesEnabled and
// checkGpsCadastral start from the base instead of the defaults.
DeviceSettings readSettings(const std::filesystem::path& path, const DeviceSettings* base = nullptr);

// "Handheld" for exactly "Handheld", else "Tablet".
std::string normalizeMode(const DeviceSettings& settings);

// Escapes &, <, > and the double quote; throws "Settings text cannot contain control characters."
std::string escapeSettingText(std::string_view text);

// The trimmed text of a key that is present.
std::optional<std::string> readSettingText(const std::map<std::string, std::string>& keys, const std::string& key);

// The exact bytes save() writes.
std::string settingsDocument(const DeviceSettings& settings);

}  // namespace pole
