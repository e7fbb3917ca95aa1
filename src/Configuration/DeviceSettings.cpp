#include "Configuration/DeviceSettings.h"

#include "Configuration/ConfigXml.h"
#include "Configuration/CustomFields.h"
#include "Configuration/Files.h"
#include "Configuration/Text.h"
#include "Configuration/XmlStream.h"
#include "Platform/ComPorts.h"
#include "Platform/Failure.h"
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

constexpr std::string_view readFailure = "Cannot read settings.xml. Check its XML syntax and file permissions.";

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
bool parseWholeSetting(const std::string& text, T& value, Parse parse) {
    try {
        const auto parsed = parse(text);
        if (parsed < std::numeric_limits<T>::lowest() || parsed > std::numeric_limits<T>::max()) return false;
        value = static_cast<T>(parsed);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::string shortest(double value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

bool hasControlCharacter(std::string_view text) {
    return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

constexpr std::string_view modes[] = {"Handheld", "Tablet", "Desktop"};
constexpr std::string_view layouts[] = {"Legacy", "WRZN"};
constexpr std::string_view ohms[] = {"Ohms"};

constexpr std::string_view invalidText = "Invalid text in settings.xml.";

using S = DeviceSettings;

constexpr SettingKey flag(std::string_view name, bool S::*member, std::string_view message) {
    return {name, SettingType::Switch, member, {}, nullptr, message};
}

constexpr SettingKey distance(std::string_view name, double S::*member, std::string_view message) {
    return {name, SettingType::Distance, member, {}, nullptr, message};
}

constexpr std::array<SettingKey, 25> settingTable = {{
    {"Mode", SettingType::Choice, &S::mode, modes, nullptr, "Mode must be Handheld, Tablet or Desktop."},
    flag("CircCalcEnabled", &S::circCalcEnabled, "CircCalcEnabled must be true or false."),
    {"ReportLayout", SettingType::Choice, &S::reportLayout, layouts, nullptr, "ReportLayout must be Legacy or WRZN."},
    {"Inspector", SettingType::Text, &S::inspector, {}, nullptr, invalidText},
    flag("VirtualKeyboardEnabled", &S::virtualKeyboardEnabled, "VirtualKeyboardEnabled must be true or false."),
    flag("GroundingEnabled", &S::groundingEnabled, "GroundingEnabled must be true or false."),
    flag("EdmEnabled", &S::edmEnabled, "EdmEnabled must be true or false."),
    flag("ClearancesEnabled", &S::clearancesEnabled, "ClearancesEnabled must be true or false."),
    flag("AcceptMultipleInspectionMethods", &S::acceptMultipleInspectionMethods,
         "AcceptMultipleInspectionMethods must be true or false."),
    flag("GpsAdvancedMode", &S::gpsAdvancedMode, "GpsAdvancedMode must be true or false."),
    {"GpsComPort", SettingType::Choice, &S::gpsComPort, {},
     [](const S& s) { return isValidComPort(s.gpsComPort); }, "GpsComPort must be a COM port such as COM5."},
    {"GpsBaudRate", SettingType::BaudRate, &S::gpsBaudRate, {},
     [](const S& s) { return isSupportedBaudRate(s.gpsBaudRate); }, "GpsBaudRate must be a supported serial baud rate."},
    distance("GpsUereMeters", &S::gpsUereMeters, "GpsUereMeters must be a finite nonnegative number."),
    distance("GpsGreenBelowMeters", &S::gpsGreenBelowMeters, "GpsGreenBelowMeters must be a finite nonnegative number."),
    distance("GpsRedFromMeters", &S::gpsRedFromMeters, "GpsRedFromMeters must be a finite nonnegative number."),
    flag("GpsEnabled", &S::gpsEnabled, "GpsEnabled must be true or false."),
    flag("CheckGpsCadastral", &S::checkGpsCadastral, "CheckGpsCadastral must be true or false."),
    flag("AdvancedWeatherData", &S::advancedWeatherData, "AdvancedWeatherData must be true or false."),
    // Checked with the record rules, once the distances are read.
    {"TimeZone", SettingType::Choice, &S::timeZone, {}, nullptr, {}},
    {"Customer", SettingType::Text, &S::customer, {}, nullptr, invalidText},
    {"ResistanceReadingLabel", SettingType::Text, &S::resistanceReadingLabel, {}, nullptr, invalidText},
    {"ResistanceUnit", SettingType::Fixed, std::monostate(), ohms, nullptr, "ResistanceUnit is defined as Ohms."},
    {"GpsToleranceMeters", SettingType::Hundredths, &S::gpsToleranceMeters, {}, nullptr,
     "GpsToleranceMeters must be between 0 and 10000, with at most two decimals."},
    {"EffectiveCircumferenceWarningPercent", SettingType::Percent, &S::effectiveCircumferenceWarningPercent, {},
     nullptr, "EffectiveCircumferenceWarningPercent must be 1\u2013100."},
    {"AdvancedInvoicing", SettingType::Unused, std::monostate(), {}, nullptr, {}},
}};

// A step of reading: a key, or a rule over the whole record.
struct ReadStep {
    std::string_view key;
    bool (*rule)(const S&) = nullptr;
    std::string_view message = {};
};

// Reading takes the keys in this order, with the record rules between them;
// the first failure is the one reported.
constexpr ReadStep readSteps[] = {
    {"Mode"},
    {"ReportLayout"},
    {"Inspector"},
    {"TimeZone"},
    {"GpsComPort"},
    {"GpsBaudRate"},
    {"GpsUereMeters"},
    {"GpsGreenBelowMeters"},
    {"GpsRedFromMeters"},
    {{}, [](const S& s) { return s.gpsGreenBelowMeters > 0 && s.gpsGreenBelowMeters < s.gpsRedFromMeters; },
     "GPS thresholds must be positive and in ascending order."},
    {{}, [](const S& s) { return isSupportedTimeZone(s.timeZone); },
     "TimeZone must be a supported US Windows time zone identifier."},
    {"Customer"},
    {"ResistanceReadingLabel"},
    {{}, [](const S& s) { return !s.customer.empty(); }, "Customer cannot be blank in settings.xml."},
    {"ResistanceUnit"},
    {"GpsToleranceMeters"},
    {"EffectiveCircumferenceWarningPercent"},
    {"VirtualKeyboardEnabled"},
    {"CircCalcEnabled"},
    {"GpsAdvancedMode"},
    {"AcceptMultipleInspectionMethods"},
    {"GpsEnabled"},
    {"CheckGpsCadastral"},
    {"AdvancedWeatherData"},
    {"GroundingEnabled"},
    {"EdmEnabled"},
    {"ClearancesEnabled"},
};

// Whether the text fits the key's type; a fitting value is stored.
bool store(const SettingKey& key, const std::string& text, S& s) {
    const auto accepted = [&] { return key.choices.empty() || std::ranges::find(key.choices, text) != key.choices.end(); };
    switch (key.type) {
    case SettingType::Text:
        // A text the writer could not write again is refused here, not at
        // the next save.
        if (hasControlCharacter(text)) return false;
        s.*std::get<std::string S::*>(key.member) = text;
        return true;
    case SettingType::Choice:
        if (!accepted()) return false;
        s.*std::get<std::string S::*>(key.member) = text;
        return true;
    case SettingType::Switch:
        if (text != "true" && text != "false") return false;
        s.*std::get<bool S::*>(key.member) = text == "true";
        return true;
    case SettingType::BaudRate:
        return parseWholeSetting(text, s.*std::get<std::uint32_t S::*>(key.member), parseUInt64Value);
    case SettingType::Distance: {
        double value = 0;
        if (!parseWholeSetting(text, value, parseDoubleValue) || value < 0) return false;
        s.*std::get<double S::*>(key.member) = value;
        return true;
    }
    case SettingType::Hundredths: {
        const std::optional<int> hundredths = parseHundredths(text);
        if (!hundredths || *hundredths > 1000000) return false;
        s.*std::get<double S::*>(key.member) = *hundredths / 100.0;
        return true;
    }
    case SettingType::Percent: {
        std::int32_t percent = 0;
        if (!parseWholeSetting(text, percent, parseIntValue) || percent < 1 || percent > 100) return false;
        s.*std::get<std::int32_t S::*>(key.member) = percent;
        return true;
    }
    case SettingType::Fixed:
        return accepted();
    case SettingType::Unused:
        return true;
    }
    return false;
}

void applyKeys(const Keys& present, DeviceSettings& s) {
    for (const ReadStep& step : readSteps) {
        if (step.rule) {
            if (!step.rule(s)) fail(std::string(step.message));
            continue;
        }
        const SettingKey& key = *findSettingKey(step.key);
        if (auto text = readSettingText(present, std::string(key.name))) applySettingText(key, *text, s);
        else if (key.check && !key.check(s)) fail(std::string(key.message));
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

std::optional<std::string> readSettingText(const std::map<std::string, std::string>& keys, const std::string& key) {
    const auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    return trim(it->second);
}

const SettingKey* findSettingKey(std::string_view name) {
    const auto it = std::ranges::find(settingTable, name, &SettingKey::name);
    return it == settingTable.end() ? nullptr : &*it;
}

void applySettingText(const SettingKey& key, const std::string& text, DeviceSettings& settings) {
    DeviceSettings changed = settings;
    if (!store(key, text, changed) || (key.check && !key.check(changed))) fail(std::string(key.message));
    settings = std::move(changed);
}

std::optional<std::string> settingValueText(const SettingKey& key, const DeviceSettings& s) {
    if (key.name == "Mode") return normalizeMode(s);
    switch (key.type) {
    case SettingType::Text:
    case SettingType::Choice: return s.*std::get<std::string S::*>(key.member);
    case SettingType::Switch: return s.*std::get<bool S::*>(key.member) ? "true" : "false";
    case SettingType::BaudRate: return fmt::format("{}", s.*std::get<std::uint32_t S::*>(key.member));
    case SettingType::Distance: return shortest(s.*std::get<double S::*>(key.member));
    case SettingType::Hundredths: return fmt::format("{:.2f}", s.*std::get<double S::*>(key.member));
    case SettingType::Percent: return fmt::format("{}", s.*std::get<std::int32_t S::*>(key.member));
    case SettingType::Fixed: return std::string(key.choices.front());
    case SettingType::Unused: return std::nullopt;
    }
    return std::nullopt;
}

std::string settingsDocument(const DeviceSettings& s) {
    // libxml2 would write the encoding as "UTF-8"; the file keeps its own
    // declaration.
    platform::XmlWriter out("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", "  ");
    out.start("Settings");
    for (const SettingKey& key : settingTable) {
        const std::optional<std::string> text = settingValueText(key, s);
        if (!text) continue;
        const bool typed = key.type == SettingType::Text || key.type == SettingType::Choice;
        out.element(key.name, typed ? std::string(settingText(*text)) : *text);
    }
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
    constexpr std::string_view writeFailure = "Cannot write settings.xml.";
    // A temporary of its own, so two saves at once never write one file.
    replaceFileThrough(
        path, temporaryPathNextTo(path),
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
        if (!findSettingKey(key)) fail("Unknown setting in settings.xml: " + key);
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
