/*
 * Checks the rules behind the header form as plain functions on a record. Edits to township, range
 * and section are kept twice: the typed text in the fields map, so a box can reopen with it, and
 * the parsed number in record.header. The side depends on those three parts together, and
 * headerContinues() judges the finished header along with the inspector and the time zone. Most
 * tests run a table of cases, each on a fresh record.
 */
#include "Entry/HeaderForm.h"
#include "Records/HeaderRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using pole::Inspection;
using pole::PlssPart;

// The two answers differ for empty text: the box has to accept being emptied so that a number can
// be retyped, but an empty job number is not valid.
TEST(HeaderFormTest, JobNumberEditsAreTakenOnlyWhenEveryCharacterAndTheLengthFit) {
    struct Case {
        std::string text;
        bool edit;   // the box takes the change
        bool valid;  // the caption shows a valid job
    };
    // Sixteen characters fit and seventeen do not. The text with a zero byte is built with an
    // explicit length of 3; without it the string would end at that byte and become plain "A",
    // which is accepted.
    const Case cases[] = {
        {"", true, false},
        {"A", true, true},
        {"JOB-2024-a9", true, true},
        {std::string(16, '7'), true, true},
        {std::string(17, '7'), false, false},
        {"A 1", false, false},
        {"A/1", false, false},
        {"A_1", false, false},
        {"A\t1", false, false},
        {"A\n", false, false},
        {std::string("A\0B", 3), false, false},
        {"J\xC3\xA9", false, false},           // é
        {"\xEF\xBC\xA1", false, false},        // full-width A
        {"A1'; DROP TABLE x;--", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pole::acceptsJobNumberEdit(c.text), c.edit) << c.text;
        EXPECT_EQ(pole::isValidJobNumber(c.text), c.valid) << c.text;
    }
}

TEST(HeaderFormTest, TownshipAndRangeKeepTheTypedTextAndParseNumberAndDirection) {
    constexpr const char* bad = "Use a number followed by a direction, such as 14N or 35E.";
    struct Case {
        PlssPart part;
        std::string typed;
        std::optional<int> number;
        std::string direction;  // after the edit; a failed parse keeps the previous one
        std::optional<std::string> message;
    };
    // Township takes N or S and Range takes E or W, so "14E" and "35N" are refused though each
    // would suit the other part. Case and outer spaces do not matter to the parse: " 7s " gives 7
    // and "S". Blank text clears the number without a message, while text that cannot be parsed
    // clears it with one.
    const Case cases[] = {
        {PlssPart::Township, "14n", 14, "N", std::nullopt},
        {PlssPart::Township, "5S", 5, "S", std::nullopt},
        {PlssPart::Township, "999N", 999, "N", std::nullopt},
        {PlssPart::Township, " 7s ", 7, "S", std::nullopt},
        {PlssPart::Township, "0N", std::nullopt, "S", bad},
        {PlssPart::Township, "N14", std::nullopt, "S", bad},
        {PlssPart::Township, "14X", std::nullopt, "S", bad},
        {PlssPart::Township, "14E", std::nullopt, "S", bad},
        {PlssPart::Township, "1000", std::nullopt, "S", bad},
        {PlssPart::Township, "-1N", std::nullopt, "S", bad},
        {PlssPart::Township, "\xC2\xB9N", std::nullopt, "S", bad},  // superscript one
        {PlssPart::Township, "", std::nullopt, "S", std::nullopt},
        {PlssPart::Township, "   ", std::nullopt, "S", std::nullopt},
        {PlssPart::Range, "35e", 35, "E", std::nullopt},
        {PlssPart::Range, "2W", 2, "W", std::nullopt},
        {PlssPart::Range, "35N", std::nullopt, "E", bad},
    };
    for (const Case& c : cases) {
        Inspection record;
        // No case types the number 3, so an old number left behind cannot pass for a parsed one.
        // The directions S and E are what the failing rows expect to find kept.
        record.header.township = 3;
        record.header.township_direction = "S";
        record.header.range_number = 3;
        record.header.range_direction = "E";
        const auto message = pole::applyPlssText(record, c.part, c.typed);
        const bool township = c.part == PlssPart::Township;
        EXPECT_EQ(pole::inspectionFieldText(record, township ? "header_township" : "header_range"), c.typed);
        EXPECT_EQ(township ? record.header.township : record.header.range_number, c.number) << c.typed;
        EXPECT_EQ(township ? record.header.township_direction : record.header.range_direction, c.direction) << c.typed;
        EXPECT_EQ(message, c.message) << c.typed;
        EXPECT_EQ(township ? record.header.range_number : record.header.township, 3) << "the other part stays";
    }
}

TEST(HeaderFormTest, BoxesOpenWithTheTypedTextElseTheStoredNumber) {
    Inspection record;
    record.header.township = 5;
    record.header.township_direction = "S";
    record.header.range_number = 14;
    record.header.range_direction = "E";
    record.header.section = 7;
    // Township is padded to two digits when built from the stored number, so 5 and "S" give "05S";
    // the section is not padded.
    EXPECT_EQ(pole::plssFieldText(record, PlssPart::Township), "05S");
    EXPECT_EQ(pole::plssFieldText(record, PlssPart::Range), "14E");
    EXPECT_EQ(pole::sectionFieldText(record), "7");

    // Typed text wins over the stored numbers even when it is invalid. A key with empty text also
    // counts as typed, unlike a missing key, which falls back to the number.
    record.fields = {{"header_township", "5x"}, {"header_range", ""}, {"header_section", "07"}};
    EXPECT_EQ(pole::plssFieldText(record, PlssPart::Township), "5x");
    EXPECT_EQ(pole::plssFieldText(record, PlssPart::Range), "") << "an emptied box stays empty";
    EXPECT_EQ(pole::sectionFieldText(record), "07");

    EXPECT_EQ(pole::plssFieldText(Inspection{}, PlssPart::Township), "");
    EXPECT_EQ(pole::sectionFieldText(Inspection{}), "");
}

TEST(HeaderFormTest, SectionIsAWholeNumberFrom1To36) {
    constexpr const char* bad = "Section must be a whole number from 1 to 36.";
    struct Case {
        std::string typed;
        std::optional<int> section;
        std::optional<std::string> message;
    };
    // A leading zero is fine, so "07" gives 7, but a sign is refused even where the number would
    // be in range, as in "+7".
    const Case cases[] = {
        {"1", 1, std::nullopt},   {"36", 36, std::nullopt},  {"07", 7, std::nullopt}, {"0", std::nullopt, bad},
        {"37", std::nullopt, bad}, {"-1", std::nullopt, bad}, {"+7", std::nullopt, bad}, {"7a", std::nullopt, bad},
        {"\xD9\xA7", std::nullopt, bad},  // Arabic-Indic seven
        {"", std::nullopt, std::nullopt}, {" ", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Inspection record;
        // 12 is not the expected result of any case, so a refused or blank text must really have
        // cleared it.
        record.header.section = 12;
        EXPECT_EQ(pole::applySectionText(record, c.typed), c.message) << c.typed;
        EXPECT_EQ(record.header.section, c.section) << c.typed;
        EXPECT_EQ(pole::inspectionFieldText(record, "header_section"), c.typed);
    }
}

TEST(HeaderFormTest, SideIsOfferedOnlyWithACompleteGroupAndClearedWithoutOne) {
    EXPECT_EQ(pole::sideChoices(), (std::vector<std::string>{"", "S", "N", "W", "E", "NW", "NE", "SW", "SE"}));
    Inspection record;
    record.header.side = "NW";
    EXPECT_FALSE(pole::refreshSide(record));
    EXPECT_EQ(record.header.side, "");

    // The result is an optional message, so false here means the text was accepted.
    ASSERT_FALSE(pole::applyPlssText(record, PlssPart::Township, "14N"));
    ASSERT_FALSE(pole::applyPlssText(record, PlssPart::Range, "35E"));
    EXPECT_FALSE(pole::refreshSide(record)) << "no section yet";
    ASSERT_FALSE(pole::applySectionText(record, "12"));
    record.header.side = "SE";
    EXPECT_TRUE(pole::refreshSide(record));
    EXPECT_EQ(record.header.side, "SE");

    // Breaking any part of the group clears the side.
    for (const auto& breakIt : {+[](Inspection& r) { pole::applyPlssText(r, PlssPart::Township, ""); },
                                +[](Inspection& r) { pole::applyPlssText(r, PlssPart::Range, "35X"); },
                                +[](Inspection& r) { pole::applySectionText(r, "40"); }}) {
        // Each round breaks its own copy, so one broken part does not carry over into the next.
        // The unary plus above turns the lambdas, which have distinct types, into function
        // pointers that fit one list.
        Inspection broken = record;
        breakIt(broken);
        // Checked before refreshSide() runs: the edit itself has to clear the side.
        EXPECT_EQ(broken.header.side, "");
        EXPECT_FALSE(pole::refreshSide(broken));
    }
}

TEST(HeaderFormTest, CustomerListKeepsFileOrderAndAddsTheSettingsAndRecordCustomersLast) {
    const std::vector<std::string> file{"Alder Power", "Birch Rural Electric"};
    // A settings customer already in the file adds no second entry and does not move; an unknown
    // one goes to the end.
    EXPECT_EQ(pole::customerChoices("Birch Rural Electric", file), file);
    EXPECT_EQ(pole::customerChoices("Cedar Co-op", file),
              (std::vector<std::string>{"Alder Power", "Birch Rural Electric", "Cedar Co-op"}));
    EXPECT_EQ(pole::customerChoices("Cedar Co-op", std::nullopt), std::vector<std::string>{"Cedar Co-op"});
    EXPECT_EQ(pole::customerChoices("alder power", file).back(), "alder power") << "names compare exactly";

    EXPECT_EQ(pole::withRecordCustomer(file, "Alder Power"), file);
    EXPECT_EQ(pole::withRecordCustomer(file, "Old Customer").back(), "Old Customer");
}

TEST(HeaderFormTest, ContinueNeedsAPassingHeaderAnInspectorAndASupportedZone) {
    Inspection good;
    good.header.job_number = "J-1";
    good.header.customer = "Alder Power";
    good.header.inspector = "Pat Lee";
    good.header.weather = "Sunny";
    Inspection noJob = good;
    noJob.header.job_number.clear();
    Inspection halfGroup = good;
    pole::applyPlssText(halfGroup, PlssPart::Township, "14N");
    Inspection typedJunk = good;
    // Written straight into the fields map, so header.section stays unset and the leftover text
    // alone has to block the header.
    typedJunk.fields["header_section"] = "x";
    struct Case {
        // A reference, so the records above must outlive the table.
        const Inspection& record;
        std::string inspector;
        std::string zone;
        bool continues;
    };
    // The inspector is judged by the argument: blanks stop the header even though the record
    // itself names Pat Lee. Zones go by their Windows names, so the IANA name "America/New_York"
    // is not accepted.
    const Case cases[] = {
        {good, "Pat Lee", "Eastern Standard Time", true},
        {good, "Pat Lee", "Hawaiian Standard Time", true},
        {good, "  \t", "Eastern Standard Time", false},
        {good, "Pat Lee", "America/New_York", false},
        {good, "Pat Lee", "", false},
        {noJob, "Pat Lee", "Eastern Standard Time", false},
        {halfGroup, "Pat Lee", "Eastern Standard Time", false},
        {typedJunk, "Pat Lee", "Eastern Standard Time", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pole::headerContinues(c.record, c.inspector, c.zone), c.continues) << c.inspector << "/" << c.zone;
    EXPECT_TRUE(pole::headerContinues(good, "Pat Lee", "Eastern Standard Time"))
        << "no map number or location is needed to go on";
    EXPECT_NE(pole::validateRecordHeader(good, true), "") << "but the record check asks for a location";
}

}  // namespace
