#include "Records/NumericEntry.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

pole::NumericEntry entry(const std::string& key, const std::string& text, const std::string& original = "") {
    pole::Inspection record;
    if (!original.empty()) record.fields["original"] = original;
    return pole::NumericEntry(record, key).typed(text);
}

TEST(NumericEntry, NewEntriesTakeTheRecordsText) {
    pole::Inspection record;
    EXPECT_EQ(pole::NumericEntry(record, "vintage").text(), "19");
    record.fields = {{"vintage", "1975"}, {"original", "40"}, {"effective", "3"}};
    EXPECT_EQ(pole::NumericEntry(record, "vintage").text(), "1975");
    const pole::NumericEntry effective(record, "effective");
    EXPECT_EQ(effective.text(), "3");
    // The record's original circumference caps the effective one.
    EXPECT_TRUE(effective.typed("40").valid());
    EXPECT_FALSE(effective.typed("41").valid());
    EXPECT_TRUE(effective.typed("41").exceedsMaximum());
    EXPECT_EQ(effective.text(), "3") << "typing makes a new entry";
    // An original that is no whole number caps nothing below the field's own 120.
    record.fields["original"] = "40.5";
    EXPECT_TRUE(pole::NumericEntry(record, "effective").typed("120").valid());
    EXPECT_TRUE(pole::NumericEntry(record, "effective").typed("121").exceedsMaximum());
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
        {"effective", "120", "130", true, false},
        {"effective", "121", "130", false, true},
        {"effective", "", "", true, false},
        {"effective", "0", "", true, false},
        {"clearance", "99", "", true, false},
        {"clearance", "99.01", "", false, true},
        {"clearance", "", "", true, false},
        {"reading1", "159.99", "", true, false},
        {"reading1", "160", "", false, true},
        {"reading1", "1.", "", true, false},
        {"reading2", "15999", "", true, false},
        {"reading2", "16000", "", false, true},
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

TEST(NumericEntry, DigitsBeforeAndAfterThePoint) {
    struct Case {
        const char* key;
        bool decimal;
        int whole;
        int decimals;
    };
    const Case cases[] = {
        {"clearance", true, 3, 2}, {"reading1", true, 3, 2}, {"reading2", false, 3, 0},
        {"vintage", false, 4, 0},  {"original", false, 3, 0}, {"transformers", false, 3, 0},
    };
    for (const Case& c : cases) {
        const auto e = entry(c.key, "");
        // A whole part in range for every field: only a decimal field takes the point.
        EXPECT_EQ(entry(c.key, "14.5").valid(), c.decimal) << c.key;
        EXPECT_EQ(e.wholeDigits(), c.whole) << c.key;
        EXPECT_EQ(e.decimals(), c.decimals) << c.key;
    }
}

}  // namespace
