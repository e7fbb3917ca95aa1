#include "Records/NumericEntry.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

pole::NumericEntry entry(const std::string& key, const std::string& text, const std::string& original = "") {
    pole::Inspection record;
    if (!original.empty()) record.fields["original"] = original;
    pole::NumericEntry result(record, key);
    result.valueText = text;
    return result;
}

TEST(NumericEntry, NewEntriesTakeTheRecordsText) {
    pole::Inspection record;
    EXPECT_EQ(pole::NumericEntry(record, "vintage").valueText, "19");
    record.fields = {{"vintage", "1975"}, {"original", "40"}, {"effective", "3"}};
    EXPECT_EQ(pole::NumericEntry(record, "vintage").valueText, "1975");
    const pole::NumericEntry effective(record, "effective");
    EXPECT_EQ(effective.valueText, "3");
    EXPECT_EQ(effective.originalCircumference, 40);
    EXPECT_EQ(effective.maximum(), 40);
    record.fields["original"] = "40.5";
    EXPECT_FALSE(pole::NumericEntry(record, "effective").originalCircumference.has_value());
}

TEST(NumericEntry, ValidAndExceedsByFieldClass) {
    using namespace std::chrono;
    const int year = static_cast<int>(year_month_day{floor<days>(system_clock::now())}.year());
    struct Case {
        std::string key;
        std::string text;
        std::string original;
        bool valid;
        bool exceeds;
    };
    const Case cases[] = {
        {"vintage", "19", "", false, false},
        {"vintage", "1880", "", true, false},
        {"vintage", std::to_string(year), "", true, false},
        {"vintage", "1879", "", false, true},
        {"vintage", "2099", "", false, true},
        {"original", "", "", false, false},
        {"original", "13", "", false, false},
        {"original", "14", "", true, false},
        {"original", "120", "", true, false},
        {"original", "121", "", false, true},
        {"effective", "40", "40", true, false},
        {"effective", "41", "40", false, true},
        {"effective", "120", "", true, false},
        {"effective", "121", "", false, true},
        {"effective", "", "", true, false},
        {"effective", "0", "", true, false},
        {"timesheet_hours", "8.25", "", true, false},
        {"timesheet_hours", "24", "", true, false},
        {"timesheet_hours", "8.2", "", false, false},
        {"timesheet_hours", "24.25", "", false, true},
        {"timesheet_hours", "", "", false, false},
        {"clearance", "99", "", true, false},
        {"clearance", "99.01", "", false, true},
        {"clearance", "", "", true, false},
        {"reading1", "159.99", "", true, false},
        {"reading1", "160", "", false, true},
        {"reading1", "1.", "", true, false},
        {"reading2", "15999", "", true, false},
        {"reading2", "16000", "", false, true},
        {"invoice_price", "1000000", "", true, false},
        {"invoice_price", "1000000.00", "", true, false},
        {"invoice_price", "1000000.01", "", false, true},
        {"invoice_price", "1000001", "", false, true},
        {"invoice_price", "99999999999", "", false, false},  // beyond int: no value, not caught as too large
        {"invoice_price", ".5", "", true, false},
        {"invoice_price", "", "", false, false},
        {"transformers", "", "", true, false},
        {"transformers", "120", "", true, false},
        {"transformers", "121", "", false, true},
        {"transformers", "1.5", "", false, false},
    };
    for (const auto& c : cases) {
        const auto e = entry(c.key, c.text, c.original);
        EXPECT_EQ(e.valid(), c.valid) << c.key << " " << c.text;
        EXPECT_EQ(e.exceedsMaximum(), c.exceeds) << c.key << " " << c.text;
    }
}

TEST(NumericEntry, DecimalFieldsTakeOnePoint) {
    for (const char* key : {"clearance", "reading1", "timesheet_hours", "invoice_price"})
        EXPECT_TRUE(entry(key, "").isDecimal()) << key;
    EXPECT_FALSE(entry("reading2", "").isDecimal());
    EXPECT_TRUE(entry("invoice_price", "").isPrice());
    EXPECT_FALSE(entry("clearance", "").isPrice());

    auto clearance = entry("clearance", "12");
    clearance.appendPoint();
    EXPECT_EQ(clearance.valueText, "12.");
    clearance.appendPoint();
    EXPECT_EQ(clearance.valueText, "12.");
    auto empty = entry("reading1", "");
    empty.appendPoint();
    EXPECT_EQ(empty.valueText, "0.");
    auto vintage = entry("vintage", "19");
    vintage.appendPoint();
    EXPECT_EQ(vintage.valueText, "19");
}

TEST(ParseCents, MoneyTextToCents) {
    struct Case {
        std::string text;
        std::optional<int> cents;
    };
    const Case cases[] = {
        {"12.3", 1230},  {"12.", 1200},        {".5", 50},           {"0", 0},          {"1000000", 100000000},
        {".", std::nullopt}, {"1.2.3", std::nullopt}, {"1.234", std::nullopt}, {"", std::nullopt},
        {"1000000.01", std::nullopt}, {"1000001", std::nullopt}, {"-1", std::nullopt}, {"1,5", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::parseCents(c.text), c.cents) << c.text;
}

}  // namespace
