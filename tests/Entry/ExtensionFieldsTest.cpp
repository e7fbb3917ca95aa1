/*
 * Checks how typed text becomes record values, with no widgets involved. applyMeasurement() keeps
 * accepted text in the record's fields map, while applyCustomValue() converts it and writes to the
 * array and slot picked by the field's control type. Both report a refusal by throwing a
 * std::runtime_error whose message is compared word for word. The button helpers step a text value
 * through its three states.
 */
#include "Entry/ExtensionFields.h"
#include "RecordFields.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using norv::test::fieldOf;
using norv::test::refusalOf;
using pole::config::CustomField;

constexpr const char* edmRefusal = "EDM must be a whole number from 0 to 20000.";
constexpr const char* rangeRefusal = "Enter a measurement in the allowed range.";

TEST(ExtensionFieldsTest, MeasurementsAreCutCheckedAndStoredAsTyped) {
    struct Case {
        const char* key;
        const char* text;
        std::optional<std::string> stored;  // none: the key is removed
        const char* refusal;
    };
    // Trimming is the sole change to accepted text, so "99.00" keeps its zeros. The form is judged
    // as well as the value: "000020000" amounts to 20000, which is in range, yet is refused, and
    // "1.234" fails for its third decimal.
    const Case cases[] = {
        {"EDM", " 150 ", "150", nullptr},
        {"EDM", "20000", "20000", nullptr},
        {"EDM", "0", "0", nullptr},
        {"EDM", "20001", {}, edmRefusal},
        {"EDM", "1.5", {}, edmRefusal},
        {"EDM", "-3", {}, edmRefusal},
        {"EDM", "000020000", {}, edmRefusal},
        {"clearance", "99", "99", nullptr},
        {"clearance", "99.00", "99.00", nullptr},
        {"clearance", "\t12.5\r\n", "12.5", nullptr},
        {"clearance", "99.01", {}, rangeRefusal},
        {"clearance", "1.234", {}, rangeRefusal},
        {"clearance", "-1", {}, rangeRefusal},
        {"reading1", "159.99", "159.99", nullptr},
        {"reading1", "160", {}, rangeRefusal},
        {"reading1", "abc", {}, rangeRefusal},
        {"reading1", "", std::nullopt, nullptr},
        {"EDM", "   ", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        pole::Inspection record;
        // The old value tells the three outcomes apart: a refusal leaves "7", an accepted text
        // replaces it, and a blank text removes the key.
        record.fields[c.key] = "7";
        const std::string outcome = refusalOf<std::runtime_error>([&] { pole::applyMeasurement(record, c.key, c.text); });
        SCOPED_TRACE(std::string(c.key) + " '" + c.text + "'");
        // Tested before stored, because refused rows also have stored empty and would otherwise
        // pass for rows that remove the key.
        if (c.refusal) {
            EXPECT_EQ(outcome, c.refusal);
            EXPECT_EQ(fieldOf(record.fields, c.key), "7");  // a refusal changes nothing
        } else if (c.stored) {
            EXPECT_EQ(outcome, "(no error)");
            EXPECT_EQ(fieldOf(record.fields, c.key), *c.stored);
        } else {
            EXPECT_EQ(outcome, "(no error)");
            EXPECT_EQ(fieldOf(record.fields, c.key), std::nullopt);
        }
    }
}

CustomField field(std::uint64_t type, std::uint64_t slot, std::string label, std::vector<std::string> options = {}) {
    CustomField f;
    f.controlType = type;
    f.slot = slot;
    f.label = std::move(label);
    f.options = std::move(options);
    return f;
}

TEST(ExtensionFieldsTest, CustomValuesGoToTheirKindAndSlot) {
    using pole::config::CustomControl;
    CustomField ranged = field(CustomControl::Integer, 1, "Poles");
    ranged.minimum = "1";
    ranged.maximum = "10";
    CustomField required = field(CustomControl::Text, 0, "Crew");
    required.required = true;
    CustomField shortText = field(CustomControl::Text, 3, "Tag");
    shortText.textLength = "3";

    pole::Inspection record;
    // Old values in two slots that empty text is applied to below, so finding them unset at the
    // end proves they were cleared.
    record.ext_text[2] = "old";
    record.ext_bool[4] = true;
    struct Case {
        CustomField field;
        const char* text;
        const char* refusal;
    };
    // The rows share one record and run in order, so the checks after the loop also show that
    // refusals write nothing: ext_int[1] keeps 7 after "11" and " 7", and ext_text[1] keeps "Blue"
    // after "Green" is refused for the same slot.
    const Case cases[] = {
        {ranged, "7", nullptr},
        {ranged, "11", "Poles is outside its configured range."},
        {ranged, " 7", "Enter a valid number."},
        {field(CustomControl::Decimal, 0, "Depth"), "2.25", nullptr},
        {field(CustomControl::Decimal, 0, "Depth"), "2,5", "Enter a valid number."},
        {field(CustomControl::Dropdown, 1, "Colour", {"Red", "Blue"}), "Blue", nullptr},
        {field(CustomControl::Radio, 1, "Colour", {"Red", "Blue"}), "Green", "Colour needs a configured option."},
        {shortText, "abcd", "Tag exceeds its character limit."},
        {required, "", nullptr},  // the record check refuses it later
        {field(CustomControl::Text, 2, "Note"), "", nullptr},
        {field(CustomControl::Button, 0, "Wire"), "0", nullptr},
        {field(CustomControl::Checkbox, 4, "Bird"), "", nullptr},
        {field(CustomControl::Checkbox, 4, "Bird"), "2", "Bird needs Yes or No."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.label + " '" + c.text + "'");
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::applyCustomValue(record, c.field, c.text); }),
                  c.refusal ? c.refusal : "(no error)");
    }
    EXPECT_EQ(record.ext_int[1], 7);
    EXPECT_EQ(record.ext_float[0], 2.25);
    EXPECT_EQ(record.ext_text[1], "Blue");
    EXPECT_EQ(record.ext_text[0], std::nullopt);
    EXPECT_EQ(record.ext_text[2], std::nullopt);
    EXPECT_EQ(record.ext_text[3], std::nullopt);
    EXPECT_EQ(record.ext_bool[0], false);
    EXPECT_EQ(record.ext_bool[4], std::nullopt);
}

TEST(ExtensionFieldsTest, ButtonCyclesNotSetYesNo) {
    std::string value;
    std::vector<std::string> captions;
    for (int press = 0; press < 4; ++press) {
        // The caption is taken before the value advances, so four rounds record the starting state
        // and the return to it.
        captions.push_back(pole::buttonCaption(value));
        value = pole::nextButtonValue(value);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Not set", "Yes", "No", "Not set"}));
    // Unknown text is handled like the No state: it shows "No" and the next press leads back to
    // not set.
    EXPECT_EQ(pole::buttonCaption("x"), "No");
    EXPECT_EQ(pole::nextButtonValue("x"), "");
}

}  // namespace
