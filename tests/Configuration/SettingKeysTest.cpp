#include "Configuration/DeviceSettings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

using norv::test::refusalOf;
using pole::DeviceSettings;
using pole::findSettingKey;

// The key table as an editor uses it: a text typed for one key is taken
// into the record, and the record gives back the text the file will hold.
TEST(SettingKeys, TypedTextsComeBackAsTheFileWritesThem) {
    struct Case {
        const char* key;
        const char* typed;
        std::optional<std::string> written;  // nullopt: never written
    };
    const Case cases[] = {
        {"Mode", "Desktop", "Tablet"},
        {"Mode", "Handheld", "Handheld"},
        {"ReportLayout", "WRZN", "WRZN"},
        {"Inspector", "Pat & <Lee>", "Pat & <Lee>"},
        {"GpsComPort", "COM300", "COM300"},
        {"GpsBaudRate", "115200", "115200"},
        {"GpsUereMeters", "2.50", "2.5"},
        {"GpsRedFromMeters", "1e1", "10"},
        {"GpsToleranceMeters", "5", "5.00"},
        {"GpsToleranceMeters", "0.1", "0.10"},
        {"EffectiveCircumferenceWarningPercent", "100", "100"},
        {"EdmEnabled", "true", "true"},
        {"GpsEnabled", "false", "false"},
        {"TimeZone", "Aleutian Standard Time", "Aleutian Standard Time"},
        {"ResistanceUnit", "Ohms", "Ohms"},
        {"AdvancedInvoicing", "anything at all", std::nullopt},
    };
    for (const Case& c : cases) {
        const pole::SettingKey* key = findSettingKey(c.key);
        ASSERT_NE(key, nullptr) << c.key;
        DeviceSettings settings;
        pole::applySettingText(*key, c.typed, settings);
        EXPECT_EQ(pole::settingValueText(*key, settings), c.written) << c.key << " " << c.typed;
    }
}

TEST(SettingKeys, RefusedTextsLeaveTheRecordAsItWas) {
    const std::pair<const char*, const char*> cases[] = {
        {"Mode", "handheld"},
        {"ReportLayout", ""},
        {"Customer", "Lakes\tPower"},
        {"GpsComPort", "COM0"},
        {"GpsBaudRate", "4801"},
        {"GpsBaudRate", "4294967296"},
        {"GpsGreenBelowMeters", "-0.5"},
        {"GpsToleranceMeters", "10000.01"},
        {"EffectiveCircumferenceWarningPercent", "101"},
        {"CircCalcEnabled", "yes"},
        {"ResistanceUnit", "kOhms"},
    };
    for (const auto& [name, typed] : cases) {
        const pole::SettingKey& key = *findSettingKey(name);
        DeviceSettings settings;
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::applySettingText(key, typed, settings); }), key.message)
            << name << " " << typed;
        EXPECT_FALSE(key.message.empty()) << name;
        EXPECT_EQ(settings, DeviceSettings()) << name << " " << typed;
    }
    EXPECT_EQ(findSettingKey("advancedInvoicing"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(findSettingKey("Settings"), nullptr);
}

}  // namespace
