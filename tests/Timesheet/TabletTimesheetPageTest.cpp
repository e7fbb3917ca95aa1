/*
 * Drives the tablet timesheet page as a user would, finding controls by name, and compares what it
 * shows with the working timesheet tables in the database. An accepted change is stored at once, a
 * refused one stays on the screen only, and a failed save is told in the status line. Row 1 on the
 * page is position 0 in the table and belongs to the inspector, whose name comes from the context
 * and is stored empty. Hours are stored in quarters, so 8.25 appears as 33.
 */
#include "Timesheet/ui/TabletTimesheetPage.h"
#include "Timesheet/ui/TimesheetWidgets.h"
#include "TimesheetScreenFixture.h"

#include <QDateEdit>

#include <functional>
#include <vector>

namespace {

using norv::test::screenshot;
using norv::test::TimesheetScreenTest;
using norv::test::waitUntil;
using pole::ui::TabletTimesheetPage;

class TabletTimesheetTest : public TimesheetScreenTest {
protected:
    TabletTimesheetTest() { openWindow({1280, 800}); }

    // Renders into the shared panel; the caller keeps the returned page alive for as long as it
    // uses the controls.
    std::unique_ptr<TabletTimesheetPage> open(std::string inspector = "Ann Lee") {
        auto page = std::make_unique<TabletTimesheetPage>(panel, context(std::move(inspector)));
        page->render();
        return page;
    }

    QLineEdit* cell(const QString& name) { return control<QLineEdit>(name); }

    // Each keystroke is checked and stored on its own; `type` enters the
    // whole text as one change, as pasting does.
    void type(const QString& name, const QString& text) {
        QLineEdit* box = cell(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        box->setText(text);
    }

    QString total(int row) {
        // The TOTAL HOURS cell is the last cell of the row's grid line.
        QLineEdit* saturday = cell(QStringLiteral("SAT hours row %1").arg(row));
        // The hours cell sits in a wrapper widget, and it is the wrapper that the grid holds, so
        // the grid is two parents up.
        auto* grid = qobject_cast<QGridLayout*>(saturday->parentWidget()->parentWidget()->layout());
        int index = grid->indexOf(saturday->parentWidget());
        int r = 0, c = 0, rs = 0, cs = 0;
        grid->getItemPosition(index, &r, &c, &rs, &cs);
        // Only the grid row is taken from the lookup; column 8 is the total.
        return grid->itemAtPosition(r, 8)->widget()->findChild<QLabel*>()->text();
    }

    bool visible(const QString& name) { return find<QAbstractButton>(name) != nullptr; }

    // The week ending the page shows.
    QDate weekEnding() {
        auto* picker = control<QDateEdit>("Week Ending");
        // An invalid date makes the comparison fail instead of following a null pointer.
        return picker ? picker->date() : QDate();
    }
    // Whether the status line shows `text`.
    bool statusShows(const QString& text) {
        // isVisibleTo leaves out labels that are hidden within the window, so a stale text in a
        // hidden label doesn't count.
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->isVisibleTo(window.get()) && label->text() == text) return true;
        return false;
    }

    // Gives one line per row as position, name, Sunday, Monday and Tuesday. An absent day shows as
    // "-", which keeps it apart from a stored 0.
    std::string rows() const {
        return sql("SELECT position,name,coalesce(sun,'-'),coalesce(mon,'-'),coalesce(tue,'-') FROM working_timesheet_rows "
                   "ORDER BY position");
    }
};

TEST_F(TabletTimesheetTest, EveryAcceptedKeystrokeIsStored) {
    auto page = open();
    expectLayout("tablet timesheet");
    screenshot("tablet-timesheet");
    EXPECT_EQ(weekEnding(), QDate(2025, 3, 8));
    EXPECT_EQ(total(1), "0");
    EXPECT_EQ(total(2), "");  // blank rows have no total
    EXPECT_FALSE(cell("MON hours row 2")->isEnabled());
    EXPECT_FALSE(visible("Delete employee row 2"));

    // The cell is looked up once for the whole name, so the page must keep the same widget while
    // it enables the row's hours and shows its delete button.
    QTest::keyClicks(cell("Employee name row 2"), "Bo Day");
    EXPECT_EQ(rows(), "0||-|-|-\n1|Bo Day|-|-|-\n");
    EXPECT_TRUE(cell("MON hours row 2")->isEnabled());
    EXPECT_TRUE(visible("Delete employee row 2"));
    EXPECT_EQ(total(2), "0");

    type("MON hours row 1", "8.25");
    EXPECT_EQ(rows(), "0||-|33|-\n1|Bo Day|-|-|-\n");
    EXPECT_EQ(total(1), "8.25");
    EXPECT_TRUE(visible("COPY HOURS"));

    // A refused value stays in its cell only; GENERATE names the fault.
    type("TUE hours row 1", "8.3");
    EXPECT_EQ(rows(), "0||-|33|-\n1|Bo Day|-|-|-\n");
    EXPECT_EQ(total(1), "8.25");
    // One refused cell hides the button; emptying that cell below brings it back.
    EXPECT_FALSE(visible("COPY HOURS"));
    click("GENERATE");
    pole::ui::ContentDialog* refusal = dialogTitled("Timesheet");
    ASSERT_NE(refusal, nullptr);
    bool named = false;
    for (QLabel* label : refusal->findChildren<QLabel*>())
        named = named || label->text() ==
                             "Correct the highlighted name or hours. Hours must be 0-24 in .25, .5 or .75 increments.";
    EXPECT_TRUE(named);
    press(refusal, "Dismiss");
    EXPECT_TRUE(generated.empty());
    type("TUE hours row 1", "");
    EXPECT_TRUE(visible("COPY HOURS"));

    click("COPY HOURS");
    // Looks the cell up again on each try and allows for null, so the wait also holds if the page
    // rebuilds its rows.
    waitUntil([&] { return cell("MON hours row 2") && cell("MON hours row 2")->text() == "8.25"; });
    EXPECT_EQ(rows(), "0||-|33|-\n1|Bo Day|-|33|-\n");
    EXPECT_FALSE(visible("COPY HOURS"));

    // Duplicates, the inspector's name included, are marked and not stored.
    type("Employee name row 3", "bo day ");
    type("Employee name row 4", "ANN LEE");
    // Refused for its digit, so the table still has two rows.
    type("Employee name row 5", "Cy2");
    EXPECT_EQ(sql("SELECT count(*) FROM working_timesheet_rows"), "2\n");
    // The trailing blank is stored as typed, although the comparison for duplicates ignored it in
    // "bo day ". Rows 4 and 5 are emptied because a refused name would stop GENERATE.
    type("Employee name row 3", "Cy Moe ");
    type("Employee name row 4", "");
    type("Employee name row 5", "");
    EXPECT_EQ(rows(), "0||-|33|-\n1|Bo Day|-|33|-\n2|Cy Moe |-|-|-\n");

    QPlainTextEdit* notes = control<QPlainTextEdit>("NOTES");
    ASSERT_NE(notes, nullptr);
    QTest::keyClicks(notes, "Rain");
    EXPECT_EQ(sql("SELECT ending,notes FROM working_timesheet"), "2025-03-08|Rain\n");
    // Tab moves on to GENERATE and types nothing; Shift+Tab comes back.
    keyOn("NOTES", Qt::Key_Tab);
    EXPECT_EQ(focusedOnceIt("GENERATE"), "GENERATE");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(notes->hasFocus());
    // A QPlainTextEdit inserts a tab character by default, so the text is checked as well as the
    // focus.
    EXPECT_EQ(notes->toPlainText(), "Rain");
    EXPECT_EQ(sql("SELECT ending,notes FROM working_timesheet"), "2025-03-08|Rain\n");

    click("GENERATE");
    ASSERT_EQ(generated.size(), 1u);
    // The inspector, Bo Day and Cy Moe; blank rows are not passed on.
    ASSERT_EQ(generated[0].rows.size(), 3u);
    EXPECT_EQ(generated[0].rows[2].name, "Cy Moe ");
    EXPECT_EQ(generated[0].notes, "Rain");
    expectLayout("tablet timesheet, filled");
    screenshot("tablet-timesheet-filled");

    // Removing closes the gap.
    click("Delete employee row 2");
    answer("Remove employee and hours?", "Remove");
    ASSERT_TRUE(waitUntil([&] { return cell("Employee name row 2") && cell("Employee name row 2")->text() == "Cy Moe "; }));
    // Cy Moe moves from position 2 to 1, so positions stay without gaps.
    EXPECT_EQ(rows(), "0||-|33|-\n1|Cy Moe |-|-|-\n");

    click("CLEAR HOURS");
    ASSERT_TRUE(waitUntil([&] { return cell("MON hours row 1") && cell("MON hours row 1")->text().isEmpty(); }));
    EXPECT_EQ(rows(), "0||-|-|-\n1|Cy Moe |-|-|-\n");

    click("CLEAR ALL");
    answer("Clear all employees and hours?", "Cancel");
    EXPECT_EQ(rows(), "0||-|-|-\n1|Cy Moe |-|-|-\n");
    click("CLEAR ALL");
    answer("Clear all employees and hours?", "Clear All");
    ASSERT_TRUE(waitUntil([&] { return cell("Employee name row 2") && cell("Employee name row 2")->text().isEmpty(); }));
    // The inspector's row stays, without hours, and so do the week ending and the notes.
    EXPECT_EQ(rows(), "0||-|-|-\n");
    EXPECT_EQ(sql("SELECT ending,notes FROM working_timesheet"), "2025-03-08|Rain\n");

    click("RETURN");
    EXPECT_EQ(homes, 1);
}

TEST_F(TabletTimesheetTest, TheWeekEndingStaysWithinFourteenDays) {
    {
        // The inner scope ends the first page before the panel is cleared, so the second one can
        // know the name and the ending only from the database.
        auto page = open();
        type("Employee name row 2", "Bo Day");
    }
    pole::ui::clearPanel(panel);
    today += 20;  // the stored ending is now 17 days old
    auto page = open("");
    EXPECT_EQ(weekEnding(), QDate(2025, 3, 8));
    bool unset = false;
    for (QLabel* label : panel->findChildren<QLabel*>()) unset = unset || label->text() == "Set Inspector in Settings";
    EXPECT_TRUE(unset);
    EXPECT_TRUE(cell("SUN hours row 1")->isEnabled());

    auto* picker = control<QDateEdit>("Week Ending");
    ASSERT_NE(picker, nullptr);
    // Today is now 2025-03-25, so the 14 days would begin at 2025-03-11. The minimum reaches back
    // to the stored ending, because a QDateEdit can't show a date outside its range.
    EXPECT_EQ(picker->minimumDate(), QDate(2025, 3, 8));
    EXPECT_EQ(picker->maximumDate(), QDate(2025, 4, 8));
    // The picker's own range lets this date through, so the page itself has to refuse it and
    // restore the stored one.
    picker->setDate(QDate(2025, 3, 9));  // 16 days ago: put back
    pole::ui::ContentDialog* message = dialogTitled("Timesheet");
    ASSERT_NE(message, nullptr);
    press(message, "Dismiss");
    EXPECT_EQ(picker->date(), QDate(2025, 3, 8));
    EXPECT_EQ(sql("SELECT ending FROM working_timesheet"), "2025-03-08\n");

    // GENERATE: the inspector before the week.
    click("GENERATE");
    answer("Timesheet", "Dismiss");
    EXPECT_TRUE(generated.empty());

    picker->setDate(QDate(2025, 3, 11));  // 14 days ago: taken, names kept
    EXPECT_EQ(sql("SELECT ending FROM working_timesheet"), "2025-03-11\n");
    EXPECT_EQ(cell("Employee name row 2")->text(), "Bo Day");
}

TEST_F(TabletTimesheetTest, ARefusedSaveKeepsTheSheetAndSaysWhy) {
    auto page = open();
    type("Employee name row 2", "Bo Day");
    type("MON hours row 1", "8");
    ASSERT_TRUE(visible("COPY HOURS"));
    // The store refuses every row from now on.
    sql("CREATE TRIGGER refuse BEFORE INSERT ON working_timesheet_rows BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");

    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"copy hours", [&] { click("COPY HOURS"); }},
        {"clear hours", [&] { click("CLEAR HOURS"); }},
        {"remove", [&] {
             click("Delete employee row 2");
             answer("Remove employee and hours?", "Remove");
         }},
    };
    for (const auto& c : cases) {
        c.act();
        ASSERT_TRUE(waitUntil([&] { return statusShows("Not saved: disk is full"); })) << c.what;
        waitUntil([&] { return cell("MON hours row 1") && cell("MON hours row 1")->text() == "8"; });
        EXPECT_EQ(cell("MON hours row 1")->text(), "8") << c.what;
        EXPECT_EQ(cell("Employee name row 2")->text(), "Bo Day") << c.what;
        EXPECT_EQ(cell("MON hours row 2")->text(), "") << c.what;
        // The stored rows must be as before, so anything a save removes ahead of the refused
        // insert has to be rolled back.
        EXPECT_EQ(rows(), "0||-|32|-\n1|Bo Day|-|-|-\n") << c.what;
    }

    // A typed change stays in the sheet; the next good save clears the line.
    type("TUE hours row 1", "4");
    // 8 + 4 hours: unlike the three actions above, a typed value is not taken back when its save
    // fails.
    EXPECT_EQ(total(1), "12") << "the sheet holds the four hours";
    sql("DROP TRIGGER refuse;");
    type("WED hours row 1", "2");
    EXPECT_FALSE(statusShows("Not saved: disk is full"));
    // Tuesday's 16 quarters arrive with the save for Wednesday, so a save must write more than the
    // cell just changed. Wednesday itself is not among the columns read here.
    EXPECT_EQ(rows(), "0||-|32|16\n1|Bo Day|-|-|-\n");
}

}  // namespace
