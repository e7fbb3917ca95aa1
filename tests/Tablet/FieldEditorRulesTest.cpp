/*
 * Checks the rules behind the form's editors by calling them directly with keys, texts and
 * inspection records, without a window or a database. A key is first mapped to an action; further
 * rules then work out the new value or change the record they are given. Refusals take several
 * forms, namely an exception, a message text, an empty optional or a false result, and the checks
 * pin down which one a caller has to handle.
 */
#include "Tablet/FieldEditing.h"

#include "RecordFields.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using norv::test::fieldOf;
using namespace pole;
using norv::test::refusalOf;

// Brand and abbreviation keys are recognised by their prefix including the colon, so "brand:"
// counts and "brand" does not. The other keys must match in full and in case: "Visual" is a method
// and "visual" is nothing, "images" is an action and "Images" is not.
TEST(FieldEditorRulesTest, EachKeyReachesItsRowOfTheTable) {
    const std::vector<std::pair<std::string, FieldAction>> table{
        {"brand:species:DF", FieldAction::BrandChip},
        {"brand:", FieldAction::BrandChip},
        {"brand", FieldAction::None},
        {"images", FieldAction::Images},
        {"gps", FieldAction::Gps},
        {"diagram", FieldAction::Diagram},
        {"transformers", FieldAction::Toggle},
        {"internal_treat", FieldAction::Toggle},
        {"comments", FieldAction::Comments},
        {"abbr:", FieldAction::AbbreviationChip},
        {"abbr:WP", FieldAction::AbbreviationChip},
        {"abbr", FieldAction::None},
        {"copy", FieldAction::CopyPrevious},
        {"calculator", FieldAction::Calculator},
        {"construction", FieldAction::Construction},
        {"clearance", FieldAction::Measurements},
        {"resistance", FieldAction::Measurements},
        {"Visual", FieldAction::Method},
        {"Sound & Bore", FieldAction::Method},
        {"PartialNo", FieldAction::Method},
        {"PartialDecay", FieldAction::Method},
        {"ExcavateNo", FieldAction::Method},
        {"ExcavateDecay", FieldAction::Method},
        {"Partial", FieldAction::Method},
        {"Excavat", FieldAction::None},
        {"visual", FieldAction::None},
        {"sound & bore", FieldAction::None},
        {"partialNo", FieldAction::None},
        {"disposition", FieldAction::Disposition},
        {"species", FieldAction::ReferenceBrand},
        {"preservative", FieldAction::ReferenceBrand},
        {"plss", FieldAction::Plss},
        {"Images", FieldAction::None},
        {"notes", FieldAction::None},
        {"", FieldAction::None},
    };
    for (const auto& [key, action] : table) EXPECT_EQ(fieldAction(key), action) << key;
}

// A chip passes two gates: parsing accepts the form of the key and its category, and applying
// accepts the code if the given set has it.
TEST(FieldEditorRulesTest, BrandChipSetsOnlyACodeOfTheNewestSet) {
    const std::vector<std::pair<std::string, std::string>> species{{"DF", "Douglas Fir"}, {"SP", "Southern Pine"}};
    // parsed and stored are separate because a key can be well formed and still change nothing, as
    // "brand:species:XX" shows.
    struct Case {
        std::string key;
        bool parsed;
        std::string stored;  // "species" after applying, "-" when absent
    };
    const std::vector<Case> cases{
        {"brand:species:SP", true, "SP"},  {"brand:species:", true, "-"},     {"brand:species:XX", true, "-"},
        {"brand:species:sp", true, "-"},   {"brand:speciesSP", false, "-"},   {"brand:class:SP", false, "-"},
        {"brand:preservative:SP", true, "-"},
    };
    for (const Case& c : cases) {
        pole::Inspection record;
        const std::optional<BrandChip> chip = parseBrandChip(c.key);
        EXPECT_EQ(chip.has_value(), c.parsed) << c.key;
        // A preservative chip is applied with an empty set, so SP must be refused there even
        // though it is a valid species.
        if (chip) applyBrandChip(record, *chip, chip->category == "species" ? species : decltype(species){});
        EXPECT_EQ(fieldOf(record.fields, "species").value_or("-"), c.stored) << c.key;
        EXPECT_EQ(fieldOf(record.fields, "preservative"), std::nullopt) << c.key;
    }
}

// A flag that is missing or holds anything but "1" becomes "1", and "1" becomes "0".
TEST(FieldEditorRulesTest, TogglesAndDispositions) {
    pole::Inspection record;
    toggleFlag(record, "transformers");
    EXPECT_EQ(fieldOf(record.fields, "transformers"), "1");
    toggleFlag(record, "transformers");
    EXPECT_EQ(fieldOf(record.fields, "transformers"), "0");
    record.fields["internal_treat"] = "yes";
    toggleFlag(record, "internal_treat");
    EXPECT_EQ(fieldOf(record.fields, "internal_treat"), "1") << "only exactly 1 counts as set";

    // The first argument is the current disposition and the second the word tapped. Tapping the
    // current word clears it, so the same tap can set or remove.
    EXPECT_EQ(dispositionAfter("DANGER", "DANGER"), "");
    EXPECT_EQ(dispositionAfter("DANGER", "REJECT"), "REJECT");
    EXPECT_EQ(dispositionAfter("REJECT", "CLEAR"), "");
    EXPECT_EQ(dispositionAfter("", "CLEAR"), "");
    EXPECT_EQ(dispositionAfter("", "DANGER"), "DANGER");
    // The empty first entry is the one the choice list shows as "Clear".
    EXPECT_EQ(countChoices(), (std::vector<std::string>{"", "3", "4", "5", "6", "7", "8"}));
}

// The limit of 255 applies to the finished text in UTF-16 units, including the separating and the
// trailing space.
TEST(FieldEditorRulesTest, AbbreviationsAppendWithOneSpaceAndKeepTheNotesLimit) {
    EXPECT_EQ(notesWithAbbreviation("", "WP"), "WP ");
    EXPECT_EQ(notesWithAbbreviation("cracked", "WP"), "cracked WP ");
    // Notes that already end in a space get no second one, so repeated abbreviations stay one
    // space apart.
    EXPECT_EQ(notesWithAbbreviation("cracked ", "WP"), "cracked WP ");
    EXPECT_EQ(notesWithAbbreviation("top 12\"", "WP"), "top 12\u2033 WP ") << "the notes are normalised";
    // 251 units, a space, "WP" and a space make 255; one more is refused.
    const std::string at251(251, 'a');
    EXPECT_EQ(notesWithAbbreviation(at251, "WP").size(), 255u) << "255 units with the trailing space";
    // 252 units and the four added make 256. The call throws instead of cutting the text.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { notesWithAbbreviation(at251 + "b", "WP"); }),
              "Notes cannot exceed 255 characters");
    // Two-unit characters count twice.
    const std::string astral = "\xF0\x9F\x8C\xB2";  // U+1F332
    std::string notes;
    for (int i = 0; i < 126; ++i) notes += astral;  // 252 units
    // 126 characters of two units each make 252, and the four added make 256. Counted as
    // characters the result would be 130 and would pass.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { notesWithAbbreviation(notes, "WP"); }),
              "Notes cannot exceed 255 characters");
    // The backtick comes from the abbreviation and not from the notes, so the added part is tested
    // too.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { notesWithAbbreviation("a", "W`P"); }),
              "Notes cannot contain control characters or backticks");
}

TEST(FieldEditorRulesTest, TypedNotesAreTestedAndNeverKeepHalfACharacter) {
    // An empty result means that the text may stay; otherwise the result is the message to show.
    EXPECT_EQ(notesTypingRefusal(u"fine"), "");
    EXPECT_EQ(notesTypingRefusal(u"tab\there"), "Notes cannot contain control characters or backticks");
    EXPECT_EQ(notesTypingRefusal(u"tick`"), "Notes cannot contain control characters or backticks");
    EXPECT_EQ(notesTypingRefusal(std::u16string(256, u'a')), "Notes cannot exceed 255 characters");
    EXPECT_EQ(notesTypingRefusal(std::u16string(255, u'a')), "");

    // One character made of two UTF-16 units, so substr() can split it into halves.
    const std::u16string pair = u"\U0001F332";
    EXPECT_EQ(withoutLoneSurrogates(u"ab" + pair + u"c"), u"ab" + pair + u"c");
    EXPECT_EQ(withoutLoneSurrogates(u"ab" + pair.substr(0, 1)), u"ab") << "a cut after the first half";
    // Both halves are present but separated by the x, so neither has its partner and both are
    // dropped.
    EXPECT_EQ(withoutLoneSurrogates(pair.substr(0, 1) + u"x" + pair.substr(1)), u"x");
}

// Compares the old value with the new one. No result means that the basis stays as it is; after a
// change it depends on whether the record holds calculator input.
TEST(FieldEditorRulesTest, EffectiveBasisFollowsAChangedValueOnly) {
    pole::Inspection record;
    EXPECT_EQ(effectiveBasisAfter(record, "38", "38"), std::nullopt);
    EXPECT_EQ(effectiveBasisAfter(record, "38", "36"), "manual");
    EXPECT_EQ(effectiveBasisAfter(record, "", "36"), "manual");
    record.fields["calculator_input"] = "{...}";
    EXPECT_EQ(effectiveBasisAfter(record, "38", "36"), "manual-override");
    // Emptying the value is a change as well, so it counts as an override.
    EXPECT_EQ(effectiveBasisAfter(record, "38", ""), "manual-override");
}

// Tab moves forward and the last argument turns the direction round; both ends wrap. A key that is
// not among the cells gives no result, which differs from a single cell following itself.
TEST(FieldEditorRulesTest, TabMovesInPlacementOrderAndWraps) {
    const std::vector<std::string> keys{"job", "map", "pole", "location", "notes"};
    EXPECT_EQ(nextTextCell(keys, "job", false), "map");
    EXPECT_EQ(nextTextCell(keys, "notes", false), "job");
    EXPECT_EQ(nextTextCell(keys, "job", true), "notes");
    EXPECT_EQ(nextTextCell(keys, "location", true), "pole");
    EXPECT_EQ(nextTextCell({"pole"}, "pole", false), "pole") << "the only cell opens again";
    EXPECT_EQ(nextTextCell(keys, "vintage", false), std::nullopt);
    EXPECT_EQ(nextTextCell({}, "pole", false), std::nullopt);
    // The line starts with the caption "Date" and not with the key "vintage", and ends with the
    // way out.
    EXPECT_EQ(refusalLine("vintage", "Enter a four-digit year from 1880 through the current year."),
              "Date: Enter a four-digit year from 1880 through the current year. Escape restores the previous value.");
}

// Checks first what counts as a whole group, then how a group is applied to a record that still
// holds older values.
TEST(FieldEditorRulesTest, LocationGroupIsWholeOrBlank) {
    struct Case {
        std::string township, range, section;
        bool complete;
    };
    // Township takes N or S and range E or W, so "12E" and "4S" fail. Spaces around the township
    // are ignored, but " 5" as a section is refused. Section 36 passes while 0 and 37 do not. A
    // blank group is not complete here, although applying one succeeds.
    const std::vector<Case> cases{
        {"12n", "4w", "5", true},    {" 12N ", "4W", "05", true}, {"12E", "4W", "5", false}, {"12N", "4S", "5", false},
        {"12N", "4W", "0", false},   {"12N", "4W", "37", false},  {"12N", "4W", "-5", false}, {"12N", "4W", " 5", false},
        {"12N", "4W", "36", true},   {"1000N", "4W", "5", false}, {"", "", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsePlssGroup(c.township, c.range, c.section).complete(), c.complete)
            << c.township << "|" << c.range << "|" << c.section;

    pole::Inspection record;
    record.header.township_direction = "S";
    record.header.range_direction = "E";
    // The header_ entries are older values of the same group; applying a new group must remove
    // them and leave unrelated entries such as "keep".
    record.fields = {{"header_township", "x"}, {"header_range", "y"}, {"header_section", "z"}, {"keep", "k"}};
    ASSERT_TRUE(applyPlss(record, "12n", "4w", "05", "NE"));
    EXPECT_EQ(record.header.township, 12);
    EXPECT_EQ(record.header.township_direction, "N");
    EXPECT_EQ(record.header.range_number, 4);
    EXPECT_EQ(record.header.range_direction, "W");
    EXPECT_EQ(record.header.section, 5);
    EXPECT_EQ(record.header.side, "NE");
    EXPECT_EQ(record.fields, (pole::FieldMap{{"keep", "k"}}));

    // A copy of the whole record, so that the comparison would notice a partial change anywhere,
    // not just in the group.
    const pole::Inspection before = record;
    EXPECT_FALSE(applyPlss(record, "12N", "", "", ""));
    EXPECT_EQ(record, before) << "an incomplete group changes nothing";

    record.fields["header_section"] = "9";
    // A blank group is accepted and empties the record's numbers. The side passed along is
    // dropped, since a side means nothing without its section.
    ASSERT_TRUE(applyPlss(record, "", "", "", "NE"));
    EXPECT_EQ(record.header.township, std::nullopt);
    EXPECT_EQ(record.header.range_number, std::nullopt);
    EXPECT_EQ(record.header.section, std::nullopt);
    EXPECT_EQ(record.header.side, "");
    EXPECT_EQ(record.header.township_direction, "N") << "blank keeps the directions";
    EXPECT_EQ(record.header.range_direction, "W");
    EXPECT_EQ(fieldOf(record.fields, "header_section"), std::nullopt);
}

}  // namespace
