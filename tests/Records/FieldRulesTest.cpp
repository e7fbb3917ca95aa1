/*
 * Checks the rules for the fields of a pole inspection with tables of cases: refusal messages,
 * warnings about the effective circumference, cleaning of notes, treatment counts and the text of
 * typed slots. Refusal cases start from one passing record and change a single value, so an
 * unexpected message points to that value. Messages are compared whole and in order, so a change
 * of wording or sequence in the rules fails here.
 */
#include "Records/FieldRules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace {

using pole::Inspection;

// The clock is read as UTC, so near New Year the result can differ from the local year.
int currentYear() {
    using namespace std::chrono;
    return static_cast<int>(year_month_day{floor<days>(system_clock::now())}.year());
}

// A record that passes every refusal rule.
Inspection passingRecord() {
    // Readings, decay, counts and the previous treatment are left out, since the rules accept
    // their absence. The original of 40 is also the ceiling that the effective cases run into.
    Inspection record;
    record.pole_number = "P-100";
    record.fields = {{"vintage", "1975"}, {"species", "SP"},  {"preservative", "CCA"},
                     {"class", "4"},      {"height", "40"},   {"original", "40"}};
    record.inspection_methods = {"Sound & Bore"};
    return record;
}

// A missing original gives the circumference message rather than an "is required" one, and it
// comes last, after the inspection method. Missing optional fields give no message.
TEST(ValidateInspection, EmptyRecordGivesTheMessagesInOrder) {
    const std::vector<std::string> expected = {
        "Pole number must contain 1\u201316 letters, digits, or hyphens.",
        "Vintage must be a four-digit year from 1880 through the current year.",
        "species is required.",
        "preservative is required.",
        "class is required.",
        "height is required.",
        "Inspection method is required.",
        "Circumference must be a whole number from 14 to 120 inches.",
    };
    EXPECT_EQ(pole::validateInspection(Inspection{}), expected);
    EXPECT_TRUE(pole::validateInspection(passingRecord()).empty());
}

TEST(ValidateInspection, EachRuleAtItsEdges) {
    struct Case {
        const char* key;  // "pole_number" sets the member
        std::string value;
        // The complete list expected; empty means that the record passes.
        std::vector<std::string> messages;
    };
    // The variable has the same name as the namespace. pole:: still finds the namespace below,
    // because lookup before :: ignores variables.
    const std::string pole = "Pole number must contain 1–16 letters, digits, or hyphens.";
    const std::string vintage = "Vintage must be a four-digit year from 1880 through the current year.";
    const std::string circumference = "Circumference must be a whole number from 14 to 120 inches.";
    const std::string prior = "Prior Insp needs at least three characters and a two-digit year component.";
    // Computed at run time so that the upper edge moves with the calendar, while 1880 stays fixed.
    const auto thisYear = std::to_string(currentYear());
    const auto nextYear = std::to_string(currentYear() + 1);
    // Values sit in pairs around the limits. "Ab-123456789-012" has 16 characters and passes, one
    // more fails. Readings stop below 160, while clearance includes 99. "1.234" fails for its
    // third decimal, and 99999999999 does not fit 32 bits, so it must be refused rather than wrap
    // into the range. Effective 41 exceeds the original 40, but "4x" gives only the format
    // message. "P1X2" has two digits that are not adjacent, so it is refused where "P12" passes.
    const Case cases[] = {
        {"pole_number", "Ab-123456789-012", {}},
        {"pole_number", "Ab-123456789-0123", {pole}},
        {"pole_number", "A_1", {pole}},
        {"pole_number", "A 1", {pole}},
        {"pole_number", "", {pole}},
        {"vintage", "1880", {}},
        {"vintage", thisYear, {}},
        {"vintage", "1879", {vintage}},
        {"vintage", nextYear, {vintage}},
        {"vintage", "199", {vintage}},
        {"vintage", "19a0", {vintage}},
        {"vintage", "", {vintage}},
        {"species", " ", {}},  // not trimmed
        {"height", "", {"height is required."}},
        {"original", "14", {}},
        {"original", "120", {}},
        {"original", "13", {circumference}},
        {"original", "121", {circumference}},
        {"original", "14.5", {circumference}},
        {"original", " 14", {circumference}},
        {"original", "", {circumference}},
        {"effective", "0", {}},
        {"effective", "-1", {"effective must be a whole number from 0 to 120."}},
        {"effective", "1.5", {"effective must be a whole number from 0 to 120."}},
        {"decay_this", "121", {"decay_this must be a whole number from 0 to 120."}},
        {"decay_last", "99999999999", {"decay_last must be a whole number from 0 to 120."}},
        {"reading1", "159.99", {}},
        {"reading1", "160", {"reading1 is outside its numeric range or precision."}},
        {"reading1", "1.234", {"reading1 is outside its numeric range or precision."}},
        {"reading1", "abc", {"reading1 is outside its numeric range or precision."}},
        {"clearance", "99", {}},
        {"clearance", "99.01", {"clearance is outside its numeric range or precision."}},
        {"effective", "40", {}},
        {"effective", "41", {"Effective circumference cannot exceed original circumference."}},
        {"effective", "4x", {"effective must be a whole number from 0 to 120."}},
        {"boron_count", "3", {}},
        {"boron_count", "8", {}},
        {"boron_count", "2", {"boron_count must be blank or 3 through 8."}},
        {"tamblex_count", "9", {"tamblex_count must be blank or 3 through 8."}},
        {"tamblex_count", "10", {"tamblex_count must be blank or 3 through 8."}},
        {"boron_count", "3 ", {"boron_count must be blank or 3 through 8."}},
        {"previous_treatment", "P12", {}},
        {"previous_treatment", "", {}},
        {"previous_treatment", "P1", {prior}},
        {"previous_treatment", "P1X2", {prior}},
        {"previous_treatment", "ab", {prior}},
    };
    for (const auto& c : cases) {
        auto record = passingRecord();
        // The pole number is a member, not an entry of the map; storing it in fields would leave
        // the valid "P-100" in place and test nothing.
        if (std::string(c.key) == "pole_number")
            record.pole_number = c.value;
        else
            record.fields[c.key] = c.value;
        EXPECT_EQ(pole::validateInspection(record), c.messages) << c.key << "=" << c.value;
    }
    // The methods are a list outside the map, so the table cannot reach this rule.
    auto noMethod = passingRecord();
    noMethod.inspection_methods.clear();
    EXPECT_EQ(pole::validateInspection(noMethod), std::vector<std::string>{"Inspection method is required."});
}

// The calls pass 50 as the percentage limit and 1 as the tolerance in hundredths. With original 40
// and decay 5 and 5, 30 is expected: effective 30 is silent and 31 warns. Effective 20 is exactly
// 50% of 40 and warns, while 21 is 52.5% and does not.
TEST(EffectiveCircumferenceWarnings, DifferencePercentAndSignature) {
    const std::string difference = "Effective circumference differs from original minus this-cycle and last-cycle decay.";
    // The number in this text follows the limit passed in; the check with 100 further down expects
    // "100%".
    const std::string percent50 =
        "Effective circumference is 50% or less of original without REJECT or DANGER. This is a utility business rule.";
    const std::string changed =
        "Calculator inputs or disposition have changed since acceptance. Review the calculator or use manual Eff Circ.";
    struct Case {
        pole::FieldMap fields;
        std::vector<std::string> warnings;
    };
    // In these cases the signature reads as original, effective and disposition, joined by bars. A
    // stored "40|20|REJECT" no longer matches once the disposition is absent, which adds the third
    // warning. While it matches under a calculator basis, the difference is not reported, although
    // 40 without decay is not 20.
    const Case cases[] = {
        {{}, {}},
        {{{"effective", "30"}}, {}},  // no original: nothing is checked
        {{{"original", "40"}, {"effective", "30"}, {"decay_this", "5"}, {"decay_last", "5"}}, {}},
        {{{"original", "40"}, {"effective", "31"}, {"decay_this", "5"}, {"decay_last", "5"}}, {difference}},
        {{{"original", "40"}, {"effective", "30"}, {"decay_this", "10"}}, {}},
        {{{"original", "40"}, {"effective", "39.99"}}, {}},  // within the tolerance of 1 hundredth
        {{{"original", "40"}, {"effective", "39.98"}}, {difference}},
        {{{"original", "40"}, {"effective", "20"}, {"decay_this", "20"}}, {percent50}},
        {{{"original", "40"}, {"effective", "20"}, {"decay_this", "20"}, {"disposition", "REJECT"}}, {}},
        {{{"original", "40"}, {"effective", "20"}, {"decay_this", "20"}, {"disposition", "DANGER"}}, {}},
        {{{"original", "40"}, {"effective", "21"}, {"decay_this", "19"}}, {}},
        {{{"original", "40"}}, {}},  // e is the original when effective is blank
        {{{"original", "40"},
          {"effective", "20"},
          {"disposition", "REJECT"},
          {"effective_basis", "calculator-deduction"},
          {"calculator_signature", "40|20|REJECT"}},
         {}},
        {{{"original", "40"},
          {"effective", "20"},
          {"effective_basis", "disposition-assigned"},
          {"calculator_signature", "40|20|REJECT"}},
         {difference, percent50, changed}},
        {{{"original", "40"}, {"effective", "40"}, {"effective_basis", "manual"}, {"calculator_signature", "40|40|"}},
         {}},
    };
    for (const auto& c : cases) {
        // Only the fields are filled: warnings do not depend on the record passing the refusal
        // rules.
        Inspection record;
        record.fields = c.fields;
        EXPECT_EQ(pole::effectiveCircumferenceWarnings(record, 50, 1), c.warnings);
    }
    // Equality counts as "or less" at this limit too, since 40 is 100% of 40.
    Inspection all;
    all.fields = {{"original", "40"}, {"effective", "40"}};
    EXPECT_EQ(pole::effectiveCircumferenceWarnings(all, 100, 1),
              std::vector<std::string>{"Effective circumference is 100% or less of original without REJECT or DANGER. "
                                       "This is a utility business rule."});
    // 40 times 2,000,000,000 is 80,000,000,000, far beyond 32 bits; a wrapped product could lose
    // the warning.
    EXPECT_TRUE(pole::effectiveCircumferenceWarnings(all, 2000000000, 1).size() == 1);  // no overflow
}

// Length is counted in UTF-16 units, and 255 is the longest accepted.
TEST(NormalizeNotes, LengthControlCharactersAndPrimes) {
    EXPECT_EQ(pole::normalizeNotes(std::u16string(255, u'a')).size(), 255u);
    struct Case {
        std::u16string input;
        std::u16string expected;
    };
    // CR and LF each become a space, so a CRLF pair leaves two. A quote becomes a prime only after
    // a digit, with spaces allowed between, and not when a letter follows: "12'" changes, "12'x"
    // does not. In "5\n'" the line break counts as such a space.
    const Case cases[] = {
        {u"a\r\nb", u"a  b"},
        {u"12'", u"12\u2032"},
        {u"12'x", u"12'x"},
        {u"5' 6\"", u"5\u2032 6\u2033"},
        {u"5  '", u"5  \u2032"},
        {u"'5", u"'5"},
        {u"ab'", u"ab'"},
        {u"5\n'", u"5 \u2032"},
        {u"5\"A", u"5\"A"},
        {u"5'.", u"5\u2032."},
        {u"\u00e9\U0001F600", u"\u00e9\U0001F600"},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::normalizeNotes(c.input), c.expected);
    std::u16string emoji128;
    // Each emoji is a surrogate pair, so 127 of them would make 254 units and still fit.
    for (int i = 0; i < 128; ++i) emoji128 += u"\U0001F600";
    struct Bad {
        std::u16string input;
        const char* message;
    };
    // A tab is refused although CR and LF are replaced, and U+007F counts as a control character.
    // The null case uses the count constructor, because a plain literal would end at the null and
    // give an empty string.
    const Bad bad[] = {
        {std::u16string(256, u'a'), "Notes cannot exceed 255 characters"},
        {emoji128, "Notes cannot exceed 255 characters"},  // 128 characters, 256 units
        {u"a\tb", "Notes cannot contain control characters or backticks"},
        {u"a`b", "Notes cannot contain control characters or backticks"},
        {u"a\u007fb", "Notes cannot contain control characters or backticks"},
        {std::u16string(1, u'\0'), "Notes cannot contain control characters or backticks"},
    };
    for (const auto& b : bad) {
        // Catching by hand allows the text to be compared; the failure line is reached only if
        // nothing was thrown.
        try {
            pole::normalizeNotes(b.input);
            ADD_FAILURE() << b.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), b.message);
        }
    }
}

// Setting a count removes the flag named like the key without "_count" and leaves the other
// treatment alone. A blank count is stored as a blank entry, not erased.
TEST(SetTreatmentCount, StoresTheCountAndDropsTheOlderFlag) {
    Inspection record;
    record.fields = {{"tamblex", "1"}, {"boron", "1"}};
    pole::setTreatmentCount(record, "tamblex_count", "");
    EXPECT_EQ(record.fields, (pole::FieldMap{{"boron", "1"}, {"tamblex_count", ""}}));
    pole::setTreatmentCount(record, "boron_count", "7");
    EXPECT_EQ(record.fields, (pole::FieldMap{{"boron_count", "7"}, {"tamblex_count", ""}}));
    // Compared after the refused calls, to show that the check comes before any change to the
    // record.
    const auto before = record;
    // The old flag name is refused as a key with the same message as a bad value. "33" shows that
    // one valid digit is not enough, and " 3" that nothing is trimmed.
    for (const auto& [key, value] : {std::pair{"boron", "3"}, std::pair{"boron_count", "9"},
                                     std::pair{"tamblex_count", "33"}, std::pair{"boron_count", " 3"}}) {
        try {
            pole::setTreatmentCount(record, key, value);
            ADD_FAILURE() << key << "=" << value;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Treatment quantity must be blank or 3 through 8.");
        }
    }
    EXPECT_EQ(record, before);
}

// Types 0 and 5 read the booleans, 1 and 2 the texts, 4 the integers and 6 the floats; 3 and 7
// give an empty text.
TEST(FieldValueText, ByStorageKindOfTheControlType) {
    Inspection record;
    record.ext_bool[0] = true;
    record.ext_bool[1] = false;
    record.ext_text[2] = "Oak";
    // This is -(2^53 + 1), which a double cannot hold; a conversion through double would end in
    // 992.
    record.ext_int[4] = -9007199254740993;
    record.ext_float[0] = 0.1;
    record.ext_float[1] = 1e21;
    struct Case {
        std::uint64_t controlType;
        std::uint64_t slot;
        std::string expected;
    };
    // A stored false gives "0" while an unset slot gives an empty text, so the two stay
    // distinguishable.
    const Case cases[] = {
        {0, 0, "1"}, {5, 1, "0"},  {5, 2, ""},      {1, 2, "Oak"},    {2, 2, "Oak"}, {3, 0, ""},
        {4, 4, "-9007199254740993"}, {4, 0, ""},    {6, 0, "0.1"},    {6, 1, "1e+21"}, {6, 2, ""}, {7, 0, ""},
        {4, 5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pole::fieldValueText(c.controlType, c.slot, record), c.expected) << c.controlType << "/" << c.slot;
}

}  // namespace
