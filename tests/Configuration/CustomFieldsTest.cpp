/*
 * Exercises the text format that defines custom fields, the checks on values entered for them, and
 * the helpers beneath both. A layout is a version line followed by tab-separated rows; parsing
 * turns it into fields sorted by position, and a field then judges a value. Faults arrive as
 * std::runtime_error, so the tables pair an input with its exact message. The last test covers the
 * splitting and number parsing helpers directly, including the edges of their ranges.
 */
#include "Configuration/CustomFields.h"
#include "ConfigTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace pole::config;
using norv::test::refusalOf;

// Puts the version line in front, so a case need only spell out its rows. A row has eight columns,
// where position comes first, required fourth, then label, minimum, maximum and text length;
// further columns are options.
std::string layout(const std::string& lines) { return "NORV-EXT-1\n" + lines; }

TEST(CustomFields, ParsesAndSortsByPosition) {
    // The rows come in the order 3, 0, 1, 5 and must leave as 0, 1, 3, 5. An empty column still
    // needs its tab: the Tagged row ends in three tabs to reach eight columns.
    const auto fields = parseCustomFieldDefinitions(
        layout("3\t4\t0\t1\tDepth (in)\t0\t120\t\n"
               "0\t2\t0\t0\tCrew\t\t\t\tA\tB\tC\n"
               "1\t3\t1\t0\tNote\t\t\t40\n"
               "5\t5\t1\t0\tTagged\t\t\t"));  // no final LF
    // Stops the test here if the count is wrong, since the lines below index up to 3.
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].position, 0u);
    EXPECT_EQ(fields[0].options, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(fields[1].textLength, "40");
    EXPECT_EQ(fields[2].position, 3u);
    EXPECT_TRUE(fields[2].required);
    EXPECT_EQ(fields[2].maximum, "120");
    EXPECT_EQ(fields[3].label, "Tagged");
    // A version line without rows is a valid, empty layout, with or without its LF.
    EXPECT_TRUE(parseCustomFieldDefinitions("NORV-EXT-1\n").empty());
    EXPECT_TRUE(parseCustomFieldDefinitions("NORV-EXT-1").empty());
}

TEST(CustomFields, LayoutFaults) {
    // Builds 51 options, o0 to o50, one more than a dropdown may have. The leading tab of the
    // first one closes the empty text length column before it.
    const std::string options50 = [] {
        std::string s;
        for (int i = 0; i < 51; ++i) s += "\to" + std::to_string(i);
        return s;
    }();
    // A row is broken in one respect at a time, so the message shows which check caught it. A
    // blank row is incomplete, and so is one with seven columns. A ninth column counts as an
    // option even when empty, which a text field (control 3) refuses. The last two inputs mark the
    // size limit: the version line takes 11 bytes, so the first totals 32,768 and gets as far as
    // the row check, while the second, at 32,769, is refused for its size.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Invalid custom field layout version."},
        {"NORV-EXT-1\r\n", "Invalid custom field layout version."},
        {"NORV-EXT-2\n", "Invalid custom field layout version."},
        {layout("\n"), "Incomplete custom field definition."},
        {layout("0\t3\t0\t0\tA\t\t\n"), "Incomplete custom field definition."},
        {layout("-1\t3\t0\t0\tA\t\t\t"), "Enter a valid number."},
        {layout("10\t3\t0\t0\tA\t\t\t"), "Invalid or duplicate custom field assignment."},
        {layout("0\t7\t0\t0\tA\t\t\t"), "Invalid or duplicate custom field assignment."},
        {layout("0\t3\t5\t0\tA\t\t\t"), "Invalid or duplicate custom field assignment."},
        {layout("0\t3\t0\tyes\tA\t\t\t"), "Invalid or duplicate custom field assignment."},
        {layout("0\t3\t0\t0\tA\t\t\t\n0\t4\t0\t0\tB\t\t\t"), "Invalid or duplicate custom field assignment."},
        {layout("0\t0\t0\t0\tA\t\t\t\n1\t5\t0\t0\tB\t\t\t"), "Invalid or duplicate custom field assignment."},
        {layout("0\t3\t0\t0\t  \t\t\t"), "Enter a field label."},
        {layout("0\t3\t0\t0\t" + std::string(257, 'L') + "\t\t\t"), "Enter a field label."},
        {layout("0\t3\t0\t0\tA\r\t\t\t"), "Enter a field label."},
        {layout("0\t1\t0\t0\tA\t\t\t\tA\tB\tA"), "Enter two or three distinct radio options."},
        {layout("0\t1\t0\t0\tA\t\t\t\tA"), "Enter two or three distinct radio options."},
        {layout("0\t2\t0\t0\tA\t\t\t" + options50), "Enter two to 50 distinct dropdown options."},
        {layout("0\t3\t0\t0\tA\t\t\t\t"), "Unexpected custom field options."},
        {layout("0\t4\t0\t0\tA\t\t\t5"), "Text length must be 1 to 32767."},
        {layout("0\t3\t0\t0\tA\t\t\t32768"), "Text length must be 1 to 32767."},
        {layout("0\t3\t0\t0\tA\t\t\tten"), "Enter a valid number."},
        {layout("0\t3\t0\t0\tA\t1\t\t"), "Only numeric fields support ranges."},
        {layout("0\t5\t0\t0\tA\t\t1\t"), "Only numeric fields support ranges."},
        {layout("0\t4\t0\t0\tDepth\t5\t4\t"), "Depth is outside its configured range."},
        {layout("0\t4\t0\t0\tDepth\t4.5\t\t"), "Enter a valid number."},
        {std::string("NORV-EXT-1\n") + std::string(32768 - 11, 'x'), "Incomplete custom field definition."},
        {std::string("NORV-EXT-1\n") + std::string(32769 - 11, 'x'), "Custom field layout is too large."},
    };
    for (const auto& [text, message] : cases) {
        // The label is cut to 60 characters because the longest inputs run to 32 KB.
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { parseCustomFieldDefinitions(text); }), message) << text.substr(0, 60);
    }
    // Controls 0 and 5 share one set of numbers in the third column: both using 0 is refused in
    // the table above, while 0 and 1 can stand together.
    EXPECT_EQ(parseCustomFieldDefinitions(layout("0\t0\t0\t0\tA\t\t\t\n1\t5\t1\t0\tB\t\t\t")).size(), 2u);
    // Control 6 takes fractions and exponents, where control 4 refuses 4.5. The range runs from
    // 4.5 to 100, and the maximum keeps the text as it was typed.
    EXPECT_EQ(parseCustomFieldDefinitions(layout("0\t6\t0\t0\tD\t4.5\t1e2\t")).at(0).maximum, "1e2");
}

TEST(CustomFields, ValueChecks) {
    // The values follow the order of a layout row: position, control, third column, required,
    // label, minimum, maximum, text length, options. Limits are kept as text, and an empty one
    // means no limit.
    CustomField integer{0, CustomControl::Integer, 0, true, "Depth", "0", "120", "", {}};
    CustomField decimal{1, CustomControl::Decimal, 0, false, "Shell", "0.5", "", "", {}};
    CustomField text{2, CustomControl::Text, 0, false, "Note", "", "", "3", {}};
    CustomField dropdown{3, CustomControl::Dropdown, 1, false, "Crew", "", "", "", {"North", "South"}};
    CustomField checkbox{4, CustomControl::Checkbox, 0, false, "Tagged", "", "", "", {}};
    struct Case {
        const CustomField* field;
        std::string value;
        // With false, an empty value passes even for a required field; with true it is refused.
        bool applyRequired;
        std::string message;
    };
    // Text is measured in characters, not bytes: three accented letters take six bytes of UTF-8
    // and still fit a limit of 3. Dropdown options must match in case. The decimal has a minimum
    // of 0.5 but no maximum, so 1e2 passes. Numbers allow neither a plus sign nor a trailing
    // space.
    const Case cases[] = {
        {&integer, "", false, "(no error)"},
        {&integer, "", true, "Depth is required."},
        {&integer, "120", true, "(no error)"},
        {&integer, "121", true, "Depth is outside its configured range."},
        {&integer, "-1", true, "Depth is outside its configured range."},
        {&integer, "+5", true, "Enter a valid number."},
        {&integer, "1 ", true, "Enter a valid number."},
        {&decimal, "0.4", false, "Shell is outside its configured range."},
        {&decimal, "1e2", false, "(no error)"},
        {&decimal, "nan", false, "Enter a valid number."},
        {&text, "\xC3\xA9\xC3\xA9\xC3\xA9", false, "(no error)"},
        {&text, "abcd", false, "Note exceeds its character limit."},
        {&dropdown, "north", false, "Crew needs a configured option."},
        {&dropdown, "South", false, "(no error)"},
        {&checkbox, "true", false, "Tagged needs Yes or No."},
        {&checkbox, "1", false, "(no error)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { validateCustomFieldValue(*c.field, c.value, c.applyRequired); }), c.message)
            << c.field->label << " " << c.value;
    }
}

TEST(CustomFields, ColumnsSplittingAndNumbers) {
    // Column names count from one while the index counts from zero, so index 4 becomes
    // ext_float_5.
    EXPECT_EQ(customFieldColumn(StorageFloat, 4), "ext_float_5");
    EXPECT_EQ(customFieldColumn(StorageInt, 0), "ext_int_1");
    EXPECT_EQ(customFieldColumn(storageKind(CustomControl::Button), 2), "ext_bool_3");
    // Splitting keeps empty pieces, also after a trailing separator; layout rows depend on this to
    // keep their columns in place.
    EXPECT_EQ(pole::splitFields("", '\t'), (std::vector<std::string>{""}));
    EXPECT_EQ(pole::splitFields("a\t\tb\t", '\t'), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(pole::parseIntValue("-2147483648"), INT32_MIN);
    // One above the largest 32-bit value is refused rather than wrapped.
    EXPECT_EQ(refusalOf<std::runtime_error>([] { pole::parseIntValue("2147483648"); }), "Enter a valid number.");
    EXPECT_EQ(pole::parseUInt64Value("18446744073709551615"), UINT64_MAX);
    // The unsigned parser refuses a minus sign even where the value would be zero.
    EXPECT_EQ(refusalOf<std::runtime_error>([] { pole::parseUInt64Value("-0"); }), "Enter a valid number.");
    EXPECT_EQ(refusalOf<std::runtime_error>([] { pole::parseInt64Value("1,000"); }), "Enter a valid number.");
    // -0.25 is exact in binary, so plain equality is enough.
    EXPECT_EQ(pole::parseDoubleValue("-2.5e-1"), -0.25);
    // Too large for a double: the parser refuses it instead of returning infinity.
    EXPECT_EQ(refusalOf<std::runtime_error>([] { pole::parseDoubleValue("1e999"); }), "Enter a valid number.");
}

}  // namespace
