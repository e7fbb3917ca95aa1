#include "Configuration/DeviceSettings.h"

#include "Configuration/ConfigXml.h"
#include "Configuration/CustomFields.h"
#include "Configuration/Files.h"
#include "Configuration/Text.h"
#include "Configuration/XmlStream.h"
#include "Platform/ComPorts.h"
#include "Platform/XmlWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <fmt/format.h>
#include <fstream>
#include <stdexcept>

namespace pole {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

constexpr std::string_view readFailure = "Cannot read settings.xml. Check its XML syntax and file permissions.";

constexpr std::array<std::string_view, 25> knownKeys = {
    "Mode",
    "AdvancedInvoicing",
    "CircCalcEnabled",
    "ReportLayout",
    "GpsAdvancedMode",
    "GpsComPort",
    "GpsBaudRate",
    "GpsUereMeters",
    "GpsGreenBelowMeters",
    "GpsRedFromMeters",
    "AcceptMultipleInspectionMethods",
    "GpsEnabled",
    "CheckGpsCadastral",
    "AdvancedWeatherData",
    "GroundingEnabled",
    "EdmEnabled",
    "ClearancesEnabled",
    "VirtualKeyboardEnabled",
    "Inspector",
    "TimeZone",
    "Customer",
    "ResistanceReadingLabel",
    "ResistanceUnit",
    "GpsToleranceMeters",
    "EffectiveCircumferenceWarningPercent",
};

using Keys = std::map<std::string, std::string>;

// Element name -> text of every key element of the file.
Keys readKeys(const fs::path& path) {
    Keys keys;
    try {
        config::XmlStream xml(path, config::maxConfigXmlNodes);
        bool rootSeen = false;
        std::string* current = nullptr;
        while (xml.next()) {
            switch (xml.node()) {
            case config::XmlStream::Node::Element: {
                const int depth = xml.depth();
                const std::string name = xml.localName();
                if (depth == 0) {
                    if (rootSeen || name != "Settings") fail("settings.xml must have a Settings root element.");
                    rootSeen = true;
                } else if (depth == 1) {
                    auto [it, added] = keys.emplace(name, std::string());
                    if (!added) fail("Duplicate setting in settings.xml: " + name);
                    current = xml.isEmptyElement() ? nullptr : &it->second;
                } else {
                    fail("Nested settings.xml elements are not supported.");
                }
                break;
            }
            case config::XmlStream::Node::Text:
                if (current) *current += xml.value();
                break;
            case config::XmlStream::Node::EndElement:
                current = nullptr;
                break;
            case config::XmlStream::Node::Other:
                break;
            }
        }
        if (!rootSeen) fail("settings.xml is empty.");
    } catch (const config::XmlStreamError& e) {
        if (e.kind() == config::XmlStreamError::Kind::InvalidText) fail("Invalid text in settings.xml.");
        fail(std::string(readFailure));
    }
    return keys;
}

// Whether `parse` accepts the whole text; the value goes to `value`.
template <typename T, typename Parse>
bool parseWhole(const std::string& text, T& value, Parse parse) {
    try {
        const auto parsed = parse(text);
        if (parsed < std::numeric_limits<T>::lowest() || parsed > std::numeric_limits<T>::max()) return false;
        value = static_cast<T>(parsed);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool parseBool(const std::string& text, bool& value) {
    if (text != "true" && text != "false") return false;
    value = text == "true";
    return true;
}

std::string shortest(double value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// A text member the writer could not write again (a control character left
// after trimming) is refused here, not at the next save.
std::optional<std::string> writableText(const Keys& keys, const char* key) {
    std::optional<std::string> value = readSettingText(keys, key);
    if (value && std::ranges::any_of(*value, [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        fail("Invalid text in settings.xml.");
    }
    return value;
}

void applyKeys(const Keys& keys, DeviceSettings& s) {
    const auto text = [&](const char* key) { return readSettingText(keys, key); };
    if (auto v = text("Mode")) s.mode = *v;
    if (s.mode != "Handheld" && s.mode != "Tablet" && s.mode != "Desktop") {
        fail("Mode must be Handheld, Tablet or Desktop.");
    }
    if (auto v = text("ReportLayout")) {
        if (*v != "Legacy" && *v != "WRZN") fail("ReportLayout must be Legacy or WRZN.");
        s.reportLayout = *v;
    }
    if (auto v = writableText(keys, "Inspector")) s.inspector = *v;
    if (auto v = text("TimeZone")) s.timeZone = *v;
    if (auto v = text("GpsComPort")) s.gpsComPort = *v;
    if (!isValidComPort(s.gpsComPort)) fail("GpsComPort must be a COM port such as COM5.");
    if (auto v = text("GpsBaudRate")) {
        if (!parseWhole(*v, s.gpsBaudRate, parseUInt64Value) || !isSupportedBaudRate(s.gpsBaudRate)) {
            fail("GpsBaudRate must be a supported serial baud rate.");
        }
    }
    const std::pair<const char*, double*> distances[] = {{"GpsUereMeters", &s.gpsUereMeters},
                                                         {"GpsGreenBelowMeters", &s.gpsGreenBelowMeters},
                                                         {"GpsRedFromMeters", &s.gpsRedFromMeters}};
    for (const auto& [key, member] : distances) {
        if (auto v = text(key)) {
            double value = 0;
            if (!parseWhole(*v, value, parseDoubleValue) || value < 0) {
                fail(std::string(key) + " must be a finite nonnegative number.");
            }
            *member = value;
        }
    }
    if (!(s.gpsGreenBelowMeters > 0 && s.gpsGreenBelowMeters < s.gpsRedFromMeters)) {
        fail("GPS thresholds must be positive and in ascending order.");
    }
    if (!isSupportedTimeZone(s.timeZone)) fail("TimeZone must be a supported US Windows time zone identifier.");
    if (auto v = writableText(keys, "Customer")) s.customer = *v;
    if (auto v = writableText(keys, "ResistanceReadingLabel")) s.resistanceReadingLabel = *v;
    if (s.customer.empty()) fail("Customer cannot be blank in settings.xml.");
    if (auto v = text("ResistanceUnit"); v && *v != "Ohms") fail("ResistanceUnit is defined as Ohms.");
    if (auto v = text("GpsToleranceMeters")) {
        const std::optional<int> hundredths = parseHundredths(*v);
        if (!hundredths || *hundredths > 1000000) {
            fail("GpsToleranceMeters must be between 0 and 10000, with at most two decimals.");
        }
        s.gpsToleranceMeters = *hundredths / 100.0;
    }
    if (auto v = text("EffectiveCircumferenceWarningPercent")) {
        std::int32_t percent = 0;
        if (!parseWhole(*v, percent, parseIntValue) || percent < 1 || percent > 100) {
            fail("EffectiveCircumferenceWarningPercent must be 1\u2013100.");
        }
        s.effectiveCircumferenceWarningPercent = percent;
    }
    const std::pair<const char*, bool*> switches[] = {
        {"VirtualKeyboardEnabled", &s.virtualKeyboardEnabled},
        {"CircCalcEnabled", &s.circCalcEnabled},
        {"GpsAdvancedMode", &s.gpsAdvancedMode},
        {"AcceptMultipleInspectionMethods", &s.acceptMultipleInspectionMethods},
        {"GpsEnabled", &s.gpsEnabled},
        {"CheckGpsCadastral", &s.checkGpsCadastral},
        {"AdvancedWeatherData", &s.advancedWeatherData},
        {"GroundingEnabled", &s.groundingEnabled},
        {"EdmEnabled", &s.edmEnabled},
        {"ClearancesEnabled", &s.clearancesEnabled},
    };
    for (const auto& [key, member] : switches) {
        if (auto v = text(key); v && !parseBool(*v, *member)) fail(std::string(key) + " must be true or false.");
    }
    s.mode = normalizeMode(s);
}

}  // namespace

std::string normalizeMode(const DeviceSettings& settings) {
    return settings.mode == "Handheld" ? "Handheld" : "Tablet";
}

namespace {

// A text setting as the writer takes it: checked, not yet escaped.
std::string_view settingText(std::string_view text) {
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        fail("Settings text cannot contain control characters.");
    return text;
}

}  // namespace

std::string escapeSettingText(std::string_view text) {
    return platform::escapeXmlText(settingText(text));
}

std::optional<std::string> readSettingText(const std::map<std::string, std::string>& keys, const std::string& key) {
    const auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    return trim(it->second);
}

std::string settingsDocument(const DeviceSettings& s) {
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    // libxml2 would write the encoding as "UTF-8"; the file keeps its own
    // declaration.
    platform::XmlWriter out("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", "  ");
    out.start("Settings");
    const auto line = [&](std::string_view key, std::string_view value) { out.element(key, value); };
    line("Mode", settingText(normalizeMode(s)));
    line("CircCalcEnabled", flag(s.circCalcEnabled));
    line("ReportLayout", settingText(s.reportLayout));
    line("Inspector", settingText(s.inspector));
    line("VirtualKeyboardEnabled", flag(s.virtualKeyboardEnabled));
    line("GroundingEnabled", flag(s.groundingEnabled));
    line("EdmEnabled", flag(s.edmEnabled));
    line("ClearancesEnabled", flag(s.clearancesEnabled));
    line("AcceptMultipleInspectionMethods", flag(s.acceptMultipleInspectionMethods));
    line("GpsAdvancedMode", flag(s.gpsAdvancedMode));
    line("GpsComPort", settingText(s.gpsComPort));
    line("GpsBaudRate", fmt::format("{}", s.gpsBaudRate));
    line("GpsUereMeters", shortest(s.gpsUereMeters));
    line("GpsGreenBelowMeters", shortest(s.gpsGreenBelowMeters));
    line("GpsRedFromMeters", shortest(s.gpsRedFromMeters));
    line("GpsEnabled", flag(s.gpsEnabled));
    line("CheckGpsCadastral", flag(s.checkGpsCadastral));
    line("AdvancedWeatherData", flag(s.advancedWeatherData));
    line("TimeZone", settingText(s.timeZone));
    line("Customer", settingText(s.customer));
    line("ResistanceReadingLabel", settingText(s.resistanceReadingLabel));
    line("ResistanceUnit", "Ohms");
    line("GpsToleranceMeters", fmt::format("{:.2f}", s.gpsToleranceMeters));
    line("EffectiveCircumferenceWarningPercent", fmt::format("{}", s.effectiveCircumferenceWarningPercent));
    return out.finish();
}

void DeviceSettings::save(const fs::path& path) const {
    if (mode != "Handheld" && mode != "Tablet") fail("Select Handheld or Tablet mode.");
    if (reportLayout != "Legacy" && reportLayout != "WRZN") fail("Select Legacy or WRZN report layout.");
    if (!isValidComPort(gpsComPort) || !isSupportedBaudRate(gpsBaudRate)) {
        fail("Select valid serial GPS port and baud settings.");
    }
    if (!isSupportedTimeZone(timeZone)) fail("Select a supported US time zone.");
    // The whole document is built first, so a text that cannot be written
    // fails before any file is touched.
    const std::string document = settingsDocument(*this);
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    fs::path temporary = path;
    temporary += ".tmp";
    constexpr std::string_view writeFailure = "Cannot write settings.xml.";
    replaceFileThrough(
        path, temporary,
        [&](const fs::path& file) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(document.data(), static_cast<std::streamsize>(document.size()));
            out.close();
            if (!out) fail(std::string(writeFailure));
        },
        writeFailure, "Cannot save settings.xml.");
}

DeviceSettings readSettings(const fs::path& path, const DeviceSettings* base) {
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (ec) throw fs::filesystem_error("exists", path, ec);
    if (!exists) {
        DeviceSettings defaults;
        defaults.mode = normalizeMode(defaults);
        defaults.save(path);
        return defaults;
    }
    const Keys keys = readKeys(path);
    for (const auto& [key, text] : keys) {
        if (std::ranges::find(knownKeys, key) == knownKeys.end()) fail("Unknown setting in settings.xml: " + key);
    }
    DeviceSettings settings;
    if (base) {
        settings.groundingEnabled = base->groundingEnabled;
        settings.clearancesEnabled = base->clearancesEnabled;
        settings.checkGpsCadastral = base->checkGpsCadastral;
    }
    applyKeys(keys, settings);
    return settings;
}

}  // namespace pole
