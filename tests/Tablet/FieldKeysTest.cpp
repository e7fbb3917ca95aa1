/*
 * Checks the rules that belong to a field's key: its caption, length limit and kind of edit, where
 * its text is stored, and which sentence refuses a bad value. The first test walks the shared
 * table fieldKeyCases, so changing a key's rule means changing its row there. A refusal is
 * compared as its full sentence and an empty string means accepted, so rewording a message breaks
 * these tests.
 */
#include "FieldKeyCases.h"
#include "RecordFields.h"
#include "Tablet/FieldKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using norv::test::fieldCount;
using namespace pole;
using norv::test::FieldKeyCase;
using norv::test::fieldKeyCases;

// Each key the form treats specially reaches what the form does with it:
// its caption, the length its values may have, the numeric check, and the
// way a tap edits it (typed in place writes where it reads; never both
// typed and picked). Any other key is plain.
TEST(FieldKeysTest, EveryKeyOfTheTableReachesItsCaptionLengthAndKind) {
    const std::string tooLong = "The value is too long.";
    // Both sentences count as numeric refusals, because a year is refused in words of its own:
    // 1879 for vintage gets the year sentence, 13 for original the range one.
    const auto numericRefusal = [](const std::string& refusal) {
        return refusal == "Value out of range or invalid numeric precision." ||
               refusal == "Enter a four-digit year from 1880 through the current year.";
    };
    std::set<std::string_view> keys;
    for (const FieldKeyCase& row : fieldKeyCases) {
        const std::string key(row.key);
        SCOPED_TRACE(key);
        EXPECT_TRUE(keys.insert(row.key).second) << "one row per key";
        EXPECT_EQ(fieldCaption(key), row.caption.empty() ? key : std::string(row.caption));
        const pole::Inspection record;
        const auto length = static_cast<std::size_t>(row.maxLength);
        // notes is left out because validateFieldValue does not hold it to its 255: the value
        // cases below accept a note of 300 characters.
        if (key != "notes") {
            // Length is judged before content. Five ones are no valid vintage either, yet the
            // answer has to be the length sentence.
            EXPECT_EQ(validateFieldValue(record, key, std::string(length + 1, '1')), tooLong);
        }
        // A value of exactly the limit may still be refused for another reason, as 1111 is for
        // vintage (before 1880), so just the length sentence is ruled out.
        EXPECT_NE(validateFieldValue(record, key, std::string(length, '1')), tooLong);
        EXPECT_EQ(numericRefusal(validateFieldValue(record, key, "x")), row.numeric);
        EXPECT_EQ(isNumericField(key), row.numeric);
        EXPECT_EQ(isChoiceField(key), row.choice);
        EXPECT_EQ(isInlineField(key), row.inlineEdit);
        EXPECT_FALSE(row.choice && row.inlineEdit);
        if (row.inlineEdit) {
            pole::Inspection typed;
            setRecordText(typed, key, "1");
            EXPECT_EQ(recordText(typed, key), "1");
        }
    }
    for (const std::string key : {"Pole", "disposition", ""}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(fieldCaption(key), key);
        EXPECT_EQ(fieldMaxLength(key), 1000);
        EXPECT_FALSE(isNumericField(key) || isChoiceField(key) || isInlineField(key));
    }
    EXPECT_EQ(fieldCaption("tamblex_count"), "Tamblex\xE2\x84\xA2") << "ends with U+2122 in UTF-8";
}

// Each key writes where it reads, and the header members are not fields.
TEST(FieldKeysTest, RecordTextAndSetRecordTextRouteAlike) {
    // Writing does not validate: V-vintage has nine characters against a limit of four and is
    // still stored.
    for (const std::string key : {"pole", "location", "notes", "job", "map", "vintage", "drawing_path"}) {
        SCOPED_TRACE(key);
        pole::Inspection record;
        setRecordText(record, key, "V-" + key);
        EXPECT_EQ(recordText(record, key), "V-" + key);
        setRecordText(record, key, "again");
        EXPECT_EQ(recordText(record, key), "again") << "replaced";
    }
    // Five of these six keys land in members of the record or its header. One that lost its route
    // would turn up in fields and raise the count below above 1.
    pole::Inspection record;
    setRecordText(record, "pole", "12");
    setRecordText(record, "location", "Elm");
    setRecordText(record, "notes", "ok");
    setRecordText(record, "job", "J1");
    setRecordText(record, "map", "M7");
    setRecordText(record, "original", "40");
    EXPECT_EQ(record.pole_number, "12");
    EXPECT_EQ(record.header.location, "Elm");
    EXPECT_EQ(record.notes, "ok");
    EXPECT_EQ(record.header.job_number, "J1");
    EXPECT_EQ(record.header.map_number, "M7");
    EXPECT_EQ(fieldCount(record.fields), 1u) << "only the named field went to the field values";
    EXPECT_EQ(recordText(record, "effective"), "") << "absent reads empty";
}

// One value for validateFieldValue and the sentence it must return, empty when the value is
// accepted.
struct ValueCase {
    std::string key;
    std::string value;
    std::string original;  // the record's original circumference
    std::string expected;
};

TEST(FieldKeysTest, ValidateFieldValueRefusesWithTheKeysSentence) {
    const std::string tooLong = "The value is too long.";
    const std::string letters = "Use letters, digits, or hyphens.";
    const std::string year = "Enter a four-digit year from 1880 through the current year.";
    const std::string range = "Value out of range or invalid numeric precision.";
    const std::string prior = "Prior Insp needs three characters and a two-digit year.";
    // The upper year limit moves with the clock, so both sides of it are computed; fixed years
    // would go wrong at a new year.
    const auto now = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
    const std::string thisYear = std::to_string(static_cast<int>(now.year()));
    const std::string nextYear = std::to_string(static_cast<int>(now.year()) + 1);
    std::string twoByteMap;
    // Thirty characters of two bytes make 60 bytes, over map's limit of 55, so the limit counts
    // bytes and not characters.
    for (int i = 0; i < 30; ++i) twoByteMap += "\xC3\xA9";  // é
    // Many neighbouring rows stand on either side of a limit. An effective of 41 is refused
    // against an original of 40, while 40 passes. 99.0012 has seven characters and fails on
    // length; 1.234 fits in six but has three decimals and fails on precision. A12 is one
    // character and a two-digit year, AB1 does not end in two digits, and 12 is too short.
    const std::vector<ValueCase> cases{
        {"pole", std::string(17, 'A'), "", tooLong},
        {"pole", "AB-12-cd-34-EF-56", "", tooLong},
        {"pole", "AB-12-cd-34-EF-5", "", ""},
        {"pole", "A 1", "", letters},
        {"pole", "A_1", "", letters},
        {"job", "J/1", "", letters},
        {"notes", std::string(300, 'n'), "", ""},
        {"map", twoByteMap, "", tooLong},
        {"map", std::string(55, 'm'), "", ""},
        {"vintage", "1879", "", year},
        {"vintage", "1880", "", ""},
        {"vintage", thisYear, "", ""},
        {"vintage", nextYear, "", year},
        {"vintage", "", "", ""},
        {"original", "13", "", range},
        {"original", "14", "", ""},
        {"original", "121", "", range},
        {"effective", "41", "40", range},
        {"effective", "40", "40", ""},
        {"effective", "120", "", ""},
        {"decay_this", "12", "", ""},
        {"clearance", "99.00", "", ""},
        {"clearance", "99.0012", "", tooLong},
        {"clearance", "1.234", "", range},
        {"reading1", "159.99", "", ""},
        {"reading1", "160", "", range},
        {"previous_treatment", "A12", "", ""},
        {"previous_treatment", "AB1", "", prior},
        {"previous_treatment", "12", "", prior},
        {"previous_treatment", "", "", ""},
        {"location", std::string(1001, 'l'), "", tooLong},
        {"location", "Elm St & 4th", "", ""},
    };
    for (const ValueCase& test : cases) {
        SCOPED_TRACE(test.key + "=" + test.value);
        pole::Inspection record;
        if (!test.original.empty()) record.fields["original"] = test.original;
        EXPECT_EQ(validateFieldValue(record, test.key, test.value), test.expected);
    }
}

TEST(FieldKeysTest, ParseIntegerTakesTheWholeTextOrNothing) {
    // A plus sign, a leading space or trailing letters give nullopt, not the part that could be
    // read. One past either end of a 32-bit int gives nullopt instead of wrapping, and leading
    // zeros are accepted.
    const std::vector<std::pair<std::string, std::optional<int>>> cases{
        {"", std::nullopt},           {"12a", std::nullopt},         {"+3", std::nullopt},
        {" 3", std::nullopt},         {"2147483648", std::nullopt},  {"-2147483649", std::nullopt},
        {"-3", -3},                   {"2147483647", 2147483647},    {"007", 7},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseInteger(text), expected) << text;
}

}  // namespace
