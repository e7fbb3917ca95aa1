/*
 * Checks which parts of a previous inspection are carried into a new one, and when the new one
 * already holds data that the copy would overwrite. The copied members are the pole number, the
 * location and six fields; both functions have to agree on that set, so a member added to one
 * belongs in the other and in these tests.
 */
#include "Entry/CopyPreviousFields.h"
#include "RecordFields.h"

#include <gtest/gtest.h>

namespace {

using norv::test::fieldOf;

// Also fills members that must stay behind, such as the job and map numbers, effective,
// disposition and the notes, so that copying too much is noticed.
pole::Inspection previousRecord() {
    pole::Inspection source;
    source.id = 4;
    source.pole_number = "P-17";
    source.header.location = "Elm St & 3rd";
    source.header.job_number = "SRC-JOB";
    source.header.map_number = "SRC-MAP";
    source.fields = {{"vintage", "1975"}, {"preservative", "CCA"}, {"original", "40"}, {"species", "SP"},
                     {"class", "4"},      {"height", "40"},       {"effective", "33"}, {"disposition", "REJECT"}};
    source.notes = "source notes";
    return source;
}

TEST(CopyPreviousFieldsTest, CopiesExactlyTheListedMembersAndNothingElse) {
    pole::Inspection target;
    target.id = 5;
    target.header.job_number = "J-2";
    target.header.customer = "Alder Power";
    target.header.map_number = "M-9";
    target.header.township = 14;
    target.header.section = 3;
    target.notes = "mine";
    target.gps.emplace();
    target.gps->latitude = 45.5;
    target.gps->longitude = -122.5;
    target.fields = {{"effective", "20"}, {"decay_this", "1"}, {"height", "35"}};
    target.inspection_methods = {"Excavate"};

    // Starts as the untouched target and takes over just the copied members, so comparing whole
    // records also catches a change anywhere else. For example, height goes from 35 to 40 while
    // effective stays 20.
    pole::Inspection expected = target;
    const pole::Inspection source = previousRecord();
    expected.pole_number = "P-17";
    expected.header.location = "Elm St & 3rd";
    for (const char* key : {"vintage", "preservative", "original", "species", "class", "height"})
        expected.fields[key] = fieldOf(source.fields, key).value();

    pole::copyPreviousFields(target, source);
    EXPECT_EQ(target, expected);
}

// The copy overwrites even when there is nothing to copy: 1990 becomes empty text under a key that
// is still present, and the pole number is emptied too.
TEST(CopyPreviousFieldsTest, AValueThePreviousRecordLacksIsCopiedAsEmptyText) {
    pole::Inspection source = previousRecord();
    source.fields.erase("vintage");
    source.pole_number.clear();
    pole::Inspection target;
    target.pole_number = "P-1";
    target.fields["vintage"] = "1990";
    pole::copyPreviousFields(target, source);
    ASSERT_TRUE(fieldOf(target.fields, "vintage").has_value());
    EXPECT_EQ(fieldOf(target.fields, "vintage"), "");
    EXPECT_EQ(target.pole_number, "");
}

TEST(CopyPreviousFieldsTest, TargetHasDataWhenAnyCopiedMemberHoldsText) {
    EXPECT_FALSE(pole::copyTargetHasData(pole::Inspection{}));
    pole::Inspection blanks;
    blanks.fields = {{"vintage", ""}, {"height", ""}, {"effective", "33"}, {"notes", "x"}};
    blanks.header.map_number = "M-1";
    EXPECT_FALSE(pole::copyTargetHasData(blanks)) << "only the copied members count";

    using Set = void (*)(pole::Inspection&);
    // One setter for each copied member. The location is a single space, which counts as text
    // because values are not trimmed.
    const Set sets[] = {
        [](pole::Inspection& r) { r.pole_number = "P"; },
        [](pole::Inspection& r) { r.header.location = " "; },
        [](pole::Inspection& r) { r.fields["vintage"] = "1975"; },
        [](pole::Inspection& r) { r.fields["preservative"] = "CCA"; },
        [](pole::Inspection& r) { r.fields["original"] = "40"; },
        [](pole::Inspection& r) { r.fields["species"] = "SP"; },
        [](pole::Inspection& r) { r.fields["class"] = "4"; },
        [](pole::Inspection& r) { r.fields["height"] = "40"; },
    };
    for (Set set : sets) {
        // A fresh copy each time, so that one member alone has to turn the answer to true.
        pole::Inspection record = blanks;
        set(record);
        EXPECT_TRUE(pole::copyTargetHasData(record));
    }
}

}  // namespace
