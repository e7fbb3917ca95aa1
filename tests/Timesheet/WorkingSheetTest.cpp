/*
 * Checks the functions that edit a timesheet in place or judge it: the name rule, copying and
 * clearing hours, removing a row, and the checks made before generating. Each test builds its
 * sheets with working(), which fixes the layout the expectations rely on: the inspector in row 0,
 * employees from row 1. Tables of cases then run one function over many inputs, and names()
 * reduces a sheet to its name column so that whole sheets compare in one expectation. The tests
 * share no state, so their order does not matter.
 */
#include "Configuration/Text.h"
#include "Timesheet/WorkingSheet.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace pole::timesheet;

// A working sheet with the inspector and the given employee names in rows
// 1, 2, ...; the other rows blank.
Sheet working(std::vector<std::string> names, std::string inspector = "Ann Lee") {
    Sheet sheet;
    sheet.weekEnding = "2025-03-08";
    sheet.inspector = inspector;
    // Resizing comes before any row is touched, because the writes below index without a bounds
    // check. Name i lands in row i + 1, so the list must be shorter than workingRowCount; the
    // longest one used here has 12 names and needs 13 rows.
    sheet.rows.resize(workingRowCount);
    sheet.rows[0].name = inspector;
    for (std::size_t i = 0; i < names.size(); ++i) sheet.rows[i + 1].name = names[i];
    return sheet;
}

// Blank rows stay in the result as empty strings, so comparing two of these lists also compares
// the number of rows and the place of every gap.
std::vector<std::string> names(const Sheet& sheet) {
    std::vector<std::string> out;
    for (const auto& row : sheet.rows) out.push_back(row.name);
    return out;
}

TEST(WorkingSheet, NamesMustFollowTheRuleAndBeUnique) {
    // The trailing space in the second name is deliberate: "john smith" counts as its duplicate
    // only if both sides are compared without outer spaces and without regard to case.
    const Sheet sheet = working({"Bo Day", "John Smith "});
    struct Case {
        std::size_t row;
        std::string text;
        bool accepted;
    };
    // The 26 and 27 letter names pin the length limit from both sides. Empty text is accepted
    // because it clears a row, while text of spaces alone is refused. The two escaped bytes are
    // one accented letter in UTF-8, so letters outside ASCII are refused as well.
    const std::vector<Case> cases = {
        {4, "", true},
        {4, "Cy Moe", true},
        {4, std::string(26, 'a'), true},
        {4, std::string(27, 'a'), false},
        {4, "   ", false},
        {4, "Cy2", false},
        {4, "\xC3\x89mile", false},
        {4, "john smith", false},     // another row holds it with a trailing space
        {4, " BO DAY ", false},
        {4, "ann lee", false},        // the inspector, in any case
        {4, "ANN LEE  ", false},
        {1, "Bo Day", true},          // its own name is no duplicate
        {1, "bo day ", true},
    };
    for (const auto& c : cases) EXPECT_EQ(acceptsName(sheet, c.row, c.text), c.accepted) << c.row << " '" << c.text << "'";
}

TEST(WorkingSheet, AnEmptiedNameDropsTheRowsHours) {
    Sheet sheet = working({"Bo Day"});
    sheet.rows[1].quarters = {32, 32};
    // A name that only gains a space is still a name: it is stored exactly as given, untrimmed,
    // and the hours stay.
    setName(sheet, 1, "Bo Day ");
    EXPECT_EQ(sheet.rows[1].name, "Bo Day ");
    EXPECT_EQ(sheet.rows[1].quarters[0], 32);
    setName(sheet, 1, "");
    // The comparison is with a whole default row, so anything else left in the row would fail it
    // too, not only the hours.
    EXPECT_EQ(sheet.rows[1], Row{});
}

TEST(WorkingSheet, CopyHoursIsOfferedOnlyIntoEmptyNamedRows) {
    struct Case {
        const char* what;
        Sheet sheet;
        bool offered;
    };
    Sheet noInspectorHours = working({"Bo Day"});
    Sheet nobodyNamed = working({});
    nobodyNamed.rows[0].quarters[1] = 32;
    Sheet ready = working({"Bo Day", "Cy Moe"});
    ready.rows[0].quarters[1] = 32;
    Sheet oneHasHours = ready;
    // Zero is an entered hour, unlike an empty optional, so this one value is enough to withdraw
    // the offer and protect the row from being overwritten.
    oneHasHours.rows[2].quarters[6] = 0;
    Sheet blankRowsIgnored = ready;
    blankRowsIgnored.rows[5].name = "  ";
    const std::vector<Case> cases = {{"row 0 without hours", noInspectorHours, false},
                                     {"no employee named", nobodyNamed, false},
                                     {"named rows empty", ready, true},
                                     {"a named row has an hour", oneHasHours, false},
                                     {"blank rows ignored", blankRowsIgnored, true}};
    for (const auto& c : cases) EXPECT_EQ(canCopyHours(c.sheet), c.offered) << c.what;

    Sheet copied = ready;
    // The week mixes empty days, ordinary values and a zero, so the copy has to carry the gaps and
    // the zero over unchanged, not just the filled days.
    copied.rows[0].quarters = {std::nullopt, 32, 33, std::nullopt, 34, 35, 0};
    copyHours(copied);
    EXPECT_EQ(copied.rows[1].quarters, copied.rows[0].quarters);
    EXPECT_EQ(copied.rows[2].quarters, copied.rows[0].quarters);
    // Row 3 has no name and must receive nothing. Once rows 1 and 2 hold hours, the offer is
    // withdrawn, so a second copy is not offered over them.
    EXPECT_EQ(copied.rows[3].quarters, WeekQuarters{});
    EXPECT_FALSE(canCopyHours(copied));
}

TEST(WorkingSheet, ClearingKeepsWhatItShould) {
    Sheet sheet = working({"Bo Day", "Cy Moe"});
    sheet.notes = "rain";
    sheet.defaults[2] = 32;
    // Unnamed rows get hours too, so the loop after clearHours proves that clearing does not skip
    // rows without a name.
    for (auto& row : sheet.rows) row.quarters[3] = 16;

    Sheet hours = sheet;
    clearHours(hours);
    EXPECT_EQ(names(hours), names(sheet));
    EXPECT_EQ(hours.defaults, WeekQuarters{});
    for (const auto& row : hours.rows) EXPECT_EQ(row.quarters, WeekQuarters{});

    Sheet all = hours;
    clearEmployees(all);
    // The expected names come from a sheet with no employees, so the inspector must survive in row
    // 0 and every other name must go.
    EXPECT_EQ(names(all), names(working({})));
    EXPECT_EQ(all.weekEnding, sheet.weekEnding);
    EXPECT_EQ(all.notes, "rain");
}

TEST(WorkingSheet, RemovingARowLeavesNoGap) {
    struct Case {
        std::vector<std::string> before;
        std::size_t removed;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {{"A", "B", "C", "D", "E"}, 3, {"A", "B", "D", "E"}},
        {{"A", "B"}, 1, {"B"}},
        {{"A", "B"}, 2, {"A"}},
        {{"A", "", "C"}, 1, {"C"}},  // a gap left by older data closes too
        {{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"}, 12, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"}},
    };
    for (const auto& c : cases) {
        Sheet sheet = working(c.before);
        // Each row is marked with its position in the list before removal. For "A", "", "C" with
        // row 1 removed, "C" must arrive in row 1 still carrying its mark 2.
        for (std::size_t i = 0; i < c.before.size(); ++i) sheet.rows[i + 1].quarters[0] = static_cast<int>(i);
        removeRow(sheet, c.removed);
        EXPECT_EQ(names(sheet), names(working(c.after))) << c.removed;
        // This must stop the test on failure, since the loops below index rows up to
        // workingRowCount.
        ASSERT_EQ(sheet.rows.size(), workingRowCount);
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            // Hours move with their names.
            const auto original = std::find(c.before.begin(), c.before.end(), c.after[i]) - c.before.begin();
            EXPECT_EQ(sheet.rows[i + 1].quarters[0], static_cast<int>(original)) << c.after[i];
        }
        // Rows behind the last kept name must be entirely default. In the case with a gap, the
        // blank row carried the mark 1, and that has to vanish with it.
        for (std::size_t i = c.after.size() + 1; i < workingRowCount; ++i) EXPECT_EQ(sheet.rows[i], Row{});
    }
    // Row 0 belongs to the inspector, and the other two indexes lie at and beyond the end. All
    // three are refused with the same message, and the names stay as they were.
    for (const std::size_t refused : {std::size_t{0}, workingRowCount, workingRowCount + 5}) {
        Sheet sheet = working({"A"});
        try {
            removeRow(sheet, refused);
            ADD_FAILURE() << refused;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "The inspector cannot be removed.");
        }
        EXPECT_EQ(names(sheet), names(working({"A"})));
    }
}

TEST(WorkingSheet, GenerateChecksRunInOrderAndHandOverTheNamedRows) {
    // The date is fixed so that the window does not move with the clock. Fourteen days either side
    // of 2025-03-05 are 2025-02-19 and 2025-03-19, both allowed; 2025-02-18 and 2025-03-20 are
    // fifteen days away and refused.
    const std::int32_t today = pole::parseWeekEndingDate("2025-03-05");
    const std::string invalid =
        "Correct the highlighted name or hours. Hours must be 0-24 in .25, .5 or .75 increments.";
    struct Case {
        const char* what;
        std::string inspector;
        std::string weekEnding;
        bool invalidCells;
        std::optional<std::string> refusal;
    };
    // The first row breaks every check at once and the second breaks two, so the message returned
    // shows which check runs first: cells, then inspector, then date. An empty optional means that
    // generating may go ahead.
    const std::vector<Case> cases = {
        {"all wrong: cells first", "", "2025-01-01", true, invalid},
        {"no inspector before an old week", "  ", "2025-01-01", false, "Set Inspector in Settings first."},
        {"old week", "Ann Lee", "2025-02-18", false, "Choose Week Ending within 14 days of today."},
        {"late week", "Ann Lee", "2025-03-20", false, "Choose Week Ending within 14 days of today."},
        {"edge of the window", "Ann Lee", "2025-03-19", false, std::nullopt},
        {"other edge", "Ann Lee", "2025-02-19", false, std::nullopt},
    };
    for (const auto& c : cases) {
        Sheet sheet = working({"Bo Day"}, c.inspector);
        sheet.weekEnding = c.weekEnding;
        EXPECT_EQ(generateRefusal(sheet, c.invalidCells, today), c.refusal) << c.what;
    }

    Sheet sheet = working({"Bo Day", "Cy Moe"});
    sheet.rows[4].name = "Di Fox";  // after a blank row
    const Sheet printed = sheetWithoutBlankRows(sheet);
    EXPECT_EQ(names(printed), (std::vector<std::string>{"Ann Lee", "Bo Day", "Cy Moe", "Di Fox"}));
    EXPECT_EQ(printed.weekEnding, sheet.weekEnding);
    // Row 0 gets no special treatment here: with a blank inspector and no employees, no rows
    // remain at all.
    EXPECT_EQ(names(sheetWithoutBlankRows(working({}, ""))), std::vector<std::string>{});
}

}  // namespace
