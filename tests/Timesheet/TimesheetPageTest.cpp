/*
 * Drives the timesheet page in a 390 x 844 window and compares what it shows with what the sqlite3
 * command line tool reads from its database. A test renders a page into the fixture's panel, finds
 * controls by accessible name, answers the dialogs, then checks labels, focus or rows. The page
 * reports back through the context's callbacks, which fill the fixture's titles, generated and
 * homes. Redraws and dialogs may come late, so helpers wait for a visible sign before the next
 * step. Steps within a test build on the rows that earlier steps stored.
 */
#include "TimesheetScreenFixture.h"
#include "Timesheet/ui/TimesheetPage.h"

namespace {

using norv::test::screenshot;
using norv::test::TimesheetScreenTest;
using norv::test::waitUntil;
using pole::ui::TimesheetPage;

// Adds page-level helpers to the shared fixture. Those that use ASSERT return void and leave only
// themselves when they fail, so the calling test goes on.
class HandheldTimesheetTest : public TimesheetScreenTest {
protected:
    // The window, panel and database must exist before open() builds a page from them, so they are
    // made here, ahead of the test body.
    HandheldTimesheetTest() { openWindow({390, 844}); }

    // The caller holds the returned pointer for as long as the page is in use. A different
    // inspector, such as a blank one, can be passed to reach the refusal in GENERATE.
    std::shared_ptr<TimesheetPage> open(std::string inspector = "Ann Lee") {
        auto page = std::make_shared<TimesheetPage>(panel, context(std::move(inspector)));
        page->render();
        return page;
    }

    // The label under a day button of the normal view, which the button's
    // name repeats.
    QString dayText(int day) {
        // Day 0 is Sunday, the same numbering as the day column in the store, so dayText(1) reads
        // "Monday hours".
        const QString name = QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                         "Saturday"}[day] + " hours";
        QAbstractButton* button = nullptr;
        // Matches the bare name or the name followed by ": " and a value. The ADJUST view's
        // "Monday hours, Bo Day" has a comma there and is not taken for a day of the normal view.
        waitUntil([&] {
            for (QAbstractButton* shown : panel->findChildren<QAbstractButton*>())
                if (shown->isVisibleTo(window.get()) &&
                    (shown->accessibleName() == name || shown->accessibleName().startsWith(name + ": ")))
                    button = shown;
            return button != nullptr;
        });
        // Callers get a text that equals no hours value, so a missing button shows up as a failed
        // comparison and is not mistaken for an empty day.
        if (!button) return "<none>";
        const QString text = button->parentWidget()->findChildren<QLabel*>().value(0)->text();
        EXPECT_EQ(button->accessibleName(), text.isEmpty() ? name : name + ": " + text);
        return text;
    }

    // Compares the whole text of visible labels and does not wait, so callers wrap it in waitUntil
    // when a redraw is due.
    bool shows(const QString& text) {
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->isVisibleTo(window.get()) && label->text() == text) return true;
        return false;
    }

    // Leaves the Employees dialog in use: more answers to it may follow, and closeEmployees() must
    // be called before the page itself is used again.
    void addEmployee(const QString& name) {
        click("Employees");
        answer("Employees", "Add employee");
        pole::ui::ContentDialog* dialog = dialogTitled("Employee name");
        ASSERT_NE(dialog, nullptr);
        auto* box = dialog->findChild<QLineEdit*>();
        QTest::keyClicks(box, name);
        press(dialog, "Accept");
    }

    // The people of the week: the ADJUST view has a row of days for each
    // (the inspector's at least).
    std::size_t people() {
        // Counts visible buttons named "Sunday hours, " plus a person, one for each row of days.
        // The trailing comma and space keep out the normal view's Sunday button.
        const auto rows = [&] {
            std::size_t shown = 0;
            for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
                shown += button->isVisibleTo(window.get()) && button->accessibleName().startsWith("Sunday hours, ");
            return shown;
        };
        // The last title tells which view is showing, so a page must have been rendered first.
        // From the normal view this goes into ADJUST and comes back; a test already in ADJUST
        // stays there.
        const bool adjusting = titles.back() == "TIMESHEET - ADJUST";
        if (!adjusting) click("ADJUST");
        waitUntil([&] { return rows() > 0; });
        const std::size_t people = rows();
        if (!adjusting) {
            click("RETURN");
            // The title alone is not enough: the ADJUST button must be visible too before the
            // caller can click on the normal view again.
            waitUntil([&] { return titles.back() == "TIMESHEET" && find("ADJUST") != nullptr; });
        }
        return people;
    }

    // DONE, then the page is drawn again.
    void closeEmployees() {
        // Each drawing of the page sets the title, so a longer list of titles is the sign of a
        // redraw. The size is taken before DONE, as the redraw could otherwise happen before the
        // count.
        const auto renders = titles.size();
        answer("Employees", "DONE");
        ASSERT_TRUE(waitUntil([&] { return titles.size() > renders; }));
    }
};

TEST_F(HandheldTimesheetTest, EveryChangeIsStoredAtOnce) {
    auto page = open();
    ASSERT_NE(control<QDateEdit>("Week Ending"), nullptr);
    // The Saturday after Wednesday.
    EXPECT_EQ(control<QDateEdit>("Week Ending")->date().toString(Qt::ISODate), "2025-03-08");
    EXPECT_EQ(titles.back(), "TIMESHEET");
    // Opening the page is enough to store the week, with the inspector, job and customer taken
    // from the context.
    EXPECT_EQ(sql("SELECT ending,inspector,job,customer FROM timesheet_weeks"),
              "2025-03-08|Ann Lee|J-4471|Prairie Electric\n");
    expectLayout("timesheet");
    screenshot("handheld-timesheet");

    addEmployee("Bo Day");
    closeEmployees();
    EXPECT_EQ(sql("SELECT id,name FROM timesheet_employees"), "1|Bo Day\n");

    // A day on the normal view is every person's.
    click("Monday hours");
    keypad({"8", ".", "5"});
    // Hours are stored in quarters: 8.5 x 4 = 34. The default for day 1 is written and also copied
    // to both people, employee 0 being the inspector and 1 Bo Day.
    waitUntil([&] { return dayText(1) == "8.5"; });
    EXPECT_EQ(dayText(1), "8.5");
    EXPECT_TRUE(shows("Total Hours: 8.5"));
    EXPECT_EQ(sql("SELECT day,quarters FROM timesheet_defaults"), "1|34\n");
    EXPECT_EQ(sql("SELECT employee_id,day,quarters FROM timesheet_hours ORDER BY 1"), "0|1|34\n1|1|34\n");

    // The editor opens on the day's value.
    click("Monday hours: 8.5");
    pole::ui::ContentDialog* keys = dialogTitled("Hours");
    ASSERT_NE(keys, nullptr);
    bool showsValue = false;
    for (QLabel* label : keys->findChildren<QLabel*>()) showsValue = showsValue || label->text() == "8.5";
    EXPECT_TRUE(showsValue);
    press(keys, "Back");  // cancelled: nothing changes
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(sql("SELECT count(*) FROM timesheet_hours"), "2\n");

    // ADJUST changes one person.
    click("ADJUST");
    waitUntil([&] { return titles.back() == "TIMESHEET - ADJUST"; });
    // Bo Day has no Tuesday hours yet, so his button carries no value in its name.
    click("Tuesday hours, Bo Day");
    keypad({"4"});
    // Bo Day's total is 8.5 + 4 = 12.5. In the store only the row 1|2|16 is new, and employee 0
    // keeps his single Monday row.
    waitUntil([&] { return shows("Total Hours: 12.5"); });
    EXPECT_EQ(sql("SELECT employee_id,day,quarters FROM timesheet_hours ORDER BY 1,2"), "0|1|34\n1|1|34\n1|2|16\n");
    EXPECT_TRUE(shows("Total Hours: 8.5"));  // the inspector's
    expectLayout("timesheet adjust");
    screenshot("handheld-timesheet-adjust");
    click("RETURN");
    waitUntil([&] { return titles.back() == "TIMESHEET"; });
    // The normal view is back: its ADJUST, and no person's days.
    EXPECT_NE(control("ADJUST"), nullptr);
    // find() looks once, while control() would wait its full time for a button that is expected to
    // be absent.
    EXPECT_EQ(find("Tuesday hours, Bo Day"), nullptr);

    // Notes: only Accept stores; Clear notes empties the box.
    click("NOTES");
    pole::ui::ContentDialog* notes = dialogTitled("Notes");
    ASSERT_NE(notes, nullptr);
    auto* box = notes->findChild<QPlainTextEdit*>();
    ASSERT_EQ(box->accessibleName(), "Timesheet notes");
    QTest::keyClicks(box, "Rain on Tuesday");
    expectDialogInside("Notes");
    screenshot("handheld-notes");
    press(notes, "Dismiss");
    ASSERT_TRUE(dialogClosed());
    // The output is one row with nothing in it: the week is there and the dismissed text did not
    // reach it.
    EXPECT_EQ(sql("SELECT notes FROM timesheet_weeks"), "\n");
    click("NOTES");
    // Each click on NOTES is followed by a fresh lookup of the dialog and its box, as the pointers
    // from the dismissed dialog must not be used again.
    notes = dialogTitled("Notes");
    box = notes->findChild<QPlainTextEdit*>();
    // Types 300 characters to pass the limit; the box keeps 255, and the label and the store must
    // show the same 255.
    QTest::keyClicks(box, QString(300, 'n'));
    EXPECT_EQ(box->toPlainText().size(), 255);
    press(notes, "Accept");
    ASSERT_TRUE(waitUntil([&] { return shows(QString(255, 'n')); }));
    EXPECT_EQ(sql("SELECT length(notes) FROM timesheet_weeks"), "255\n");
    click("NOTES");
    notes = dialogTitled("Notes");
    // Clearing only changes the box. The stored notes are emptied by the Accept that follows.
    press(notes, "Clear notes");
    EXPECT_TRUE(notes->findChild<QPlainTextEdit*>()->toPlainText().isEmpty());
    press(notes, "Accept");
    ASSERT_TRUE(waitUntil([&] { return sql("SELECT notes FROM timesheet_weeks") == "\n"; }));
    EXPECT_EQ(sql("SELECT notes FROM timesheet_weeks"), "\n");
    waitUntil([&] { return !shows(QString(255, 'n')); });
    EXPECT_FALSE(shows(QString(255, 'n')));

    // Removing the employee removes his hours.
    click("Employees");
    answer("Employees", "Remove employees");
    answer("Employees", "Delete Bo Day");
    expectDialogInside("Are you sure?");
    answer("Are you sure?", "Confirm");
    closeEmployees();
    // Only the inspector's row of days is left, and in the store his Monday row, which is the one
    // row that the cancelled reset below must keep.
    EXPECT_EQ(people(), 1u);
    EXPECT_EQ(sql("SELECT count(*) FROM timesheet_employees"), "0\n");
    EXPECT_EQ(sql("SELECT employee_id FROM timesheet_hours"), "0\n");

    // Reset empties every week and starts today's afresh.
    click("RESET");
    answer("Reset timesheet?", "Cancel");
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(sql("SELECT count(*) FROM timesheet_hours"), "1\n");
    click("RESET");
    answer("Reset timesheet?", "Reset");
    // An empty day text means the button is found again under its bare name, so the redraw after
    // the reset has happened.
    ASSERT_TRUE(waitUntil([&] { return dayText(1).isEmpty(); }));
    // Hours, defaults and employees are gone, and the list of weeks holds just 2025-03-08, the
    // week ending of today.
    EXPECT_EQ(sql("SELECT (SELECT count(*) FROM timesheet_hours),(SELECT count(*) FROM timesheet_defaults),"
                  "(SELECT count(*) FROM timesheet_employees),(SELECT group_concat(ending) FROM timesheet_weeks)"),
              "0|0|0|2025-03-08\n");
    EXPECT_EQ(people(), 1u);
}

// By keyboard: closing Employees, accepting hours, entering and leaving
// ADJUST and accepting notes leave the focus on the control that opened
// them (drawn anew), or on the first control of the view entered; a day
// button's name carries its hours; Tab leaves the notes box.
TEST_F(HandheldTimesheetTest, TheFocusComesBackToWhatOpenedADialogOrAView) {
    auto page = open();
    addEmployee("Bo Day");
    closeEmployees();
    EXPECT_EQ(focusedOnceIt("Employees"), "Employees");

    keyOn("Monday hours", Qt::Key_Space);
    pole::ui::ContentDialog* hours = dialogTitled("Hours");
    ASSERT_NE(hours, nullptr);
    // The digit goes to the dialog as a key press, not through its on-screen buttons, so this
    // covers typing hours on a keyboard.
    QTest::keyClick(hours, Qt::Key_8);
    press(hours, "Accept");
    ASSERT_TRUE(dialogClosed());
    // The button was focused under the name "Monday hours" and must be found focused under its new
    // one.
    EXPECT_EQ(focusedOnceIt("Monday hours: 8"), "Monday hours: 8");

    keyOn("ADJUST", Qt::Key_Return);
    EXPECT_EQ(focusedOnceIt("Sunday hours, Ann Lee"), "Sunday hours, Ann Lee");
    // Monday's 8 was entered on the normal view, so it also belongs to Bo Day.
    EXPECT_NE(find("Monday hours, Bo Day: 8"), nullptr);
    keyOn("Tuesday hours, Bo Day", Qt::Key_Return);
    keypad({"4", ".", "5"});
    EXPECT_EQ(focusedOnceIt("Tuesday hours, Bo Day: 4.5"), "Tuesday hours, Bo Day: 4.5");
    keyOn("RETURN", Qt::Key_Return);
    EXPECT_EQ(focusedOnceIt("ADJUST"), "ADJUST");

    keyOn("NOTES", Qt::Key_Return);
    pole::ui::ContentDialog* notes = dialogTitled("Notes");
    ASSERT_NE(notes, nullptr);
    auto* box = notes->findChild<QPlainTextEdit*>();
    // The focus may arrive after the dialog is shown; typing has to wait for it.
    ASSERT_TRUE(waitUntil([box] { return box->hasFocus(); }));
    QTest::keyClicks(box, "Rain");
    // Tab must move on to Accept and add no character to the notes, which is why the text is
    // compared after each move.
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(box->toPlainText(), "Rain");
    EXPECT_EQ(focusedOnceIt("Accept"), "Accept");
    // Qt reports Shift+Tab as Key_Backtab with the shift modifier.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->toPlainText(), "Rain");
    QTest::keyClick(box, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shows("Rain"); }));
    EXPECT_EQ(sql("SELECT notes FROM timesheet_weeks"), "Rain\n");
    EXPECT_EQ(focusedOnceIt("NOTES"), "NOTES");

    // A week ending stepped with the keyboard keeps the focus in the picker.
    auto* picker = control<QDateEdit>("Week Ending");
    ASSERT_NE(picker, nullptr);
    picker->setFocus(Qt::TabFocusReason);
    // With the day section current, Up moves the date one day, from 2025-03-08 to 2025-03-09. That
    // is another week ending, so a second week is stored and the page has to keep the picker
    // focused.
    picker->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(picker, Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return sql("SELECT count(*) FROM timesheet_weeks") == "2\n"; }));
    EXPECT_EQ(focusedOnceIt("Week Ending"), "Week Ending");
}

// Enter on the reset question keeps everything: its safe choice, Cancel,
// is the default and has the focus.
TEST_F(HandheldTimesheetTest, EnterDoesNotResetTheTimesheet) {
    auto page = open();
    click("Monday hours");
    keypad({"8"});
    // This one default is the mark to watch: it must outlive Enter on the question and vanish only
    // when Reset is pressed.
    ASSERT_TRUE(waitUntil([&] { return sql("SELECT count(*) FROM timesheet_defaults") == "1\n"; }));
    keyOn("RESET", Qt::Key_Return);
    pole::ui::ContentDialog* question = dialogTitled("Reset timesheet?");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->closeButton()->isDefault());
    // Enter is sent to whatever has the focus, so the test first waits until that is a widget
    // inside the question.
    ASSERT_TRUE(waitUntil([question] { return question->isAncestorOf(QApplication::focusWidget()); }));
    EXPECT_EQ(QApplication::focusWidget()->accessibleName().toStdString(), "Cancel");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(dialogClosed());
    EXPECT_EQ(sql("SELECT count(*) FROM timesheet_defaults"), "1\n");
    // Reset by choice: the focus is on RESET again.
    keyOn("RESET", Qt::Key_Return);
    answer("Reset timesheet?", "Reset");
    ASSERT_TRUE(waitUntil([&] { return sql("SELECT count(*) FROM timesheet_defaults") == "0\n"; }));
    EXPECT_EQ(focusedOnceIt("RESET"), "RESET");
}

// The seven day buttons take a finger on the narrowest page the handheld
// window gives them (342 of 390 pixels), and keep their gaps where there is
// room for them.
TEST_F(HandheldTimesheetTest, DayButtonsAreTouchSizedOnTheHandheldPage) {
    auto page = open();
    const QStringList days{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // Seven buttons of 48 with six gaps of 4 need 360 pixels. At 342 the buttons still fit (336)
    // but full gaps do not, so gaps are checked only at 400.
    for (const int panelWidth : {342, 400}) {
        SCOPED_TRACE(panelWidth);
        // The panel follows the window's width, so the window is changed by the difference between
        // the wanted and the present panel width.
        window->resize(window->width() + panelWidth - panel->width(), window->height());
        ASSERT_TRUE(waitUntil([&] { return panel->width() == panelWidth; }));
        // Laying out one level can post layout requests for another, so the queue is worked
        // through several times before anything is measured.
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        // QRect::right() is the last pixel inside the box, so right + 1 is the first free one and
        // right + 5 leaves a gap of 4. Starting at -1 lets Sunday begin at 0.
        int right = -1;
        for (const QString& day : days) {
            QAbstractButton* button = control(day + " hours");
            ASSERT_NE(button, nullptr);
            EXPECT_GE(button->width(), 48) << day.toStdString();
            EXPECT_GE(button->height(), 48) << day.toStdString();
            const QRect box(button->mapTo(panel, QPoint()), button->size());
            EXPECT_GE(box.left(), right + 1) << day.toStdString() << " overlaps the day before";
            if (panelWidth >= 7 * 48 + 6 * 4 && right >= 0) {
                EXPECT_GE(box.left(), right + 5) << day.toStdString() << " keeps its gap";
            }
            right = box.right();
            EXPECT_LE(right, panel->width()) << day.toStdString() << " is clipped";
        }
    }
}

TEST_F(HandheldTimesheetTest, EmployeeNamesAreCheckedBeforeTheyAreStored) {
    auto page = open();
    click("Employees");
    answer("Employees", "Add employee");
    pole::ui::ContentDialog* dialog = dialogTitled("Employee name");
    ASSERT_NE(dialog, nullptr);
    auto* box = dialog->findChild<QLineEdit*>();
    EXPECT_EQ(box->accessibleName(), "Employee name");
    // Spaces alone, a digit, a hyphen, an apostrophe and a letter outside ASCII (an E with acute
    // accent, in UTF-8) each keep Accept disabled.
    for (const char* refused : {"   ", "Bo2", "Jo-Ann", "O'Neil", "\xC3\x89mile"}) {
        box->setText(QString::fromUtf8(refused));
        EXPECT_FALSE(dialog->primaryButton()->isEnabled()) << refused;
    }
    box->setText(QString(40, 'a'));
    EXPECT_EQ(box->text().size(), 26);
    EXPECT_TRUE(dialog->primaryButton()->isEnabled());
    expectDialogInside("Employee name");
    screenshot("handheld-employee-name");

    // The inspector's own name, in other case and with spaces.
    box->setText("  ann LEE ");
    press(dialog, "Accept");
    answer("Employee already included", "Dismiss");
    answer("Employees", "Add employee");
    dialog = dialogTitled("Employee name");
    dialog->findChild<QLineEdit*>()->setText("Bo Day");
    press(dialog, "Accept");
    answer("Employees", "Add employee");
    dialog = dialogTitled("Employee name");
    dialog->findChild<QLineEdit*>()->setText("BO DAY");
    press(dialog, "Accept");
    // A clash with an employee already stored has a different title from a clash with the
    // inspector. The store keeps the first spelling, "Bo Day".
    pole::ui::ContentDialog* refusal = dialogTitled("Employee not added");
    ASSERT_NE(refusal, nullptr);
    press(refusal, "Dismiss");
    expectDialogInside("Employees");
    screenshot("handheld-employees");
    closeEmployees();
    EXPECT_EQ(sql("SELECT name FROM timesheet_employees"), "Bo Day\n");
    EXPECT_EQ(people(), 2u);
}

TEST_F(HandheldTimesheetTest, GenerateAndTheWeekEndingAreHeldToTheWindow) {
    {
        // An inspector made only of spaces counts as none: GENERATE shows a message and hands over
        // no sheet. The inner scope lets go of this page before the next one is opened.
        auto page = open("  ");
        click("GENERATE");
        answer("Timesheet", "Dismiss");
        EXPECT_TRUE(generated.empty());
    }
    // Both pages draw into the same panel, and the helpers search it by name, so it is cleared
    // before the second page is rendered.
    pole::ui::clearPanel(panel);
    auto page = open();
    // Picking a Tuesday within the window makes it the week ending.
    auto* picker = control<QDateEdit>("Week Ending");
    ASSERT_NE(picker, nullptr);
    // The picker covers 14 days either side of 2025-03-05.
    EXPECT_EQ(picker->minimumDate(), QDate(2025, 2, 19));
    EXPECT_EQ(picker->maximumDate(), QDate(2025, 3, 19));
    picker->setDate(QDate(2025, 3, 11));
    // The chosen day is kept as it is, not moved to a Saturday, and the week of 2025-03-08 stays
    // in the store beside it.
    waitUntil([&] { return sql("SELECT ending FROM timesheet_weeks ORDER BY 1") == "2025-03-08\n2025-03-11\n"; });
    EXPECT_EQ(sql("SELECT ending FROM timesheet_weeks ORDER BY 1"), "2025-03-08\n2025-03-11\n");

    click("GENERATE");
    // Checked without waiting: the sheet is handed over during the click itself. Its one row is
    // the inspector's.
    ASSERT_EQ(generated.size(), 1u);
    EXPECT_EQ(generated[0].weekEnding, "2025-03-11");
    EXPECT_EQ(generated[0].rows.size(), 1u);

    // Left open until the week is 15 days old.
    today += 29;
    click("GENERATE");
    pole::ui::ContentDialog* message = dialogTitled("Timesheet");
    ASSERT_NE(message, nullptr);
    bool text = false;
    for (QLabel* label : message->findChildren<QLabel*>())
        text = text || label->text() == "Choose a date within 14 days of today.";
    EXPECT_TRUE(text);
    press(message, "Dismiss");
    EXPECT_EQ(generated.size(), 1u);
    EXPECT_EQ(homes, 0);
    // On the normal view RETURN leaves the page, which the fixture counts in homes; in ADJUST it
    // only goes back to the normal view.
    click("RETURN");
    EXPECT_EQ(homes, 1);
}

TEST_F(HandheldTimesheetTest, APersonTheStoreHasLostIsReportedAndNothingChanges) {
    auto page = open();
    addEmployee("Bo Day");
    closeEmployees();
    click("ADJUST");
    // Deletes the employee from outside the page while ADJUST still shows his row, so the page
    // learns of it only when it tries to store his hours.
    sql("DELETE FROM timesheet_employees;");
    click("Monday hours, Bo Day");
    keypad({"8"});
    pole::ui::ContentDialog* message = dialogTitled("Timesheet");
    ASSERT_NE(message, nullptr);
    bool said = false;
    for (QLabel* label : message->findChildren<QLabel*>()) said = said || label->text() == "Employee no longer exists.";
    EXPECT_TRUE(said);
    press(message, "Dismiss");
    EXPECT_EQ(sql("SELECT count(*) FROM timesheet_hours"), "0\n");
    // Still the ADJUST view.
    EXPECT_EQ(titles.back(), "TIMESHEET - ADJUST");
    // The view is left as it was: his button has its bare name, the normal view's ADJUST button is
    // absent, and both rows of days are still counted.
    EXPECT_NE(find("Monday hours, Bo Day"), nullptr);
    EXPECT_EQ(find("ADJUST"), nullptr);
    EXPECT_EQ(people(), 2u);
}

}  // namespace
