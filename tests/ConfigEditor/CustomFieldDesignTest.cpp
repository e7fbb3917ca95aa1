/*
 * Follows a custom field from the editor's text input to the definition file and back.
 * makeCustomField tidies the input, writeCustomFieldDefinitions gives the tab-separated text, and
 * two readers return the fields, one in file order and one by position. The other tests cover the
 * choice of storage slots, the limits on adding controls and the text that a dropped control
 * carries.
 */
#include "ConfigEditor/CustomFieldDesign.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace pole::config;
using norv::test::refusalOf;

// A field with nothing but a label: bounds, text length and options are empty and the flag is off.
CustomField field(std::uint64_t position, std::uint64_t type, std::uint64_t slot, std::string label) {
    return makeCustomField(position, type, slot, CustomFieldInput{std::move(label), "", "", "", "", false});
}

// The written text, byte for byte, and the field program's reader giving
// the same fields back.
TEST(CustomFieldDesign, WritesTheLayoutTheFieldProgramReads) {
    // Outer spaces and the carriage return are trimmed and blank lines dropped, so the options
    // become Two and Three.
    CustomFieldInput radio{"  Crew size ", "", "", "", "Two\n\n  Three \r\n", true};
    CustomFieldInput count{"Guys", " 0 ", "12", "", "", false};
    CustomFieldInput note{"Note", "", "", " 40 ", "", false};
    // Positions run 3, 0, 9, 4, 1, so a writer that sorted or renumbered would fail the comparison
    // below.
    const std::vector<CustomField> fields{
        field(3, CustomControl::Text, 0, "Remark"),
        makeCustomField(0, CustomControl::Radio, 1, radio),
        makeCustomField(9, CustomControl::Integer, 0, count),
        makeCustomField(4, CustomControl::Text, 2, note),
        field(1, CustomControl::Checkbox, 4, "Tagged"),
    };
    // A line holds position, type, slot, flag, label, lower bound, upper bound and text length,
    // then one column for each option. An empty value keeps its column, which is why Remark ends
    // in three tabs.
    const std::string text = writeCustomFieldDefinitions(fields);
    EXPECT_EQ(text,
              "NORV-EXT-1\n"
              "3\t3\t0\t0\tRemark\t\t\t\n"
              "0\t1\t1\t1\tCrew size\t\t\t\tTwo\tThree\n"
              "9\t4\t0\t0\tGuys\t0\t12\t\n"
              "4\t3\t2\t0\tNote\t\t\t40\n"
              "1\t5\t4\t0\tTagged\t\t\t\n");
    EXPECT_EQ(readCustomFieldList(text), fields) << "file order kept";
    // This reader sorts by position: read[0] is the radio field at 0 and read[1] the checkbox at
    // 1. Column names count from 1, so the checkbox's slot 4 becomes ext_bool_5 and Remark's slot
    // 0 becomes ext_text_1.
    const std::vector<CustomField> read = parseCustomFieldDefinitions(text);
    ASSERT_EQ(read.size(), fields.size());
    EXPECT_EQ(read[0].options, (std::vector<std::string>{"Two", "Three"}));
    EXPECT_EQ(customFieldColumn(storageKind(read[1].controlType), read[1].slot), "ext_bool_5");
    EXPECT_EQ(customFieldColumn(storageKind(fields[0].controlType), fields[0].slot), "ext_text_1");

    // Removing one keeps the others' lines in their order.
    std::vector<CustomField> rest = readCustomFieldList(text);
    // Index 2 in file order is Guys. The others keep their positions and slots, so their columns
    // do not change.
    rest.erase(rest.begin() + 2);
    EXPECT_EQ(writeCustomFieldDefinitions(rest),
              "NORV-EXT-1\n"
              "3\t3\t0\t0\tRemark\t\t\t\n"
              "0\t1\t1\t1\tCrew size\t\t\t\tTwo\tThree\n"
              "4\t3\t2\t0\tNote\t\t\t40\n"
              "1\t5\t4\t0\tTagged\t\t\t\n");
    EXPECT_EQ(writeCustomFieldDefinitions({}), "NORV-EXT-1\n");
}

TEST(CustomFieldDesign, RefusesWhatTheFieldProgramWouldRefuse) {
    struct Case {
        std::uint64_t type;
        CustomFieldInput input;
        std::string refusal;
    };
    // North followed by blank lines counts as one option. A lower bound above the upper one is
    // refused under the field's own label. Text lengths 0 and 32768 lie one step outside the
    // range, and a tab inside a label would break the tab-separated line.
    const Case cases[] = {
        {CustomControl::Text, {"   ", "", "", "", "", false}, "Enter a field label."},
        {CustomControl::Radio, {"Side", "", "", "", "North\n\n", false}, "Enter two or three distinct radio options."},
        {CustomControl::Radio, {"Side", "", "", "", "N\nS\nE\nW", false}, "Enter two or three distinct radio options."},
        {CustomControl::Radio, {"Side", "", "", "", "N\nN", false}, "Enter two or three distinct radio options."},
        {CustomControl::Dropdown, {"Crew", "", "", "", "Only", false}, "Enter two to 50 distinct dropdown options."},
        {CustomControl::Integer, {"Guys", "10", "5", "", "", false}, "Guys is outside its configured range."},
        {CustomControl::Integer, {"Guys", "", "2.5", "", "", false}, "Enter a valid number."},
        {CustomControl::Decimal, {"Lean", "x", "", "", "", false}, "Enter a valid number."},
        {CustomControl::Text, {"Note", "", "", "0", "", false}, "Text length must be 1 to 32767."},
        {CustomControl::Text, {"Note", "", "", "32768", "", false}, "Text length must be 1 to 32767."},
        {CustomControl::Text, {std::string(257, 'L'), "", "", "", "", false}, "Enter a field label."},
        {CustomControl::Text, {"Tab\tbed", "", "", "", "", false}, "Unexpected custom field options."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        EXPECT_EQ(refusalOf<std::runtime_error>(
                      [&] { (void)writeCustomFieldDefinitions({makeCustomField(2, c.type, 0, c.input)}); }),
                  c.refusal);
    }
    // A decimal range and a radio with three options pass.
    EXPECT_NO_THROW((void)writeCustomFieldDefinitions(
        {makeCustomField(0, CustomControl::Decimal, 0, {"Lean", "-1.5", "2.25", "", "", false}),
         makeCustomField(1, CustomControl::Radio, 0, {"Side", "", "", "", "N\nS\nE", false})}));
}

TEST(CustomFieldDesign, NewFieldsTakeTheFirstFreeSlotOfTheirKind) {
    std::vector<CustomField> fields{field(0, CustomControl::Text, *freeStorageSlot({}, CustomControl::Text), "A")};
    EXPECT_EQ(fields[0].slot, 0u);
    fields.push_back(field(1, CustomControl::Dropdown, *freeStorageSlot(fields, CustomControl::Dropdown), "B"));
    EXPECT_EQ(fields[1].slot, 1u) << "Text, Radio and Dropdown share the text slots";
    // B keeps slot 1, so the search must find the gap at 0 and not go on from the highest slot.
    fields.erase(fields.begin());
    EXPECT_EQ(freeStorageSlot(fields, CustomControl::Text), 0u);

    // Button and Checkbox share the five bool slots.
    std::vector<CustomField> flags;
    // Even numbers give Buttons and odd ones Checkboxes, three and two, which together fill slots
    // 0 to 4.
    for (std::uint64_t i = 0; i < 5; ++i) {
        const std::uint64_t type = i % 2 ? CustomControl::Checkbox : CustomControl::Button;
        flags.push_back(field(i, type, *freeStorageSlot(flags, type), "F" + std::to_string(i)));
    }
    EXPECT_EQ(freeStorageSlot(flags, CustomControl::Button), std::nullopt);
    EXPECT_FALSE(canAddControl(flags, CustomControl::Checkbox));
    EXPECT_TRUE(canAddControl(flags, CustomControl::Integer));
}

TEST(CustomFieldDesign, PaletteLimits) {
    std::vector<CustomField> fields;
    for (std::uint64_t i = 0; i < 5; ++i) fields.push_back(field(i, CustomControl::Integer, i, "I" + std::to_string(i)));
    EXPECT_FALSE(canAddControl(fields, CustomControl::Integer));
    EXPECT_TRUE(canAddControl(fields, CustomControl::Decimal));
    // Slots start again at 0 because Decimal has its own, while the positions go on from 5 to 9.
    for (std::uint64_t i = 5; i < 10; ++i) fields.push_back(field(i, CustomControl::Decimal, i - 5, "D" + std::to_string(i)));
    ASSERT_NO_THROW((void)writeCustomFieldDefinitions(fields));
    // Ten fields is the overall limit: Text is refused too, though no text slot is taken. Going
    // back to nine allows it again.
    for (const CustomControlType& type : customControlTypes()) EXPECT_FALSE(canAddControl(fields, type.type)) << type.name;
    fields.pop_back();
    EXPECT_TRUE(canAddControl(fields, CustomControl::Text));
    EXPECT_TRUE(canAddControl(fields, CustomControl::Decimal));
}

TEST(CustomFieldDesign, DropPayloads) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> type;
        std::string refusal;  // empty when none
    };
    // Text without the exact prefix gives no type and no error. After the prefix a number is
    // required, so -1 or a trailing space is refused, while 7 is a number without a control and
    // gives no type.
    const Case cases[] = {
        {"NORV-EXT:0", 0, ""},       {"NORV-EXT:6", 6, ""},          {"NORV-EXT:7", std::nullopt, ""},
        {"norv-ext:3", std::nullopt, ""}, {"3", std::nullopt, ""},   {"", std::nullopt, ""},
        {"NORV-EXT:", std::nullopt, "Enter a valid number."},       {"NORV-EXT:-1", std::nullopt, "Enter a valid number."},
        {"NORV-EXT:3 ", std::nullopt, "Enter a valid number."},     {"NORV-EXT:x", std::nullopt, "Enter a valid number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.refusal.empty()) {
            EXPECT_EQ(dropControlType(c.text), c.type);
        } else {
            EXPECT_EQ(refusalOf<std::runtime_error>([&] { (void)dropControlType(c.text); }), c.refusal);
        }
    }
    for (const CustomControlType& type : customControlTypes()) EXPECT_EQ(dropControlType(dropPayload(type.type)), type.type);
}

}  // namespace
