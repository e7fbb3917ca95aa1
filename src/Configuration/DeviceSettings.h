#pragma once

#include "Configuration/TimeZones.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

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

    // Validates the record and replaces the file crash-safely through a
    // temporary of its own beside it (temporaryPathNextTo); a failure leaves
    // the old file as it was.
    void save(const std::filesystem::path& path) const;

    bool operator==(const DeviceSettings&) const = default;
};

// How a key's text maps to its member of DeviceSettings.
enum class SettingType {
    Text,        // free text, stored trimmed; no control character may be left
    Choice,      // a text the key's choices or check accept
    Switch,      // "true" or "false"
    BaudRate,    // unsigned 32-bit decimal
    Distance,    // decimal or exponent notation, finite, not below zero; written in its shortest form
    Hundredths,  // digits with at most two decimals, at most 10000; written with two decimals
    Percent,     // signed 32-bit decimal from 1 to 100
    Fixed,       // exactly the one choice; nothing is stored
    Unused,      // any text; never read nor written
};

using SettingMember = std::variant<std::monostate, std::string DeviceSettings::*, bool DeviceSettings::*,
                                   std::uint32_t DeviceSettings::*, double DeviceSettings::*,
                                   std::int32_t DeviceSettings::*>;

// One key of "settings.xml". Its default is the member's value in a
// default-constructed DeviceSettings.
struct SettingKey {
    std::string_view name;
    SettingType type;
    SettingMember member;
    // The texts a Choice or Fixed key accepts; empty for any text.
    std::span<const std::string_view> choices;
    // A check of the value once stored, made also when the key is absent.
    bool (*check)(const DeviceSettings&) = nullptr;
    // The refusal of a text the type, the choices or the check do not accept.
    std::string_view message;
};

// The key of that exact name, or nullptr.
const SettingKey* findSettingKey(std::string_view name);

// Stores the trimmed text of the key in the record, or throws the key's
// message as std::runtime_error and leaves the record as it was.
void applySettingText(const SettingKey& key, const std::string& text, DeviceSettings& settings);

// The text save() writes for the key (mode through normalizeMode), not yet
// escaped; nullopt for the Unused key.
std::optional<std::string> settingValueText(const SettingKey& key, const DeviceSettings& settings);

// Reads and validates "settings.xml"; a missing file is created with the
// defaults. With a base record, groundingEnabled, clearancesEnabled and
// checkGpsCadastral start from the base instead of the defaults.
DeviceSettings readSettings(const std::filesystem::path& path, const DeviceSettings* base = nullptr);

// "Handheld" for exactly "Handheld", else "Tablet".
std::string normalizeMode(const DeviceSettings& settings);

// The trimmed text of a key that is present.
std::optional<std::string> readSettingText(const std::map<std::string, std::string>& keys, const std::string& key);

// The exact bytes save() writes.
std::string settingsDocument(const DeviceSettings& settings);

}  // namespace pole
