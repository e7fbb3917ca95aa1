/*
 * Checks how a construction choice travels between a record and a ConstructionEntry.
 * readConstructionSelection builds the entry from the record's fields and code set, addCode edits
 * it, text shows it, and apply checks it and writes it back. Reading is lenient and takes
 * over-long or over-full selections, while the limits bite in apply. Several tests therefore read
 * a record, apply the result and compare the whole record.
 */
#include "RecordFields.h"
#include "Records/ConstructionEntry.h"
#include "Records/Inspection.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using norv::test::fieldOf;
using pole::ConstructionEntry;
using pole::Inspection;
using norv::test::refusalOf;

// Both sentences are compared in full, so a change of wording in the refusals has to be made here
// too.
const std::string manualRefusal = "Use up to 15 letters, numbers, spaces, periods, or dashes.";
const std::string codesRefusal = "Select at most three construction codes.";

Inspection recordWith(pole::FieldMap fields, std::set<std::string> codes) {
    Inspection record;
    record.fields = std::move(fields);
    record.construction_codes = std::move(codes);
    return record;
}

TEST(ConstructionEntry, ReadsTheStoredSelection) {
    struct Case {
        const char* name;
        pole::FieldMap fields;
        std::set<std::string> codes;
        ConstructionEntry expected;
    };
    // In code mode the stored order only ranks codes that are in the set. With order "C3, Z9" and
    // set {a1, A2, C3, B1}, C3 comes first, Z9 is dropped as it is not in the set, and the rest
    // follow in byte order: A2, B1, a1, capitals before small letters. In the last case there is
    // no mode and no code, so the order field's text is taken as manual text, spaces and comma
    // included.
    const std::vector<Case> cases = {
        {"nothing stored", {}, {}, {}},
        {"manual with an empty text",
         {{"construction_mode", "manual"}, {"construction_manual", ""}},
         {"A1"},
         {{}, "", true}},
        {"manual text as stored, code set ignored",
         {{"construction_mode", "manual"}, {"construction_manual", " pole, top "}, {"construction_order", "A1"}},
         {"A1"},
         {{}, " pole, top ", true}},
        {"mode other than the exact word is code mode",
         {{"construction_mode", "Manual"}, {"construction_manual", "X"}, {"construction_order", "A1"}},
         {"A1"},
         {{"A1"}, "", false}},
        {"mode with a space is code mode", {{"construction_mode", "manual "}}, {"B2"}, {{"B2"}, "", false}},
        {"order kept, blanks trimmed, repeats taken once",
         {{"construction_mode", "codes"}, {"construction_order", " B2 \t,\r\n A1 , B2"}},
         {"A1", "B2"},
         {{"B2", "A1"}, "", false}},
        {"unknown pieces dropped, set members appended in byte order",
         {{"construction_order", "C3, Z9"}},
         {"a1", "A2", "C3", "B1"},
         {{"C3", "A2", "B1", "a1"}, "", false}},
        {"order is case-sensitive", {{"construction_order", "a1"}}, {"A1"}, {{"A1"}, "", false}},
        {"no limit when reading", {}, {"A1", "A2", "A3", "A4", "A5"}, {{"A1", "A2", "A3", "A4", "A5"}, "", false}},
        {"legacy free text becomes manual, untrimmed",
         {{"construction_order", " Three-phase crossarm, double dead end "}},
         {},
         {{}, " Three-phase crossarm, double dead end ", true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pole::readConstructionSelection(recordWith(c.fields, c.codes)), c.expected) << c.name;
    }
}

TEST(ConstructionEntry, AppliesBothModesAndDropsTheObsoleteField) {
    struct Case {
        const char* name;
        ConstructionEntry entry;
        std::set<std::string> codes;
        std::string mode, manualText, order;
        // What a fresh read of the record gives. It differs from the entry wherever apply drops
        // something: the text "ignored" in code mode, the second B2, or A1 under a manual text.
        ConstructionEntry readBack;
    };
    // The order field keeps what the entry listed, so {"B2", "B2"} is stored as "B2, B2" while the
    // set holds B2 once; the read then takes the repeat only once.
    const std::vector<Case> cases = {
        {"codes in entry order", {{"C5", "A1"}, "ignored", false}, {"A1", "C5"}, "codes", "", "C5, A1",
         {{"C5", "A1"}, "", false}},
        {"repeated code collapses in the set", {{"B2", "B2"}, "", false}, {"B2"}, "codes", "", "B2, B2",
         {{"B2"}, "", false}},
        {"no codes", {}, {}, "codes", "", "", {}},
        {"manual keeps its text, drops codes", {{"A1"}, "Pole top 1.5-A", true}, {}, "manual", "Pole top 1.5-A", "",
         {{}, "Pole top 1.5-A", true}},
        {"empty manual text", {{}, "", true}, {}, "manual", "", "", {{}, "", true}},
        {"fifteen allowed bytes", {{}, "ABCDEFGHIJKLMNO", true}, {}, "manual", "ABCDEFGHIJKLMNO", "",
         {{}, "ABCDEFGHIJKLMNO", true}},
    };
    for (const Case& c : cases) {
        // The record starts with a code and an old field that must both go, and with a species
        // that must survive, so a merge instead of a replacement would be noticed.
        Inspection record = recordWith({{"construction_extra", "old"}, {"species", "SP"}}, {"B9"});
        c.entry.apply(record);
        EXPECT_EQ(record.construction_codes, c.codes) << c.name;
        EXPECT_EQ(fieldOf(record.fields, "construction_mode"), c.mode) << c.name;
        EXPECT_EQ(fieldOf(record.fields, "construction_manual"), c.manualText) << c.name;
        EXPECT_EQ(fieldOf(record.fields, "construction_order"), c.order) << c.name;
        // The key must be gone altogether, unlike the other three, which may be present with an
        // empty text.
        EXPECT_EQ(fieldOf(record.fields, "construction_extra"), std::nullopt) << c.name;
        EXPECT_EQ(fieldOf(record.fields, "species"), "SP") << c.name;
        EXPECT_EQ(pole::readConstructionSelection(record), c.readBack) << c.name;
    }
}

TEST(ConstructionEntry, RefusedEntriesLeaveTheRecordUntouched) {
    struct Case {
        ConstructionEntry entry;
        std::string message;
    };
    // The first text has 16 bytes, one over the limit. The accented one has only five bytes, so it
    // is refused for its non-ASCII bytes and not for its length.
    const std::vector<Case> cases = {
        {{{}, "ABCDEFGHIJKLMNOP", true}, manualRefusal},
        {{{}, "A,B", true}, manualRefusal},
        {{{}, "A/B", true}, manualRefusal},
        {{{}, "A_B", true}, manualRefusal},
        {{{}, "Caf\xC3\xA9", true}, manualRefusal},
        {{{"A1", "A2", "A3", "A4"}, "", false}, codesRefusal},
        // A manual entry is judged by its text only, a code entry by its codes only.
        {{{"A1", "A2", "A3", "A4"}, "A,B", true}, manualRefusal},
    };
    for (const Case& c : cases) {
        Inspection record = recordWith({{"construction_mode", "codes"}, {"construction_extra", "old"}}, {"B9"});
        // Comparing with a full copy shows that apply checks the entry before it changes anything;
        // a half-written record would differ, for instance in its mode or its old extra field.
        const Inspection before = record;
        EXPECT_EQ(refusalOf<std::invalid_argument>([&] { c.entry.apply(record); }), c.message) << c.entry.manualText;
        EXPECT_EQ(record, before);
    }
    // A long legacy text reads as manual and is refused unchanged; so is a
    // four-code set.
    Inspection legacy = recordWith({{"construction_order", "Single-phase tangent pole"}}, {});
    // The text is 25 bytes long and made of allowed characters only, so its length alone causes
    // the refusal.
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { pole::readConstructionSelection(legacy).apply(legacy); }),
              manualRefusal);
    // With no stored order, reading returns all four codes; the limit of three is enforced only
    // when they are applied.
    Inspection four = recordWith({}, {"A1", "A2", "A3", "A4"});
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { pole::readConstructionSelection(four).apply(four); }),
              codesRefusal);
}

TEST(ConstructionEntry, DisplayText) {
    // The mode picks the source: the leftover text "x" is not shown in code mode, and further down
    // A1 is not shown in manual mode.
    EXPECT_EQ((ConstructionEntry{{"A1", "B2", "C3"}, "x", false}).text(), "A1, B2, C3");
    EXPECT_EQ((ConstructionEntry{{"A1"}, "", false}).text(), "A1");
    EXPECT_EQ((ConstructionEntry{}).text(), "");
    EXPECT_EQ((ConstructionEntry{{"A1"}, "Pole top", true}).text(), "Pole top");
    EXPECT_EQ((ConstructionEntry{{}, "", true}).text(), "");
}

TEST(ConstructionEntry, AddingCodes) {
    struct Case {
        const char* name;
        ConstructionEntry before;
        std::string code;
        ConstructionEntry after;
    };
    // A full list keeps its first two codes and gives up the third: A1, B2, C3 plus A9 becomes A1,
    // B2, A9. Four codes plus B1 are cut to A1, A2, A3 before B1 takes the third place. The check
    // for a code already chosen comes before the cut, so adding A4 to A1 to A4 leaves all four. An
    // empty code changes nothing, not even manual mode, while a real code ends manual mode and
    // discards both its text and its old codes.
    const std::vector<Case> cases = {
        {"first code", {}, "B4", {{"B4"}, "", false}},
        {"appended in order", {{"B4", "A1"}, "", false}, "C2", {{"B4", "A1", "C2"}, "", false}},
        {"fourth replaces the third", {{"A1", "B2", "C3"}, "", false}, "A9", {{"A1", "B2", "A9"}, "", false}},
        {"over three: cut to three, third replaced",
         {{"A1", "A2", "A3", "A4"}, "", false},
         "B1",
         {{"A1", "A2", "B1"}, "", false}},
        {"already chosen", {{"A1", "B2", "C3"}, "", false}, "A1", {{"A1", "B2", "C3"}, "", false}},
        {"already chosen as fourth", {{"A1", "A2", "A3", "A4"}, "", false}, "A4", {{"A1", "A2", "A3", "A4"}, "", false}},
        {"empty code", {{"A1"}, "", false}, "", {{"A1"}, "", false}},
        {"empty code keeps manual", {{}, "Pole top", true}, "", {{}, "Pole top", true}},
        {"manual becomes codes", {{"X1"}, "Pole top", true}, "A12", {{"A12"}, "", false}},
    };
    for (const Case& c : cases) {
        ConstructionEntry entry = c.before;
        entry.addCode(c.code);
        EXPECT_EQ(entry, c.after) << c.name;
    }
}

TEST(ConstructionEntry, ManualTextRuleIsOnBytes) {
    EXPECT_TRUE(pole::isManualConstructionText(""));
    // Exactly 15 bytes covering each allowed kind: letters of both cases, digits, space, period
    // and dash. The next line adds one more byte to cross the limit.
    EXPECT_TRUE(pole::isManualConstructionText("AZaz09 .-AZaz09"));
    EXPECT_FALSE(pole::isManualConstructionText("AZaz09 .-AZaz09x"));
    // Two bytes in UTF-8, and outside ASCII anyway.
    EXPECT_FALSE(pole::isManualConstructionText("\xC3\x89"));
    // The explicit length keeps the zero byte inside the string. Without it the text would end at
    // "A" and be accepted.
    EXPECT_FALSE(pole::isManualConstructionText(std::string("A\0B", 3)));
    EXPECT_FALSE(pole::isManualConstructionText("A\tB"));
}

}  // namespace
