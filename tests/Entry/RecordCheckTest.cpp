/*
 * Checks the texts a pole record can raise: refusals that name what is missing, warnings that can
 * be acknowledged, and the notice for a circumference screening result. The record cases start
 * from passingRecord(), spoil some values and compare the resulting text, mostly in full. Warnings
 * travel with a signature built from the values they depend on; storing that signature in the
 * record's warning_ack field silences them until one of those values changes.
 */
#include "Entry/RecordCheck.h"

#include "PassingRecord.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using norv::test::passingRecord;

using pole::config::CustomField;
using pole::config::CustomControl;

// Handed to recordRefusalText as a function, not as a list, so the custom fields are fetched
// during the check and a failure to load them can become part of its text.
std::vector<CustomField> none() { return {}; }

// The label is what the refusal names: "Crossarm" gives "Crossarm is required." The slot picks the
// entry of the record's ext_text that holds the value.
CustomField requiredText(std::uint64_t position, std::uint64_t slot, const char* label) {
    CustomField field;
    field.position = position;
    field.controlType = CustomControl::Text;
    field.slot = slot;
    field.required = true;
    field.label = label;
    return field;
}

TEST(RecordCheckTest, APassingRecordHasNoRefusal) {
    EXPECT_EQ(pole::recordRefusalText(passingRecord(), none), "");
}

TEST(RecordCheckTest, HeaderMessagesComeFirstOnOneLineThenEachFieldMessageOnItsOwn) {
    pole::Inspection record = passingRecord();
    record.header.job_number.clear();
    record.header.location.clear();
    record.fields.erase("species");
    record.inspection_methods.clear();
    // Header messages end in a space, not a line break, so the first field message continues their
    // line. From there on each message closes its own line with a newline.
    EXPECT_EQ(pole::recordRefusalText(record, none),
              "Job Number is required (up to 16 letters, digits, or hyphens). "
              "Enter a map number, a location, or a complete township/range/section group. "
              "species is required.\n"
              "Inspection method is required.\n");
}

TEST(RecordCheckTest, OnlyTheFirstFailingCustomFieldIsListed) {
    const auto twoRequired = [] {
        return std::vector<CustomField>{requiredText(0, 0, "Crossarm"), requiredText(1, 1, "Guy wire")};
    };
    // Both fields are blank here, yet the check stops at the first in the list.
    EXPECT_EQ(pole::recordRefusalText(passingRecord(), twoRequired), "Crossarm is required.\n");

    pole::Inspection first = passingRecord();
    // Fills slot 0, which satisfies "Crossarm" and lets the check move on to the field in slot 1.
    first.ext_text[0] = "Steel";
    EXPECT_EQ(pole::recordRefusalText(first, twoRequired), "Guy wire is required.\n");

    // The explicit return type is needed because the body only throws; otherwise the lambda would
    // be deduced to return void and would not fit a loader of custom fields.
    const auto unreadable = []() -> std::vector<CustomField> {
        throw std::runtime_error("Invalid custom field layout version.");
    };
    pole::Inspection record = passingRecord();
    record.inspection_methods.clear();
    // The loader's exception does not escape. Its message becomes the last line, after the
    // built-in field messages found before it.
    EXPECT_EQ(pole::recordRefusalText(record, unreadable),
              "Inspection method is required.\nInvalid custom field layout version.\n");
}

TEST(RecordCheckTest, TheSignatureChangesWithEachValueItDependsOn) {
    pole::Inspection record = passingRecord();
    // With an original of 40, an effective value of 18 is 45 percent, which falls under the 50
    // percent limit and raises the warning.
    record.fields["effective"] = "18";
    const pole::ReferenceCheck noReference{0, "No verified reference."};
    const auto base = pole::recordWarnings(record, 50, noReference);
    // The parts follow the order of the keys in the loop below: 40 original, 18 effective, three
    // blanks for both decays and the disposition, then SP, 4 and 40. The percent limit and the
    // reference message close it, with no bar between them.
    EXPECT_EQ(base.signature, "40|18||||SP|4|40|50No verified reference.");
    EXPECT_NE(base.text.find("50% or less of original without REJECT or DANGER"), std::string::npos) << base.text;
    EXPECT_EQ(base.text.back(), '\n');

    for (const char* key :
         {"original", "effective", "decay_this", "decay_last", "disposition", "species", "class", "height"}) {
        pole::Inspection changed = record;
        // Appending changes blank and filled fields alike: 18 becomes 181 and an empty decay
        // becomes 1.
        changed.fields[key] += "1";
        EXPECT_NE(pole::recordWarnings(changed, 50, noReference).signature, base.signature) << key;
    }
    EXPECT_NE(pole::recordWarnings(record, 49, noReference).signature, base.signature);
    EXPECT_NE(pole::recordWarnings(record, 50, {0, "Other text."}).signature, base.signature);
    // Values outside the signature must leave it unchanged, or an acknowledged warning would come
    // back after an unrelated edit.
    pole::Inspection unrelated = record;
    unrelated.fields["vintage"] = "1980";
    unrelated.notes = "note";
    EXPECT_EQ(pole::recordWarnings(unrelated, 50, noReference).signature, base.signature);
}

TEST(RecordCheckTest, WarningsAreDueOnceForEachSignature) {
    pole::Inspection record = passingRecord();
    record.fields["effective"] = "18";
    const auto warnings = pole::recordWarnings(record, 50, {0, ""});
    EXPECT_TRUE(pole::warningsDue(record, warnings));
    // Acknowledging means storing the exact signature; warningsDue compares it with the current
    // one.
    record.fields["warning_ack"] = warnings.signature;
    EXPECT_FALSE(pole::warningsDue(record, warnings));

    const auto quiet = pole::recordWarnings(passingRecord(), 50, {0, ""});
    // No text means nothing is due, even though this record carries no matching acknowledgement.
    EXPECT_EQ(quiet.text, "");
    EXPECT_FALSE(pole::warningsDue(passingRecord(), quiet));
}

TEST(RecordCheckTest, AGroundlineBelowItsMinimumIsAWarningOtherStatusesAreNot) {
    const pole::Inspection record = passingRecord();
    EXPECT_EQ(pole::recordWarnings(record, 50, {2, "Below the published minimum."}).text,
              "Below the published minimum.\n");
    EXPECT_EQ(pole::recordWarnings(record, 50, {1, "Meets the published minimum."}).text, "");
    EXPECT_EQ(pole::recordWarnings(record, 50, {0, "No verified reference."}).text, "");
}

TEST(RecordCheckTest, ScreeningAsksForTheDialogItsStatusNames) {
    // Status 1 gives no notice at all, even when a loading error is passed in.
    EXPECT_FALSE(pole::screeningNotice({1, "Within range."}, "boom"));
    // For status 2 the loading error is left out of the text, since a reference was found and the
    // value lies outside it.
    const auto out = pole::screeningNotice({2, "Out of range."}, "boom");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->title, "Circumference out of range");
    EXPECT_EQ(out->text, "Out of range.");
    const auto missing = pole::screeningNotice({0, "No reference."}, "");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->title, "Circumference check unavailable");
    EXPECT_EQ(missing->text, "No reference.");
    // For status 0 the loading error is appended to explain why no reference was available.
    EXPECT_EQ(pole::screeningNotice({0, "No reference."}, "file missing")->text,
              "No reference. Reference loading: file missing");
    // An empty table is nothing installed, which the screening text says.
    EXPECT_EQ(pole::screeningNotice({0, "No reference."}, "Empty circumference reference CSV.")->text,
              "No reference.");
}

}  // namespace
