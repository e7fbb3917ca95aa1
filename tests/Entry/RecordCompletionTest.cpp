/*
 * Checks what holds back the completion of a record and when a warning about its map position has
 * to be shown. completionProblems returns one text, with header messages first and field lines
 * after, and an empty text when nothing is wrong. cadastralWarningDue weighs the review against a
 * map from record id to the change key last dismissed for that record.
 */
#include "Entry/RecordCompletion.h"

#include "PassingRecord.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>

namespace {

using norv::test::passingRecord;

TEST(RecordCompletionTest, ProblemsListHeaderMessagesThenFieldLines) {
    EXPECT_EQ(pole::completionProblems(passingRecord()), "");

    pole::Inspection record = passingRecord();
    record.header.location.clear();  // the location is required here
    // A value made of blanks counts as missing.
    record.header.weather = " ";
    record.fields.erase("species");
    record.fields["vintage"] = "18";
    const std::string problems = pole::completionProblems(record);
    EXPECT_EQ(problems.find("Weather is required. "), 0u) << problems;
    const auto location = problems.find("Enter a map number, a location, or a complete township/range/section group. ");
    ASSERT_NE(location, std::string::npos) << problems;
    const auto firstLine = problems.find('\n');
    // Must stop the test on failure: npos is the largest size_t, so the comparison below would
    // pass without any line break.
    ASSERT_NE(firstLine, std::string::npos);
    // Places the location message on the first line, together with the weather message that opens
    // it.
    EXPECT_LT(location, firstLine);
    EXPECT_EQ(problems.back(), '\n');
    EXPECT_GE(std::count(problems.begin(), problems.end(), '\n'), 2);
}

TEST(RecordCompletionTest, CadastralWarningOncePerChangeKey) {
    pole::CadastralReview outside;
    outside.applies = true;
    outside.check.status = pole::CadastralStatus::Outside;
    outside.changeKey = "k1";
    // The variants are copied from outside and keep its key k1, so each differs from it in one
    // property.
    pole::CadastralReview within = outside;
    within.check.status = pole::CadastralStatus::Within;
    pole::CadastralReview unavailable = outside;
    unavailable.check.status = pole::CadastralStatus::Unavailable;
    pole::CadastralReview notApplied = outside;
    notApplied.applies = false;

    const std::map<std::int64_t, std::string> dismissed{{7, "k1"}, {8, "k0"}};
    struct Case {
        // Held by reference, so the reviews above must outlive the table.
        const pole::CadastralReview& review;
        std::int64_t id;
        bool due;
    };
    const Case cases[] = {
        {outside, 7, false},     // dismissed with this key
        {outside, 8, true},      // dismissed with another key
        {outside, 9, true},      // never dismissed
        {unavailable, 9, true},  // only "within tolerance" passes silently
        {within, 9, false},
        {notApplied, 9, false},
    };
    // Id 9 has no entry in dismissed, so its two quiet cases are quiet because of the review
    // itself, not because of a dismissal.
    for (const Case& c : cases) EXPECT_EQ(pole::cadastralWarningDue(c.review, dismissed, c.id), c.due) << c.id;
}

}  // namespace
