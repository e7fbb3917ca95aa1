/*
 * Drives the custom-field designer of the editor window with simulated drags, clicks and keys, and
 * compares the layout text in the draft byte for byte with what the gesture should give. A field
 * travels from a palette entry onto a cell, through the "Custom field" dialog, into
 * extension-fields.tsv of the draft. The screen and the draft are the shared state: a test that
 * sets the file itself clicks EXT FIELDS again before it looks at cells or palette. Positions
 * count from 0 in the code and the file, but from 1 in the names that the cells announce.
 */
#include "ConfigEditor/ui/ExtensionDesigner.h"
#include "Configuration/CustomFields.h"
#include "EditorDriver.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QPlainTextEdit>

#include <functional>

namespace {

using pole::config::bytesOf;

using namespace norv::test::editor;
using norv::test::readFile;

const QString layoutFile = QStringLiteral("extension-fields.tsv");

class ExtensionDesignerTest : public EditorTest {
protected:
    // The base class is constructed first, so the window exists here and each test starts with the
    // designer open.
    ExtensionDesignerTest() { click(window(), QStringLiteral("EXT FIELDS")); }

    // The cell of the position, named after it and what it holds.
    QWidget* cell(int position) const {
        // cell(3) looks for "Position 4".
        const QString name = QStringLiteral("Position %1").arg(position + 1);
        // A name counts whole or followed by a comma, so "Position 1" finds "Position 1, empty"
        // but not "Position 10, empty". Hidden cells are passed over.
        for (auto* found : window()->findChildren<QFrame*>(QStringLiteral("fieldCell")))
            if (found->isVisible() && (found->accessibleName() == name || found->accessibleName().startsWith(name + ',')))
                return found;
        return nullptr;
    }
    static QString focusName() {
        // Qt reports no focus widget while no window of the application is active, hence the empty
        // name.
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->accessibleName() : QString();
    }
    // Presses `key` (Tab or Shift+Tab) until the control of that name has
    // the focus; false when the walk never reaches it.
    static bool tabTo(const QString& name, Qt::Key key = Qt::Key_Tab) {
        // The name is tested before each key press, so nothing is pressed when the control has the
        // focus already. The bound of 80 presses ends the walk when the tab order does not hold
        // the name.
        for (int i = 0; i < 80 && focusName() != name; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus) return false;
            QTest::keyClick(focus, key);
        }
        return focusName() == name;
    }
    // Needs a focused widget, as there is no check for null; callers bring the focus somewhere
    // with tabTo() or setFocus() first.
    static void key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    // Reads the state through the accessibility interface, so the choice has to be announced and
    // not just painted. A control that is no checkable button gives false, the same as an
    // unchecked one.
    static bool checked(QWidget* control) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(control);
        return read && read->role() == QAccessible::Button && read->state().checkable && read->state().checked;
    }
    pole::PaletteEntry* entry(const char* type) const {
        for (auto* found : window()->findChildren<pole::PaletteEntry*>())
            if (found->isVisible() && found->accessibleName() == QString::fromUtf8(type)) return found;
        return nullptr;
    }
    // An absent file gives an empty string, which differs from a layout without fields: that one
    // still has its header line "NORV-EXT-1".
    std::string layout() const {
        const auto found = editor->draft().files().find("extension-fields.tsv");
        return found == editor->draft().files().end() ? std::string()
                                                     : std::string(found->second.begin(), found->second.end());
    }
    // Drags the palette entry onto the position's cell.
    bool drag(const char* type, int position) {
        // The payload is taken from the entry itself and not written out here, so source and
        // target are tested together. A missing entry, a missing cell or an empty payload makes
        // the drag fail before anything is dropped.
        pole::PaletteEntry* source = entry(type);
        if (!source || !cell(position)) return false;
        const QString payload = draggedText(source);
        return !payload.isEmpty() && dropText(cell(position), payload);
    }
    QLabel* cellText(const QString& text) const { return named<QLabel>(window(), text); }
};

// Each of the seven control types dragged onto a cell of an empty designer,
// with the boxes of its type filled in; the saved layout is what the field
// program reads.
TEST_F(ExtensionDesignerTest, EveryControlTypeDraggedIntoTheGrid) {
    EXPECT_NE(shownText(window(), QStringLiteral("EXT FIELDS")), nullptr);
    EXPECT_NE(shownText(window(), QStringLiteral("CUSTOM FIELDS")), nullptr);
    // A layout without fields is the header line alone.
    ASSERT_EQ(layout(), "NORV-EXT-1\n");
    struct Case {
        const char* type;
        int position;
        // Name of the input box and the text typed into it; a box left out here stays empty in the
        // saved line.
        std::vector<std::pair<QString, QString>> boxes;
        QString options;  // typed into the options box, when the type has one
        bool required;
        QString shown;    // the cell's text: label and record column
    };
    // The drop order differs from the order of positions on purpose of the checks below: the file
    // keeps the drop order, the loader does not. The number in the column name counts per kind of
    // column, so Text, Radio and Dropdown share one count: Remark, Side and Crew become
    // ext_text_1, ext_text_2 and ext_text_3.
    const Case cases[] = {
        {"Text", 3, {{"Field label", "Remark"}, {"Maximum characters (optional)", "40"}}, "", false,
         "Remark\next_text_1"},
        {"Button", 0, {{"Field label", "Tagged"}}, "", true, "Tagged\next_bool_1"},
        {"Radio", 9, {{"Field label", "Side"}}, "Street\n\nField", false, "Side\next_text_2"},
        {"Dropdown", 1, {{"Field label", "Crew"}}, "North\nSouth\nWest", false, "Crew\next_text_3"},
        {"Integer", 4, {{"Field label", "Guys"}, {"Minimum (optional)", "0"}, {"Maximum (optional)", "12"}}, "", false,
         "Guys\next_int_1"},
        {"Checkbox", 5, {{"Field label", "Climbed"}}, "", false, "Climbed\next_bool_2"},
        {"Decimal", 8, {{"Field label", "Lean"}, {"Minimum (optional)", "-1.5"}, {"Maximum (optional)", "2.25"}}, "",
         false, "Lean\next_float_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(drag(c.type, c.position));
        ContentDialog* dialog = waitForDialog(QStringLiteral("Custom field"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(presenterBusy()) << "the presenter shows it";
        fill(dialog, c.boxes);
        if (!c.options.isEmpty()) {
            auto* options = dialog->findChild<QPlainTextEdit*>();
            ASSERT_NE(options, nullptr);
            // Line breaks are typed as Return keys. The empty line between "Street" and "Field"
            // must vanish, since the saved line holds just the two options.
            QTest::keyClicks(options, c.options.split(QLatin1Char('\n')).join(QLatin1Char('\r')));
        }
        if (c.required) QTest::mouseClick(named<QCheckBox>(dialog, QStringLiteral("Required")), Qt::LeftButton);
        click(dialog, QStringLiteral("Add"));
        waitForNoDialog();
        // The cell is filled after the dialog has gone, so its text is waited for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return cellText(c.shown) != nullptr; }, waitMs));
        // An occupied cell stops taking drops, which protects the field in it from being replaced.
        EXPECT_EQ(cell(c.position)->acceptDrops(), false);
    }
    // The columns are position, type, slot, required, label, minimum, maximum, maximum characters
    // and then the options. "3 3 0 0 Remark" is thus position 3, type 3 (Text), slot 0, not
    // required; the slot is one less than the number in the column name, so Crew with slot 2 is
    // ext_text_3. Empty columns keep their tabs.
    EXPECT_EQ(layout(), "NORV-EXT-1\n"
                        "3\t3\t0\t0\tRemark\t\t\t40\n"
                        "0\t0\t0\t1\tTagged\t\t\t\n"
                        "9\t1\t1\t0\tSide\t\t\t\tStreet\tField\n"
                        "1\t2\t2\t0\tCrew\t\t\t\tNorth\tSouth\tWest\n"
                        "4\t4\t0\t0\tGuys\t0\t12\t\n"
                        "5\t5\t1\t0\tClimbed\t\t\t\n"
                        "8\t6\t0\t0\tLean\t-1.5\t2.25\t\n");
    EXPECT_EQ(status(), QStringLiteral("Unsaved changes. Save to NORV or export NORV.cfg."));

    click(window(), QStringLiteral("SAVE TO NORV"));
    ASSERT_FALSE(editor->draft().isDirty());
    // Reads the stored set and not the draft, so it must come after the save. Tagged at position 0
    // comes first and Side at position 9 last, although Remark was dropped first and Lean last.
    const std::vector<pole::config::CustomField> read = pole::config::loadCustomFieldDefinitions();
    ASSERT_EQ(read.size(), 7u);
    EXPECT_EQ(read[0].label, "Tagged");
    EXPECT_TRUE(read[0].required);
    EXPECT_EQ(read[1].options, (std::vector<std::string>{"North", "South", "West"}));
    EXPECT_EQ(read.back().options, (std::vector<std::string>{"Street", "Field"}));
    // active.txt holds the name of the folder with the set in use; its layout file must equal the
    // draft byte for byte.
    EXPECT_EQ(readFile(configuration() / readFile(configuration() / "active.txt") / "extension-fields.tsv"), layout());
}

TEST_F(ExtensionDesignerTest, RefusalsKeepTheDialogOpen) {
    ASSERT_TRUE(drag("Integer", 2));
    ContentDialog* dialog = waitForDialog(QStringLiteral("Custom field"));
    ASSERT_NE(dialog, nullptr);
    struct Case {
        std::vector<std::pair<QString, QString>> boxes;
        QString refusal;
    };
    // One dialog takes all three inputs in turn. The third names no label box and builds on the
    // "Guys" typed before it, so the order matters; 2.5 is refused there because the field is an
    // Integer.
    const Case cases[] = {
        {{{"Field label", "   "}}, "Enter a field label."},
        {{{"Field label", "Guys"}, {"Minimum (optional)", "10"}, {"Maximum (optional)", "5"}},
         "Guys is outside its configured range."},
        {{{"Minimum (optional)", ""}, {"Maximum (optional)", "2.5"}}, "Enter a valid number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        fill(dialog, c.boxes);
        click(dialog, QStringLiteral("Add"));
        // The same pointer shows that the dialog stayed open, rather than closing and coming back
        // without the text typed so far.
        ASSERT_EQ(openDialog(), dialog);
        QLabel* line = named<QLabel>(dialog, c.refusal);
        ASSERT_NE(line, nullptr);
        // A wrapped label needs more height the narrower it is, so its height is compared with
        // what the text takes at the present width.
        EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "the whole message shows";
        // The dialog must still lie within the window with the message in it.
        EXPECT_TRUE(window()->geometry().contains(dialog->geometry()));
    }
    click(dialog, QStringLiteral("Cancel"));
    waitForNoDialog();
    EXPECT_FALSE(editor->draft().isDirty());
    EXPECT_EQ(layout(), "NORV-EXT-1\n");
}

// A drop the designer cannot take shows nothing; each is followed by a
// Checkbox drop whose dialog, once it shows, proves the earlier one was
// handled without a dialog of its own.
TEST_F(ExtensionDesignerTest, IgnoresDropsItCannotTake) {
    // A Text field at position 0 makes that cell the occupied one; position 1 stays empty.
    editor->draft().setFile("extension-fields.tsv", bytesOf("NORV-EXT-1\n0\t3\t0\t0\tRemark\t\t\t\n"));
    click(window(), QStringLiteral("EXT FIELDS"));
    const pole::config::FileSet before = editor->draft().files();
    // The box for maximum characters belongs to a Text field. Its absence tells the Checkbox
    // dialog from one that an earlier Text drop had opened, as both have the title "Custom field".
    const auto expectOnlyTheCheckbox = [&] {
        ContentDialog* dialog = waitForDialog(QStringLiteral("Custom field"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(named<QLineEdit>(dialog, QStringLiteral("Maximum characters (optional)")), nullptr);
        click(dialog, QStringLiteral("Cancel"));
        waitForNoDialog();
    };
    // A valid payload for the occupied cell, a type number past the last one (the types run from 0
    // to 6), a prefix in the wrong case, plain text and an empty text. The last four go onto an
    // empty cell, so there the payload itself is the reason for the refusal.
    for (const char* text : {"NORV-EXT:3", "NORV-EXT:7", "norv-ext:3", "Text", ""}) {
        SCOPED_TRACE(text);
        const int position = std::string(text) == "NORV-EXT:3" ? 0 : 1;  // the first onto the occupied cell
        EXPECT_EQ(cell(position)->acceptDrops(), position == 1);
        // The result is left unused; what counts is that the next dialog is the one of the
        // Checkbox.
        dropText(cell(position), QString::fromUtf8(text));
        ASSERT_TRUE(drag("Checkbox", 9));
        expectOnlyTheCheckbox();
    }
    // While the presenter shows another dialog, a drop shows none.
    ContentDialog other(window());
    other.setTitle(QStringLiteral("Other"));
    QCoro::Task<pole::ui::ContentDialogResult> shown = editor->showDialog(other);
    // The other dialog must be on the screen before the drop, or the drop would find the presenter
    // free.
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.isVisible(); }, waitMs));
    ASSERT_TRUE(drag("Text", 4));
    // Lets work queued by the drop run while the other dialog is still open.
    QCoreApplication::processEvents();
    // Ends the task, which is then waited for because it refers to the local dialog and must not
    // outlast it.
    other.reject();
    (void)QCoro::waitFor(std::move(shown));
    ASSERT_TRUE(drag("Checkbox", 9));
    expectOnlyTheCheckbox();

    // A payload whose number is no number is reported.
    dropText(cell(1), QStringLiteral("NORV-EXT:x"));
    ContentDialog* message = waitForDialog(QStringLiteral("Custom fields"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(messageOf(message), QStringLiteral("Enter a valid number."));
    click(message, QStringLiteral("Dismiss"));
    waitForNoDialog();
    // Compares the whole set of files, so a change to another file of the draft would show as
    // well.
    EXPECT_EQ(editor->draft().files(), before);
}

// The palette dims what the layout can no longer take; a removal frees the
// slot again and keeps the other lines in order.
TEST_F(ExtensionDesignerTest, LimitsDimThePaletteAndRemovalFreesThem) {
    // A widget without an opacity effect counts as fully opaque, so enabled entries may do without
    // one.
    const auto opacity = [](QWidget* widget) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    std::string text = "NORV-EXT-1\n";
    // Five Integer fields at positions 0 to 4 in slots 0 to 4. For i = 2 the line is position 2,
    // type 4, slot 2, not required, "Count 2".
    for (int i = 0; i < 5; ++i) text += std::to_string(i) + "\t4\t" + std::to_string(i) + "\t0\tCount " + std::to_string(i) + "\t\t\t\n";
    editor->draft().setFile("extension-fields.tsv", bytesOf(text));
    click(window(), QStringLiteral("EXT FIELDS"));
    ASSERT_NE(entry("Integer"), nullptr);
    // Five fields use up the Integer slots, while the other types still have theirs and half of
    // the cells are empty.
    EXPECT_FALSE(entry("Integer")->isEnabled());
    EXPECT_DOUBLE_EQ(opacity(entry("Integer")), 0.45);
    for (const char* type : {"Button", "Radio", "Dropdown", "Text", "Checkbox", "Decimal"}) {
        EXPECT_TRUE(entry(type)->isEnabled()) << type;
        EXPECT_DOUBLE_EQ(opacity(entry(type)), 1.0) << type;
    }
    // Five Decimal fields fill positions 5 to 9, again with slots 0 to 4: i = 7 gives position 7
    // and slot 2.
    for (int i = 5; i < 10; ++i) text += std::to_string(i) + "\t6\t" + std::to_string(i - 5) + "\t0\tLean " + std::to_string(i) + "\t\t\t\n";
    editor->draft().setFile("extension-fields.tsv", bytesOf(text));
    click(window(), QStringLiteral("EXT FIELDS"));
    // With ten fields the grid is full, so types without a single field, such as Text, are dimmed
    // too.
    for (const char* type : {"Button", "Radio", "Dropdown", "Text", "Integer", "Checkbox", "Decimal"}) {
        EXPECT_FALSE(entry(type)->isEnabled()) << type;
        EXPECT_DOUBLE_EQ(opacity(entry(type)), 0.45) << type;
    }

    // Remove "Count 2": its cell takes drops again and Integer comes back.
    QPushButton* remove = nullptr;
    // The remove buttons share one accessible name; the description, which is the field's label,
    // tells them apart.
    for (QPushButton* button : window()->findChildren<QPushButton*>())
        if (button->isVisible() && button->accessibleName() == QStringLiteral("Remove custom field") &&
            button->accessibleDescription() == QStringLiteral("Count 2"))
            remove = button;
    ASSERT_NE(remove, nullptr);
    EXPECT_GE(remove->height(), 48);
    QTest::mouseClick(remove, Qt::LeftButton);
    QCoreApplication::processEvents();
    std::string expected = text;
    // Takes out the whole line of "Count 2" and nothing else. The fields after it keep their
    // slots, so "Count 3" stays in slot 3 and leaves a gap at 2; renumbering would tie existing
    // fields to other record columns.
    expected.erase(expected.find("2\t4\t2"), std::string("2\t4\t2\t0\tCount 2\t\t\t\n").size());
    EXPECT_EQ(layout(), expected);
    EXPECT_TRUE(cell(2)->acceptDrops());
    EXPECT_TRUE(entry("Integer")->isEnabled());
    EXPECT_FALSE(entry("Decimal")->isEnabled()) << "its five slots are still taken";

    // The freed slot goes to the next Integer.
    ASSERT_TRUE(drag("Integer", 2));
    ContentDialog* dialog = waitForDialog(QStringLiteral("Custom field"));
    fill(dialog, {{"Field label", "Guys"}});
    click(dialog, QStringLiteral("Add"));
    waitForNoDialog();
    // Slots 0, 1, 3 and 4 are taken, so the new field gets slot 2, which is column ext_int_3.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cellText(QStringLiteral("Guys\next_int_3")) != nullptr; }, waitMs));

    // BACK returns to the customers.
    QTest::mouseClick(named<QPushButton>(window(), QStringLiteral("Back")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list(QStringLiteral("Customers")) != nullptr; }, waitMs));
}

// The keyboard places and removes a field as the drag and the
// delete button do, and stays on the cell it worked on.
TEST_F(ExtensionDesignerTest, KeyboardPlacesAndRemovesAField) {
    // The keys go to the application's focus widget, which is null until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    ASSERT_TRUE(tabTo(QStringLiteral("Text"))) << "the palette entry takes no focus";
    EXPECT_EQ(QApplication::focusWidget(), entry("Text"));
    key(Qt::Key_Space);
    EXPECT_TRUE(checked(entry("Text"))) << "Space chooses the entry";
    // Return on the focused empty cell opens "Custom field"; the label typed
    // and Return add the field.
    const auto addRemark = [&](const std::function<void(ContentDialog&)>& check) {
        key(Qt::Key_Return);
        ContentDialog* dialog = waitForDialog(QStringLiteral("Custom field"));
        if (!dialog) return false;
        // Runs while the dialog is open and before anything is typed.
        check(*dialog);
        // Typing earlier would send the letters to the cell behind the dialog.
        if (!QTest::qWaitFor([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }, waitMs)) return false;
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Remark"));
        key(Qt::Key_Return);
        waitForNoDialog();
        return true;
    };
    ASSERT_TRUE(tabTo(QStringLiteral("Position 4, empty"), Qt::Key_Backtab));
    ASSERT_TRUE(addRemark([this](ContentDialog& dialog) {
        EXPECT_TRUE(presenterBusy()) << "the drop's dialog, through the presenter";
        EXPECT_NE(named<QLineEdit>(&dialog, QStringLiteral("Maximum characters (optional)")), nullptr) << "a Text field";
    }));
    // The field reaches the draft after the dialog has closed, so the layout is waited for.
    // Position 4 on the screen is position 3 in the file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return layout() == "NORV-EXT-1\n3\t3\t0\t0\tRemark\t\t\t\n"; }, waitMs))
        << layout();
    // A filled cell announces its position, its label and its record column in place of "empty".
    const QString placed = QStringLiteral("Position 4, Remark, ext_text_1");
    // The window's focus, once the window is active again (offscreen, no
    // window manager activates it).
    EXPECT_TRUE(QTest::qWaitFor([&] { return window()->focusWidget() && window()->focusWidget()->accessibleName() == placed; },
                                waitMs));
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    EXPECT_EQ(focusName(), placed);

    EXPECT_EQ(status(), QStringLiteral("Unsaved changes. Save to NORV or export NORV.cfg."));

    // Enter on a placed field, or on an empty cell with nothing chosen,
    // does nothing.
    key(Qt::Key_Return);
    ASSERT_TRUE(tabTo(QStringLiteral("Position 8, empty")));
    key(Qt::Key_Return);
    // A dialog opened late would appear here, before the check that there is none.
    QCoreApplication::processEvents();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(layout(), "NORV-EXT-1\n3\t3\t0\t0\tRemark\t\t\t\n");

    // Delete removes the field of the focused cell; the cell takes drops again.
    ASSERT_TRUE(tabTo(placed, Qt::Key_Backtab));
    key(Qt::Key_Delete);
    // Removal asks nothing and is done when the key press returns, so no waiting is needed.
    EXPECT_EQ(layout(), "NORV-EXT-1\n");
    EXPECT_EQ(focusName(), QStringLiteral("Position 4, empty"));
    EXPECT_TRUE(cell(3)->acceptDrops());

    // A field is moved as with the pointer: removed, then placed again.
    ASSERT_TRUE(tabTo(QStringLiteral("Text")));
    // Space is pressed just when the entry is not chosen, so the step works whether or not the
    // choice outlived the first placing.
    if (!checked(entry("Text"))) key(Qt::Key_Space);
    ASSERT_TRUE(checked(entry("Text")));
    ASSERT_TRUE(tabTo(QStringLiteral("Position 7, empty"), Qt::Key_Backtab));
    ASSERT_TRUE(addRemark([](ContentDialog&) {}));
    // The position changes to 6, while slot 0 is used again because the removal freed it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return layout() == "NORV-EXT-1\n6\t3\t0\t0\tRemark\t\t\t\n"; }, waitMs))
        << layout();
}

// The focus is framed in black on palette entries and cells; a chosen one
// looks chosen without the focus.
TEST_F(ExtensionDesignerTest, FocusAndChoiceShowOnEntriesAndCells) {
    editor->draft().setFile("extension-fields.tsv", bytesOf("NORV-EXT-1\n0\t3\t0\t0\tRemark\t\t\t\n"));
    click(window(), QStringLiteral("EXT FIELDS"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    // Takes the pixel halfway down the left edge of the drawn control, where a frame shows and a
    // corner does not interfere.
    const auto edge = [](QWidget* control) {
        const QImage image = control->grab().toImage();
        return QColor(image.pixel(0, image.height() / 2));
    };
    // A palette entry, the occupied cell and an empty cell. The cast gives the list one element
    // type.
    for (QWidget* control : {static_cast<QWidget*>(entry("Decimal")), cell(0), cell(5)}) {
        ASSERT_NE(control, nullptr);
        SCOPED_TRACE(control->accessibleName().toStdString());
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus()) << "it takes no focus";
        EXPECT_EQ(edge(control), QColor(Qt::black));
        const QImage focused = control->grab().toImage();
        // Moves the focus off the control, so the next pictures show it unfocused. Both the edge
        // and the whole picture must differ.
        window()->setFocus(Qt::OtherFocusReason);
        EXPECT_NE(edge(control), QColor(Qt::black));
        EXPECT_NE(control->grab().toImage(), focused);
    }
    QWidget* decimal = entry("Decimal");
    // Has to be taken before the entry is chosen. Both pictures are then without focus, and the
    // choice is the one difference left between them.
    const QImage plain = decimal->grab().toImage();
    decimal->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    window()->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(checked(decimal));
    EXPECT_NE(decimal->grab().toImage(), plain) << "a chosen entry looks as it did";
}

// In a handheld-sized window the palette goes under the cells, and every
// control stays named and a finger high.
TEST_F(ExtensionDesignerTest, NarrowWindowStacksThePalette) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    editor->draft().setFile("extension-fields.tsv", bytesOf("NORV-EXT-1\n0\t3\t0\t0\tRemark\t\t\t\n"));
    // The window is made narrow before the section is opened, so the designer is shown at that
    // width.
    window()->resize(366, 795);
    click(window(), QStringLiteral("EXT FIELDS"));
    QCoreApplication::processEvents();
    // A layout whose least width is larger would have pushed the window wider.
    EXPECT_EQ(window()->width(), 366) << "the designer needs a wider window";
    QWidget* cells = window()->findChild<QWidget*>(QStringLiteral("customFields"));
    QWidget* palette = window()->findChild<QWidget*>(QStringLiteral("palette"));
    ASSERT_NE(cells, nullptr);
    ASSERT_NE(palette, nullptr);
    // Both points are mapped into the window, since the two widgets may have different parents.
    // With cells that start at 100 and are 400 high, the palette may start at 500 or below.
    EXPECT_GE(palette->mapTo(window(), QPoint(0, 0)).y(), cells->mapTo(window(), QPoint(0, cells->height())).y());
    expectNamedTargets(window());
}

}  // namespace
