/*
 * Drives the calculator session as its buttons do and checks the step, status and input along the
 * way. An area starts on Summary, goes through the choice of a kind to the editor, gets its
 * dimensions from the keypad or the table values, and returns to Summary when accepted, where the
 * effective circumference then reflects it. Moves that do not fit the screen or the value return
 * false, and a refused acceptance also sets a status text. No session is shared between tests;
 * they are built on one small reference table.
 */
#include "Calculator/CalculatorSession.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace pole::decay;
using norv::test::refusalOf;

// Cells for 40-inch poles: Table 1 at 25.0, one exterior pocket cell 3 x 1
// and 3 x 2, heart rot shells 2 and 4.5, one enclosed pocket 3 / 1.
Reference sessionReference() {
    // Each row names a table, the range of originals it serves, two keys in inches and a value.
    // The T2 row 3,2 takes 4 inches off, so 40 becomes 36. The dash marks a cell without a value,
    // which acceptance must refuse like a missing row.
    return loadDecayReference(
        "table,low,high,a,b,value\nT1D,14,120,0,0,25\nT1E,14,120,0,0,25\n"
        "T2,40,40,3,1,2.5\nT2,40,40,3,2,4\nT2,40,40,4,1,-\n"
        "T3,40,40,2,0,3.2\nT3,40,40,4.5,0,9.8\nT4,40,40,3,1,11\n");
}

Session at40() { return Session(40, sessionReference()); }

// Through "Add Area" and a kind to the area editor.
Session editing(std::int32_t kind) {
    auto session = at40();
    // EXPECT is used because ASSERT returns without a value, which a function returning a session
    // cannot do.
    EXPECT_TRUE(session.addArea());
    EXPECT_TRUE(session.chooseKind(kind));
    return session;
}

// Gives the pending area of the editor its dimensions through the table
// values, as the buttons do.
void enterDimensions(Session& session, const Area& area) {
    // A zero is skipped, so heart rot is not asked for a second dimension, which it would refuse.
    // Shell rot opens the keypad instead of the table values, so this helper cannot give it a
    // depth.
    for (std::int32_t index = 0; index < 2; ++index) {
        const std::int32_t value = index == 0 ? area.first : area.second;
        if (value == 0) continue;
        ASSERT_TRUE(session.selectDimension(index));
        ASSERT_TRUE(session.chooseValue(value));
    }
    // Nothing here sets coverage or side, so the area passed in must carry the 4 and N that a new
    // area starts with.
    ASSERT_EQ(session.pending(), area);
}

TEST(CalculatorSession, OriginalMustBeAWholePoleSize) {
    for (const int original : {13, 121, 0})
        EXPECT_EQ(refusalOf<std::invalid_argument>([original] { Session(original, sessionReference()); }),
                  "Original circumference must be 14 to 120 whole inches.")
            << original;
    const auto session = at40();
    EXPECT_EQ(session.input().original, 40);
    EXPECT_EQ(session.step(), Session::Summary);
    // With no area the original itself is shown, though the session does not count as complete.
    EXPECT_EQ(session.effectiveShown(), 40);
    EXPECT_FALSE(session.complete());
}

TEST(CalculatorSession, KeypadKeepsAtMostFiveCharacters) {
    struct Case {
        const char* keys;
        const char* entry;
        const char* refused;  // positions of refused keys as 'x'
    };
    // A refused key leaves the entry unchanged. A point may not be the fifth character, where no
    // decimal could follow it, and a leading point gets a zero before it.
    const Case cases[] = {
        {"123456", "12345", ".....x"},
        {"1.5.", "1.5", "...x"},
        {"1.55", "1.5", "...x"},
        {"1234.", "1234", "....x"},
        {"123.4", "123.4", "....."},
        {".5", "0.5", ".."},
        {"a-5", "5", "xx."},
    };
    for (const auto& c : cases) {
        auto session = editing(0);
        ASSERT_TRUE(session.selectDimension(0));
        ASSERT_EQ(session.step(), Session::Keypad);
        std::string refused;
        for (const char* key = c.keys; *key; ++key) refused += session.enterKey(*key) ? '.' : 'x';
        EXPECT_EQ(session.entry(), c.entry) << c.keys;
        EXPECT_EQ(refused, c.refused) << c.keys;
    }
}

TEST(CalculatorSession, KeypadAcceptRefusesWhatCannotBeADepth) {
    struct Case {
        const char* entry;
        const char* status;
    };
    // The radius at 40 inches is 40 / (2 pi) = 6.37, so a depth of 6.4 is past the centre while
    // 6.3 would not be.
    const Case cases[] = {
        {"", "Enter a positive value with at most one decimal."},
        {"0", "Enter a positive value with at most one decimal."},
        {"0.0", "Enter a positive value with at most one decimal."},
        {"6.4", "Shell loss reaches the pole center; use manual review."},
    };
    for (const auto& c : cases) {
        auto session = editing(0);
        ASSERT_TRUE(session.selectDimension(0));
        for (const char* key = c.entry; *key; ++key) session.enterKey(*key);
        EXPECT_FALSE(session.acceptEntry()) << c.entry;
        EXPECT_EQ(session.status(), c.status) << c.entry;
        EXPECT_EQ(session.step(), Session::Keypad) << c.entry;
        // After 0.0 or 6.4 a further decimal is refused, so clearEntry has to remove the message;
        // it is not called when the 1 is taken.
        EXPECT_TRUE(session.enterKey('1') || session.clearEntry());
        EXPECT_EQ(session.status(), "") << "the next key clears the message";
    }
}

TEST(CalculatorSession, ShellRotThroughTheKeypadIsAccepted) {
    auto session = editing(0);
    ASSERT_TRUE(session.selectDimension(0));
    for (const char key : std::string("1.5")) ASSERT_TRUE(session.enterKey(key));
    ASSERT_TRUE(session.acceptEntry());
    EXPECT_EQ(session.step(), Session::Editor);
    // The entry is stored in tenths: 1.5 becomes 15.
    EXPECT_EQ(session.pending().first, 15);
    // Going back to the keypad shows the value entered.
    ASSERT_TRUE(session.selectDimension(0));
    EXPECT_EQ(session.entry(), "1.5");
    // BACK leaves the keypad with the depth kept, so the area can still be accepted.
    ASSERT_TRUE(session.back());
    ASSERT_TRUE(session.acceptArea());
    EXPECT_EQ(session.step(), Session::Summary);
    ASSERT_EQ(session.input().areas.size(), 1u);
    EXPECT_EQ(session.input().areas[0], (Area{0, 15, 0, 4, 'N'}));
    EXPECT_TRUE(session.complete());
    // 40 - 3 pi = 30.6: 30 is above Table 1 (25.0), so no disposition.
    EXPECT_EQ(session.effectiveShown(), 30);
}

TEST(CalculatorSession, AcceptAreaRefusals) {
    struct Case {
        const char* name;
        Area pending;
        const char* status;
    };
    // The values screen also takes numbers the table lacks, so acceptArea has to check them: 30 by
    // 30 has no row and 40 by 10 has a dash. For heart rot, 6.4 is past the radius of 6.37.
    const Case cases[] = {
        {"no depth yet", {0, 0, 0, 4, 'N'}, "Enter positive dimensions, in tenths of an inch."},
        {"no table cell", {1, 30, 30, 4, 'N'}, "Select dimensions available for this circumference."},
        {"a dash in the table", {1, 40, 10, 4, 'N'}, "Select dimensions available for this circumference."},
        {"heart rot shell too thick", {3, 64, 0, 4, 'N'}, "Sound shell must be less than the pole radius."},
    };
    for (const auto& c : cases) {
        auto session = editing(c.pending.kind);
        enterDimensions(session, c.pending);
        EXPECT_FALSE(session.acceptArea()) << c.name;
        EXPECT_EQ(session.status(), c.status) << c.name;
        EXPECT_EQ(session.step(), Session::Editor) << c.name;
        EXPECT_TRUE(session.input().areas.empty()) << c.name;
    }
}

TEST(CalculatorSession, TableValuesFillThePendingArea) {
    auto session = editing(1);
    EXPECT_FALSE(session.selectDimension(2));
    ASSERT_TRUE(session.selectDimension(0));
    EXPECT_EQ(session.step(), Session::Values);
    ASSERT_TRUE(session.chooseValue(30));
    ASSERT_TRUE(session.selectDimension(1));
    ASSERT_TRUE(session.chooseValue(20));
    EXPECT_EQ(session.pending(), (Area{1, 30, 20, 4, 'N'}));
    EXPECT_FALSE(session.chooseValue(10)) << "only on the values screen";
    ASSERT_TRUE(session.acceptArea());
    EXPECT_EQ(session.effectiveShown(), 36);

    // A second exterior pocket is refused; shell rot is not.
    ASSERT_TRUE(session.addArea());
    EXPECT_FALSE(session.canChooseKind(1));
    EXPECT_FALSE(session.chooseKind(1));
    EXPECT_TRUE(session.canChooseKind(0));
    EXPECT_TRUE(session.canChooseKind(2));
    EXPECT_TRUE(session.canChooseKind(3));
}

TEST(CalculatorSession, BackWalksTheScreensAndKeepsAResumedArea) {
    auto session = editing(1);
    ASSERT_TRUE(session.selectDimension(0));
    ASSERT_TRUE(session.chooseValue(30));
    // BACK from the editor keeps the pending area, until another kind is chosen or the summary is
    // reached.
    ASSERT_TRUE(session.back());
    EXPECT_EQ(session.step(), Session::Types);
    ASSERT_TRUE(session.chooseKind(1));
    EXPECT_EQ(session.pending().first, 30) << "the same kind resumes the area";
    ASSERT_TRUE(session.back());
    ASSERT_TRUE(session.chooseKind(2));
    EXPECT_EQ(session.pending(), (Area{2, 0, 0, 4, 'N'})) << "another kind starts anew";

    ASSERT_TRUE(session.selectDimension(1));
    // BACK must drop the message, or it would show on a screen it does not belong to.
    session.setStatus("left over");
    ASSERT_TRUE(session.back());
    EXPECT_EQ(session.step(), Session::Editor);
    EXPECT_EQ(session.status(), "");
    ASSERT_TRUE(session.back());
    ASSERT_TRUE(session.back());
    EXPECT_EQ(session.step(), Session::Summary);
    EXPECT_EQ(session.pending(), Area{}) << "the area is forgotten";
    EXPECT_FALSE(session.back()) << "no BACK on the summary";
}

TEST(CalculatorSession, SidesFollowTheCoverage) {
    auto session = editing(0);
    EXPECT_TRUE(session.hasCoverage());
    EXPECT_FALSE(session.hasSide()) << "full coverage has no side";
    ASSERT_TRUE(session.setCoverage(2));
    ASSERT_TRUE(session.setSide('E'));
    // Full coverage hides the side without erasing it: E is there again once the coverage is 1.
    ASSERT_TRUE(session.setCoverage(4));
    EXPECT_FALSE(session.hasSide());
    ASSERT_TRUE(session.setCoverage(1));
    EXPECT_TRUE(session.hasSide());
    EXPECT_EQ(session.pending().side, 'E');
    EXPECT_FALSE(session.setCoverage(3));
    EXPECT_FALSE(session.setSide('X'));

    // Heart rot has one dimension and neither coverage nor side, so the setters refuse even values
    // that shell rot would take.
    auto heart = editing(3);
    EXPECT_FALSE(heart.hasCoverage());
    EXPECT_FALSE(heart.hasSide());
    EXPECT_FALSE(heart.setSide('S'));
    EXPECT_FALSE(heart.setCoverage(2));
    EXPECT_FALSE(heart.selectDimension(1));
}

TEST(CalculatorSession, DismissForgetsEverything) {
    auto session = editing(3);
    enterDimensions(session, {3, 20, 0, 4, 'N'});
    ASSERT_TRUE(session.acceptArea());
    // A second area is begun so that dismissal has both an accepted area and unfinished work to
    // clear.
    ASSERT_TRUE(session.addArea());
    session.dismiss();
    EXPECT_EQ(session.step(), Session::Closed);
    EXPECT_TRUE(session.input().areas.empty());
    EXPECT_EQ(session.pending(), Area{});
    EXPECT_FALSE(session.complete());
    EXPECT_FALSE(session.addArea());
}

TEST(CalculatorSession, ThirtyTwoAreasAtMost) {
    auto session = at40();
    // Shell rot a tenth deep, full coverage, as the buttons and keypad enter it.
    for (int i = 0; i < maximumAreas; ++i) {
        ASSERT_TRUE(session.addArea()) << i;
        ASSERT_TRUE(session.chooseKind(0)) << i;
        ASSERT_TRUE(session.selectDimension(0)) << i;
        // The two keys read as 0.1, which is stored as 1.
        for (const char key : {'.', '1'}) ASSERT_TRUE(session.enterKey(key)) << i;
        ASSERT_TRUE(session.acceptEntry()) << i << ": " << session.status();
        ASSERT_TRUE(session.acceptArea()) << i << ": " << session.status();
    }
    ASSERT_EQ(session.input().areas.size(), static_cast<std::size_t>(maximumAreas));
    EXPECT_EQ(session.input().areas.back(), (Area{0, 1, 0, 4, 'N'}));
    // Shell rot may be repeated and the session is back on the summary, so the count is what stops
    // another area.
    EXPECT_FALSE(session.canAddArea());
    EXPECT_FALSE(session.addArea());
    EXPECT_FALSE(session.canChooseKind(0));
}

TEST(CalculatorSession, ButtonTexts) {
    struct Case {
        std::string actual;
        const char* expected;
    };
    // Values are tenths, shown without a trailing .0, and a zero leaves just the label. Index 1 is
    // the depth for kind 1 but the shell thickness for kind 2. Heart rot values carry a
    // disposition: 10 adds DANGER and 15 adds REJECT, while kind 1 shows 15 plainly as 1.5.
    const Case cases[] = {
        {dimensionText(0, 0, 0), "DEPTH"},
        {dimensionText(1, 0, 25), "WIDTH 2.5"},
        {dimensionText(1, 1, 10), "DEPTH 1"},
        {dimensionText(2, 0, 30), "DIAMETER 3"},
        {dimensionText(2, 1, 0), "SHELL THICK"},
        {dimensionText(3, 0, 45), "SHELL THICK 4.5"},
        {valueText(3, 10), "1 or less (DANGER)"},
        {valueText(3, 15), "1.5 (REJECT)"},
        {valueText(3, 20), "2"},
        {valueText(1, 15), "1.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
