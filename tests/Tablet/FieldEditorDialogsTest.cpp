/*
 * Drives the tablet form through widget events and checks both what appears on screen and what
 * ends up in the record. The usual path is a record from newRecord(), a Return that closes the box
 * it opens, a tap on a key, then work in the dialog, list or typed box that answers. settled()
 * stands between the closing of a dialog and the next check, because the stored values and the
 * focus are examined after the dialog has ended. stored() evaluates an SQL expression on the
 * record's row, while record() gives the form's own copy, so the two can be compared when their
 * timing matters. Steps within a test build on one record, so their order is part of the expected
 * results.
 */
#include "FieldKeyCases.h"
#include "Platform/TermiosSerialPort.h"
#include "PtyReceiver.h"
#include "Tablet/FieldKeys.h"
#include "TabletEditorFixture.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLabel>

#include <filesystem>

namespace {

using norv::test::findButton;
using norv::test::openDialog;
using norv::test::TabletEditorTest;
using norv::test::waitForDialog;
using norv::test::waitUntil;
using pole::ui::ContentDialog;

// Adds lookups inside the open dialog to the shared fixture. They go through waitForDialog(), so a
// test may call them straight after the tap that opens the dialog.
class FieldEditorDialogsTest : public TabletEditorTest {
protected:
    // The texts the open dialog shows.
    QStringList dialogTexts() {
        // The title, hidden labels and empty labels are left out so that a test can compare the
        // whole list with the one message it expects. Without a dialog the list stays empty, and
        // such a comparison fails instead of crashing.
        QStringList texts;
        if (ContentDialog* dialog = waitForDialog())
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->isVisibleTo(dialog) && !label->text().isEmpty() && label->text() != norv::test::titleOf(dialog))
                    texts << label->text();
        return texts;
    }
    // Finds a widget by its exact accessible name and takes the first match. Null means either
    // that the dialog has no such widget or that no dialog is open, so a test that expects null
    // should check the dialog's title first, as the clearance steps do.
    template <typename T>
    T* inDialog(const QString& name) {
        ContentDialog* dialog = waitForDialog();
        if (!dialog) return nullptr;
        for (T* widget : dialog->findChildren<T*>())
            if (widget->accessibleName() == name) return widget;
        return nullptr;
    }
    // Asks for visibility and not for existence, since a list that was hidden may still be among
    // the window's children.
    bool listShown() {
        for (pole::ui::ChoiceList* list : host->window()->findChildren<pole::ui::ChoiceList*>())
            if (list->isVisible()) return true;
        return false;
    }
    // Types as a user would, so the dialog reacts to each key. Selecting everything first lets the
    // first key replace the old value. An empty text sends no key and leaves the old value in
    // place, so emptying a box needs clear(). A failed ASSERT here leaves this helper but not the
    // test that called it.
    void typeInDialog(const QString& name, const QString& text) {
        QLineEdit* box = inDialog<QLineEdit>(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
};

// Every key of the dispatch: a tap on its cell shows its editor, or
// changes the record at once, or says that no editor exists.
TEST_F(FieldEditorDialogsTest, EachKeyOpensItsEditor) {
    // newRecord() leaves a typed box open on the new record; the Return below closes it, so that
    // the first tap starts from a form without an open editor.
    newRecord();
    QTest::keyClick(openEditor(), Qt::Key_Return);
    // One key with the dialog it must open and the button that leaves it. A key with drawn set to
    // false has no control to touch and is sent through sendUnknownKey() instead.
    struct Row {
        std::string key;
        QString title;  // of the dialog it opens
        QString close;  // the button that leaves it
        bool drawn = true;  // the form shows a control for the key
    };
    // Keys are case-sensitive: "Visual" is an inspection method that changes the record at once,
    // while "visual" and "Images" belong to no action and end in a message. The state of the new
    // record matters too: it has no usable circumference for the calculator and no earlier record
    // to copy from.
    const std::vector<Row> table{
        {"help:species", "Species", "Dismiss"},
        {"help:preservative", "Orig Treat", "Dismiss"},
        {"disposition", "Disposition", "Dismiss"},
        {"comments", "Comment abbreviations", "Dismiss"},
        {"plss", "Township / Range / Section / Side", "DISMISS"},
        {"resistance", "Resistance testing", "Cancel"},
        {"clearance", "Clearance", "Cancel"},
        {"calculator", "No Circumference", "Dismiss"},
        {"copy", "Tablet inspection", "Dismiss"},
        {"gps", "GPS", "BACK"},
        {"visual", "Tablet inspection", "Dismiss", false},
        {"Images", "Tablet inspection", "Dismiss", false},
    };
    for (const Row& row : table) {
        if (row.drawn) tapKey(row.key);
        else sendUnknownKey(row.key);
        // A wrong title stops the test, because a dialog left open would disturb the taps of the
        // rows that follow.
        ASSERT_EQ(dialogTitle(), row.title) << row.key;
        look(QString::fromStdString("tablet-editor-" + row.key));
        // Several messages share the title "Tablet inspection", so the text has to tell a key
        // without an editor from a copy without a source.
        if (row.key == "visual") {
            EXPECT_EQ(dialogTexts(), QStringList{"No native editor is registered for this field."});
        }
        if (row.key == "copy") {
            EXPECT_EQ(dialogTexts(), QStringList{"No previous record exists."});
        }
        ASSERT_TRUE(press(row.close)) << row.key;
        ASSERT_TRUE(settled()) << row.key;
        // Leaving an editor must end that editor alone; the record stays open for editing.
        EXPECT_TRUE(form->isEditing()) << row.key;
    }
    // The construction codes' main dialog carries its title in its own row.
    tapKey("construction");
    ContentDialog* codes = waitForDialog();
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(codes->windowTitle(), "Construction Codes");
    look("tablet-editor-construction");
    codes->reject();
    ASSERT_TRUE(settled());
}

// Enter or Return on a focused cell, tool or help button opens what a tap
// opens; once that editor, list or typed box closes, by a choice or by
// Escape, the focus is on the control that opened it.
TEST_F(FieldEditorDialogsTest, EnterOpensAnEditorWhoseEndFocusesItsOpener) {
    // The id is kept for the last check, which reads what the cases that make a choice have
    // stored.
    const std::int64_t id = newRecord();
    QTest::keyClick(openEditor(), Qt::Key_Return);
    // The first box has to be gone before the cases run, or a Box case could take it for the one
    // its own key opened.
    ASSERT_TRUE(waitUntil([this] { return openEditor() == nullptr; }));
    // Builds a step that replays a key sequence later. The inner lambda holds its own copy of the
    // sequence, since the argument is gone by the time the step runs, and the target is looked up
    // before each key because a key such as Down moves the focus.
    const auto keys = [](std::vector<Qt::Key> sequence) {
        return [sequence] {
            // To the open dialog's focus, else the window's.
            for (const Qt::Key key : sequence)
                QTest::keyClick(openDialog() ? openDialog()->focusWidget() : QApplication::focusWidget(), key);
        };
    };
    enum class Opens { Dialog, List, Box };
    // A control, the key pressed on it, the kind of editor expected, and the action that ends that
    // editor.
    struct Case {
        std::string key;
        Qt::Key enter;
        Opens opens;
        std::function<void()> end;
    };
    // Return and Enter are separate keys in Qt, so both occur here. Each of the three kinds of
    // editor is ended once by a choice and once by Escape, because the focus has to come back
    // either way. "Stay" keeps the record in editing, which the cases depend on.
    const std::vector<Case> cases{
        {"disposition", Qt::Key_Return, Opens::Dialog, [this] { ASSERT_TRUE(press("DANGER")); }},
        {"plss", Qt::Key_Enter, Opens::Dialog, keys({Qt::Key_Escape})},
        {"resistance", Qt::Key_Return, Opens::Dialog, keys({Qt::Key_Escape})},
        {"help:species", Qt::Key_Return, Opens::Dialog, keys({Qt::Key_Escape})},
        {"class", Qt::Key_Return, Opens::List, keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})},
        {"boron_count", Qt::Key_Enter, Opens::List, keys({Qt::Key_Escape})},
        {"location", Qt::Key_Return, Opens::Box, [this] {
             QTest::keyClicks(openEditor(), "Elm St");
             QTest::keyClick(openEditor(), Qt::Key_Return);
         }},
        {"vintage", Qt::Key_Enter, Opens::Box, keys({Qt::Key_Escape})},
        {"Cancel Edit", Qt::Key_Return, Opens::Dialog, [this] { ASSERT_TRUE(press("Stay")); }},
    };
    // Resolves a key to its widget: first a tool's name, then a cell of the record, then a control
    // that bears the key itself, as "Cancel Edit" does. It is called again after the editor
    // closes, because the form may have been drawn anew and the earlier pointer may no longer be
    // the control on screen.
    const auto opener = [this](const std::string& key) -> QWidget* {
        const QString tool = toolName(key);
        if (!tool.isEmpty()) return control(tool);
        QWidget* cell = shownCell(key);
        return cell ? cell : control(QString::fromStdString(key));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Active, as the window system leaves it once a dialog is gone.
        QWidget* window = norv::test::mainWindow();
        window->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
        QWidget* start = opener(c.key);
        ASSERT_NE(start, nullptr);
        // Focus arrives as if by Tab, so that Enter is tested without any touch on the control
        // beforehand.
        start->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(start->hasFocus());
        QTest::keyClick(start, c.enter);
        switch (c.opens) {
        case Opens::Dialog: ASSERT_NE(waitForDialog(), nullptr); break;
        case Opens::List: ASSERT_NE(choiceMenu(), nullptr); break;
        case Opens::Box:
            ASSERT_TRUE(waitUntil([this] { return openEditor() != nullptr; }));
            // The box is named by the field's caption and not by its key, so comparing names
            // proves that the right field was opened.
            EXPECT_EQ(openEditor()->accessibleName(), QString::fromStdString(pole::fieldCaption(c.key)));
            break;
        }
        // An ASSERT that fails inside this step leaves the lambda and not the loop; the waits that
        // follow still run.
        c.end();
        ASSERT_TRUE(settled());
        // Neither a box nor a list may remain, or the focus examined next could still be theirs.
        ASSERT_TRUE(waitUntil([this] { return openEditor() == nullptr && !listShown(); }));
        // The window's focus, which its activation gives back.
        EXPECT_TRUE(waitUntil([&] { return window->focusWidget() && window->focusWidget() == opener(c.key); }))
            << "the focus is on "
            << (window->focusWidget() ? window->focusWidget()->accessibleName().toStdString() : "nothing");
    }
    // The cases that chose or typed something left their values, DANGER and Elm St; those ended by
    // Escape added nothing to these two columns.
    EXPECT_EQ(stored(id, "disposition||'|'||location"), "DANGER|Elm St");
}

// Each key the form treats specially, tapped on the open record: a key typed
// in place opens the box under its caption, a choice key its list, any
// other key its dialog.
TEST_F(FieldEditorDialogsTest, EveryKeyOfTheKeyTableReachesItsEditor) {
    newRecord();
    QTest::keyClick(openEditor(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return openEditor() == nullptr; }));
    // The table is kept in its own header. Its inlineEdit flag is looked at first, then choice,
    // and a row with neither must open a dialog.
    for (const norv::test::FieldKeyCase& row : norv::test::fieldKeyCases) {
        const std::string key(row.key);
        SCOPED_TRACE(key);
        // A key with neither a cell nor a tool on the form has nothing to touch, so it is handed
        // to the form directly together with the open record's id.
        if (shownCell(key) || !toolName(key).isEmpty()) tapKey(key);
        else form->tap(openId(), key);
        if (row.inlineEdit) {
            ASSERT_TRUE(waitUntil([this] { return openEditor() != nullptr; }));
            EXPECT_EQ(openEditor()->accessibleName(), QString::fromStdString(pole::fieldCaption(key)));
            QTest::keyClick(openEditor(), Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([this] { return openEditor() == nullptr; }));
        } else if (row.choice) {
            // The pointer clears itself if closing deletes the list, which is why the wait below
            // accepts either a null pointer or a hidden list.
            QPointer<pole::ui::ChoiceList> menu = choiceMenu();
            ASSERT_NE(menu.data(), nullptr);
            menu->close();
            ASSERT_TRUE(waitUntil([&] { return !menu || !menu->isVisible(); }));
        } else {
            ContentDialog* dialog = waitForDialog();
            ASSERT_NE(dialog, nullptr);
            dialog->reject();
            ASSERT_TRUE(settled());
        }
        // Whichever editor was opened and dismissed, the record must still be open for editing.
        EXPECT_TRUE(form->isEditing());
    }
}

// Taps keys that act without asking and reads the row after each. The rows share one record and
// depend on their order: the second tap on "transformers" turns the 1 of the first back to 0, and
// "abbr:SR" adds to the "WP " already there.
TEST_F(FieldEditorDialogsTest, ImmediateKeysChangeTheRecordWithoutADialog) {
    const std::int64_t id = newRecord();
    QTest::keyClick(openEditor(), Qt::Key_Return);
    // columns is an SQL expression and not just a column name, so one row can check two columns at
    // once.
    struct Row {
        std::string key;
        std::string columns;
        std::string expected;
        bool drawn = true;  // the form shows a control for the key
    };
    // Once SP is set, an unknown code, an empty code and a category without brand chips must all
    // leave it alone. For "brand:class:4" the expression gives "SP/", which is the unchanged
    // species, the slash and a class that is still empty.
    const std::vector<Row> table{
        {"transformers", "transformers", "1"},
        {"transformers", "transformers", "0"},
        {"internal_treat", "internal_treat", "1"},
        {"brand:species:SP", "species", "SP"},
        {"brand:species:XX", "species", "SP", false},
        {"brand:species:", "species", "SP", false},
        {"brand:class:4", "species||'/'||coalesce(class,'')", "SP/", false},
        {"brand:preservative:CCA", "preservative", "CCA"},
        {"abbr:WP", "notes", "WP "},
        {"abbr:SR", "notes", "WP SR "},
        {"Visual", "inspection_methods", "Visual"},
    };
    for (const Row& row : table) {
        if (row.drawn) tapKey(row.key);
        else sendUnknownKey(row.key);
        // The check waits for the form to settle, since the tap has to reach the database and not
        // just the form's copy.
        ASSERT_TRUE(settled()) << row.key;
        EXPECT_EQ(openDialog(), nullptr) << row.key;
        EXPECT_EQ(stored(id, row.columns), row.expected) << row.key;
    }
    // The Estimated? box, grown up to the copy tool, takes its own tap.
    QAbstractButton* estimated = control("Estimated?");
    ASSERT_NE(estimated, nullptr);
    norv::test::touch(estimated);
    EXPECT_TRUE(waitUntil([&] { return stored(id, "estimated") == "1"; }));

    // An abbreviation past the notes limit is refused with its message.
    typeOver("notes", QString(253, 'n'));
    // The notes hold 253 units; a space, "WP" and the trailing space would make 257, above the
    // limit of 255.
    tapKey("abbr:WP");
    EXPECT_EQ(dialogTitle(), "Tablet inspection");
    EXPECT_EQ(dialogTexts(), QStringList{"Notes cannot exceed 255 characters"});
    ASSERT_TRUE(press("Dismiss"));
    // The refusal leaves the notes as typed, with nothing cut off and no part of the abbreviation
    // added.
    EXPECT_EQ(record().notes, std::string(253, 'n'));
}

// Follows a choice from the list into the row for a count, a brand, a header value and the
// weather, where just a part of the text may change.
TEST_F(FieldEditorDialogsTest, ChoiceListsStoreTheirChoice) {
    // A draft left with the weather service's wind and temperature is resumed.
    const auto database = norv::test::openRecords();
    pole::Inspection left = database->createInspection();
    left.header.weather = "Cloudy 12mph-NW 45F";
    database->saveDraft(left, {});
    const std::int64_t id = newRecord();
    // Equal ids prove that the saved draft was resumed and no second record made; the weather
    // check at the end needs the draft's wind and temperature.
    ASSERT_EQ(id, left.id);
    QTest::keyClick(openEditor(), Qt::Key_Return);
    tapKey("boron_count");
    // The list shows the empty first choice as "Clear", and the order is part of the check.
    EXPECT_EQ(menuItems(), (QStringList{"Clear", "3", "4", "5", "6", "7", "8"}));
    choose("5");
    EXPECT_EQ(stored(id, "boron_count"), "5");
    tapKey("boron_count");
    choose("Clear");
    // quote() writes an empty text as '' and a missing value as NULL, so this tells a cleared
    // count from one that was never set.
    EXPECT_EQ(stored(id, "quote(boron_count)"), "''") << "present and empty";

    tapKey("species");
    EXPECT_TRUE(menuItems().contains("SP"));
    choose("SP");
    EXPECT_EQ(stored(id, "species"), "SP");

    tapKey("customer");
    EXPECT_EQ(menuItems(), QStringList{"Wrenholt Electric Cooperative"});
    choose("Wrenholt Electric Cooperative");
    EXPECT_EQ(stored(id, "customer"), "Wrenholt Electric Cooperative") << "the header's customer";

    tapKey("weather");
    ASSERT_FALSE(menuItems().isEmpty());
    // Takes "Sunny" if the list offers it and otherwise its first entry, so the check does not
    // depend on the exact set of conditions.
    const QString condition = menuItems().contains("Sunny") ? "Sunny" : menuItems().front();
    choose(condition);
    // With "Sunny" chosen, "Cloudy 12mph-NW 45F" has to become "Sunny 12mph-NW 45F".
    EXPECT_EQ(stored(id, "weather"), condition.toStdString() + " 12mph-NW 45F") << "wind and temperature stay";
}

// The keyboard walks a choice list: Down and Up move between the entries,
// Enter takes the one with the focus, Escape closes the list unchanged.
TEST_F(FieldEditorDialogsTest, ChoiceListsTakeTheKeyboard) {
    const std::int64_t id = newRecord();
    QTest::keyClick(openEditor(), Qt::Key_Return);
    tapKey("boron_count");
    QPointer<pole::ui::ChoiceList> list = choiceMenu();
    ASSERT_NE(list.data(), nullptr);
    // No entry is chosen when the list opens, so the first Down goes to "Clear", the next two to
    // "3" and "4", and Up returns to "3". Escape is then pressed on a real entry, which must not
    // be stored. Each key goes to the widget that has the focus at that moment, as the focus moves
    // with the walk.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Escape})
        QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_TRUE(waitUntil([&] { return !list || !list->isVisible(); })) << "Escape closes the list";
    EXPECT_EQ(stored(id, "boron_count"), "") << "nothing chosen";

    tapKey("boron_count");
    // The second tap needs its own lookup, because the first list has been closed.
    list = choiceMenu();
    ASSERT_NE(list.data(), nullptr);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return})
        QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_TRUE(waitUntil([&] { return !list || !list->isVisible(); }));
    EXPECT_EQ(stored(id, "boron_count"), "3") << "Clear, 3, 4, back to 3";
}

// A row's choice list opens beside that row's cell, inside the window, also
// where the legends below the rows carry the same key.
TEST_F(FieldEditorDialogsTest, ChoiceListsOpenBesideTheTappedRowCell) {
    // The id is needed to name the row's own cell in the loop below.
    const std::int64_t id = newRecord();
    QTest::keyClick(openEditor(), Qt::Key_Return);
    QWidget* window = norv::test::mainWindow();
    for (const char* key : {"species", "preservative", "class", "boron_count"}) {
        SCOPED_TRACE(key);
        // The name includes the record, for example "species  record 7" with two spaces for id 7.
        // The key alone could match the legend below the rows, and the position check would then
        // be made against the wrong control.
        QAbstractButton* cell = control(QStringLiteral("%1  record %2").arg(QLatin1String(key)).arg(id));
        ASSERT_NE(cell, nullptr);
        norv::test::touch(cell);
        pole::ui::ChoiceList* menu = choiceMenu();
        ASSERT_NE(menu, nullptr);
        // The cell's own position is relative to its parent, so it is mapped to the screen before
        // it is compared with the list.
        const QRect at(cell->mapToGlobal(QPoint()), cell->size());
        const QRect shown = menu->geometry();
        EXPECT_LE(std::abs(shown.left() - at.left()), 2) << "beside the cell, not at " << shown.left();
        // The list's vertical span has to touch that of the cell, with two pixels to spare on
        // either side. For a cell 40 high at 100, bottom() is 139, so a list below it may start at
        // 141 but not at 142.
        EXPECT_TRUE(shown.top() <= at.bottom() + 2 && shown.bottom() >= at.top() - 2)
            << "just above or below the cell: " << shown.top() << ".." << shown.bottom() << " for " << at.top();
        const QRect area(window->mapToGlobal(QPoint()), window->size());
        EXPECT_TRUE(shown.top() >= area.top() && shown.left() >= area.left() && shown.right() <= area.right())
            << "inside the window: " << shown.x() << "," << shown.y();
        // A list taller than the window cannot end inside it, so its lower edge is checked just
        // when it could fit.
        if (shown.height() <= area.height()) {
            EXPECT_LE(shown.bottom(), area.bottom()) << "a list that fits, whole";
        }
        // Hiding the list makes no choice, and the wait keeps the next key from finding this list
        // instead of its own.
        menu->hide();
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    }
}

// Takes one record through three dialogs: the brand and disposition dialogs close on a choice,
// while the abbreviations dialog stays open until it is dismissed.
TEST_F(FieldEditorDialogsTest, BrandDispositionAndCommentDialogs) {
    const std::int64_t id = newRecord();
    QTest::keyClick(openEditor(), Qt::Key_Return);
    tapKey("help:preservative");
    ASSERT_EQ(dialogTitle(), "Orig Treat");
    // The button is named by the code, three spaces and a label. Including the spaces in the
    // prefix keeps out a longer code that merely begins with CCA.
    QAbstractButton* cca = nullptr;
    for (QAbstractButton* button : waitForDialog()->findChildren<QAbstractButton*>())
        if (button->accessibleName().startsWith("CCA   ")) cca = button;
    ASSERT_NE(cca, nullptr);
    QTest::mouseClick(cca, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(stored(id, "preservative"), "CCA") << "the code, never the label";

    struct Tap {
        QString word;
        std::string after;
    };
    // Tapping the current word takes it away, another word replaces it, and CLEAR empties it. The
    // third tap sets DANGER again so that REJECT has something to replace.
    for (const Tap& tap : {Tap{"DANGER", "DANGER"}, Tap{"DANGER", ""}, Tap{"DANGER", "DANGER"}, Tap{"REJECT", "REJECT"},
                           Tap{"CLEAR", ""}}) {
        // Read before the dialog opens, because this is the value its buttons must show as
        // current.
        const std::string before = pole::inspectionFieldText(record(), "disposition");
        tapKey("disposition");
        ASSERT_EQ(dialogTitle(), "Disposition");
        for (const char* word : {"REJECT", "DANGER", "CLEAR"}) {
            QAbstractButton* button = findButton(waitForDialog(), word);
            ASSERT_NE(button, nullptr);
            // Checked in both directions: the current word is red and the others are not. With no
            // disposition set, no button may be red.
            EXPECT_EQ(button->styleSheet().contains("#BE1E23"), before == word) << word << " red when current";
        }
        ASSERT_TRUE(press(tap.word));
        ASSERT_TRUE(settled());
        EXPECT_EQ(stored(id, "coalesce(disposition,'')"), tap.after) << tap.word.toStdString();
    }

    // An abbreviation past the notes limit is refused in the dialog.
    typeOver("notes", QString(252, 'n'));
    // 252 units and the four that the abbreviation adds make 256, one too many.
    tapKey("comments");
    ASSERT_EQ(dialogTitle(), "Comment abbreviations");
    QAbstractButton* wp = findButton(waitForDialog(), "WP   Woodpecker holes");
    ASSERT_NE(wp, nullptr);
    QTest::mouseClick(wp, Qt::LeftButton);
    // Unlike a tap on the form's own abbreviation, which opens a message, the refusal appears
    // among the texts of this dialog, which is still there to be dismissed.
    EXPECT_TRUE(dialogTexts().contains("Notes cannot exceed 255 characters"));
    EXPECT_EQ(record().notes, std::string(252, 'n'));
    ASSERT_TRUE(press("Dismiss"));
    ASSERT_TRUE(settled());

    typeOver("notes", "cracked");
    // The typed notes must have been stored before the dialog adds to them, so that the later
    // check compares against a known start.
    ASSERT_TRUE(waitUntil([&] { return stored(id, "notes") == "cracked"; }));
    tapKey("comments");
    ASSERT_EQ(dialogTitle(), "Comment abbreviations");
    wp = findButton(waitForDialog(), "WP   Woodpecker holes");
    ASSERT_NE(wp, nullptr);
    QTest::mouseClick(wp, Qt::LeftButton);
    // The first click turns "cracked" into "cracked WP "; the second finds a space at the end and
    // adds "WP " without another one.
    QTest::mouseClick(wp, Qt::LeftButton);
    EXPECT_EQ(record().notes, "cracked WP WP ") << "the dialog stays open for more";
    ASSERT_TRUE(press("Dismiss"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(stored(id, "notes"), "cracked WP WP ") << "drafted once the dialog ends";
}

// Goes through cancel, accept, refusal and correction in the resistance dialog, then shows that
// the clearance dialog leaves those values alone.
TEST_F(FieldEditorDialogsTest, MeasurementsAreAcceptedOnlyValid) {
    const std::int64_t id = newRecord();
    QTest::keyClick(openEditor(), Qt::Key_Return);
    // Cancel after changing everything writes nothing.
    tapKey("resistance");
    ASSERT_EQ(dialogTitle(), "Resistance testing");
    typeInDialog("Resistance", "25");
    inDialog<QCheckBox>("Ground wire repair")->click();
    inDialog<QComboBox>("Ground rods")->setCurrentIndex(3);
    ASSERT_TRUE(press("Cancel"));
    ASSERT_TRUE(settled());
    // NULL in all three columns shows that Cancel did not even write empty values, which the next
    // step shows Accept does.
    EXPECT_EQ(stored(id, "quote(ground_wire)||quote(ground_rods)||quote(reading1)"), "NULLNULLNULL");

    // Accept without touching the grounding writes all three, empty.
    tapKey("resistance");
    typeInDialog("Resistance", "25");
    ASSERT_TRUE(press("Accept"));
    ASSERT_TRUE(settled());
    // After the bar come three quoted empty texts of two quote marks each, for the ground wire,
    // the ground rods and the guy markers.
    EXPECT_EQ(stored(id, "reading1||'|'||quote(ground_wire)||quote(ground_rods)||quote(guy_markers)"), "25|''''''");

    // A refused value keeps the dialog open with the reason.
    tapKey("resistance");
    typeInDialog("Resistance", "99999");
    // These two choices are made before the refused Accept and not repeated afterwards; the 1 and
    // the 5 stored at the end show that the refusal kept them.
    inDialog<QCheckBox>("Ground wire repair")->click();
    inDialog<QComboBox>("Guy markers")->setCurrentIndex(6);  // "5"
    QTest::mouseClick(findButton(waitForDialog(), "Accept"), Qt::LeftButton);
    ASSERT_NE(openDialog(), nullptr) << "still open";
    EXPECT_TRUE(dialogTexts().contains("Value out of range or invalid numeric precision.")) << dialogTexts().join("|").toStdString();
    QLabel* reason = nullptr;
    for (QLabel* label : waitForDialog()->findChildren<QLabel*>())
        if (label->text().startsWith("Value out of range")) reason = label;
    ASSERT_NE(reason, nullptr);
    // The reason must also reach someone who uses a screen reader and is on the value's box, not
    // on the label that shows it.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(inDialog<QLineEdit>("Resistance"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Description),
              "Resistance, invalid: Value out of range or invalid numeric precision.")
        << "the value's box itself says it is refused";
    // A wrapped label needs more height the narrower it is; less than heightForWidth() would cut
    // the text. The check waits because the layout can follow the click.
    EXPECT_TRUE(waitUntil([&] { return reason->height() >= reason->heightForWidth(reason->width()); }))
        << "the whole reason shows";
    look("tablet-editor-resistance-refused");
    typeInDialog("Resistance", "30");
    ASSERT_TRUE(press("Accept"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(stored(id, "reading1||'|'||ground_wire||'|'||guy_markers"), "30|1|5");

    // Clearance: one box, no grounding.
    tapKey("clearance");
    ASSERT_EQ(dialogTitle(), "Clearance");
    // The title was checked just before, so null here means that the box is absent and not that
    // the dialog is.
    EXPECT_EQ(inDialog<QCheckBox>("Ground wire repair"), nullptr);
    typeInDialog("Clearance", "12");
    ASSERT_TRUE(press("Accept"));
    ASSERT_TRUE(settled());
    // Accepting a clearance leaves the resistance of 30 and the ground wire flag from the step
    // before.
    EXPECT_EQ(stored(id, "clearance||'|'||reading1||'|'||ground_wire"), "12|30|1");
}

// Township, range and section form one group, and a side can be chosen just while that group is
// whole. The steps cover a full commit, a refused one and a blank one, each starting from what the
// last one stored.
TEST_F(FieldEditorDialogsTest, LocationGroupIsCommittedWholeOrBlank) {
    const std::int64_t id = newRecord();
    QTest::keyClick(openEditor(), Qt::Key_Return);
    tapKey("plss");
    ASSERT_EQ(dialogTitle(), "Township / Range / Section / Side");
    auto* side = inDialog<QComboBox>("Side");
    ASSERT_NE(side, nullptr);
    EXPECT_FALSE(side->isEnabled());
    typeInDialog("Township", "12n");
    typeInDialog("Range", "4w");
    EXPECT_FALSE(side->isEnabled());
    typeInDialog("Section", "05");
    EXPECT_TRUE(side->isEnabled()) << "the group is whole";
    side->setCurrentIndex(side->findText("NE"));
    look("tablet-editor-plss");
    // A range runs east or west, so "4s" makes the group incomplete and the side must go with it.
    typeInDialog("Range", "4s");
    EXPECT_FALSE(side->isEnabled());
    EXPECT_EQ(side->currentIndex(), 0) << "reset to the empty item";
    typeInDialog("Range", "4w");
    // The side has to be chosen again, because completing the group once more does not bring back
    // the one that was reset.
    side->setCurrentIndex(side->findText("NE"));
    ASSERT_TRUE(press("COMMIT"));
    ASSERT_TRUE(settled());
    // What was typed is split and normalised: "12n" is stored as 12 and N, "4w" as 4 and W, and
    // "05" as 5.
    EXPECT_EQ(stored(id, "township||township_direction||'|'||range_number||range_direction||'|'||section||'|'||side"),
              "12N|4W|5|NE");

    // An incomplete group is refused with the message and changes nothing.
    tapKey("plss");
    // Sections run from 1 to 36, so 37 makes the group incomplete although no box is empty.
    typeInDialog("Section", "37");
    ASSERT_TRUE(press("COMMIT"));
    EXPECT_EQ(dialogTitle(), "Tablet inspection");
    EXPECT_EQ(dialogTexts(),
              QStringList{"Enter a complete Township/Range/Section group, or leave all three blank."});
    ASSERT_TRUE(press("Dismiss"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(stored(id, "section||side"), "5NE");

    // All three cleared: the group and the side go, the directions stay.
    tapKey("plss");
    // The boxes are cleared directly, since typing an empty text would send no key.
    for (const char* name : {"Township", "Range", "Section"}) inDialog<QLineEdit>(name)->clear();
    ASSERT_TRUE(press("COMMIT"));
    ASSERT_TRUE(settled());
    // The three numbers become NULL, the side becomes an empty text, and N and W are left from the
    // earlier commit.
    EXPECT_EQ(stored(id, "quote(township)||quote(range_number)||quote(section)||quote(side)||township_direction||range_direction"),
              "NULLNULLNULL''NW");
}

// Shows first that the calculator refuses an unusable circumference, then that a commit fills the
// record's fields and renders the drawing.
TEST_F(FieldEditorDialogsTest, CalculatorCommitsIntoTheRecordAndItsDrawing) {
    // Circumferences the cell refuses, left in a draft that the new tap resumes.
    const auto database = norv::test::openRecords();
    pole::Inspection left = database->createInspection();
    database->saveInspection(left);
    const std::int64_t id = left.id;
    for (const char* original : {"13", "121", "4 0"}) {
        // Written straight into the row, since the cell itself would refuse these values; the
        // record is opened afterwards so that the form reads them.
        query("UPDATE inspections SET original='" + std::string(original) + "' WHERE id=" + std::to_string(id));
        ASSERT_EQ(newRecord(), id);
        QTest::keyClick(openEditor(), Qt::Key_Return);
        tapKey("calculator");
        ASSERT_EQ(dialogTitle(), "No Circumference") << original;
        ASSERT_TRUE(press("Dismiss"));
        ASSERT_TRUE(settled());
        // Editing has to end in each round, or the form would keep its own copy and not see the
        // value the next round writes.
        ASSERT_TRUE(tap("Cancel Edit"));
        ASSERT_TRUE(press("Discard"));
        ASSERT_TRUE(waitUntil([this] { return !form->isEditing(); }));
    }
    ASSERT_EQ(newRecord(), id);
    QTest::keyClick(openEditor(), Qt::Key_Return);
    EXPECT_TRUE(fakes.documentOpener->opened.empty());

    typeOver("original", "40");
    // An ASSERT inside the helper leaves just the helper; this wrapper stops the test as well.
    ASSERT_NO_FATAL_FAILURE(enterShellRot());
    look("tablet-editor-calculator");
    ASSERT_TRUE(press("Commit"));
    ASSERT_TRUE(settled());
    // The effective value is checked just for being present, as the comparison with '' yields 1,
    // while the note must match word for word.
    EXPECT_EQ(stored(id, "original||'|'||(effective<>'')||'|'||calculator_layer||'|'||notes"), "40|1|1|SR 1.5 in");
    // The row and the form's copy must agree on how the effective value came about.
    EXPECT_EQ(stored(id, "effective_basis"), pole::inspectionFieldText(record(), "effective_basis"));
    const std::string drawing = stored(id, "drawing_path");
    EXPECT_TRUE(std::filesystem::exists(drawing)) << "the draft rendered the calculator's layer";
    // The file is fed through standard input, so identify judges the format by the content and not
    // by the file name.
    EXPECT_EQ(norv::test::runCommand("identify -format '%m %wx%h' - < " + norv::test::shellQuote(drawing)).output,
              "BMP3 1024x1024");
}

// The letter opens a dialog of its own, and the number chosen there leads back to the main dialog,
// where Accept writes the code.
TEST_F(FieldEditorDialogsTest, ConstructionCodeIsWrittenIntoTheRecord) {
    const std::int64_t id = newRecord();
    QTest::keyClick(openEditor(), Qt::Key_Return);
    tapKey("construction");
    ASSERT_NE(waitForDialog(), nullptr);
    ASSERT_TRUE(press("A"));
    ASSERT_EQ(dialogTitle(), "A Construction");
    ASSERT_TRUE(press("1"));
    // The number's dialog has to give way to the main one first, or Accept would be looked for in
    // the wrong dialog.
    ASSERT_TRUE(waitUntil([] { return openDialog() && openDialog()->windowTitle() == "Construction Codes"; }));
    ASSERT_TRUE(press("Accept"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(stored(id, "construction_mode||'|'||construction_order"), "codes|A1");

    // Leaving without Accept changes nothing.
    tapKey("construction");
    ASSERT_TRUE(press("B"));
    ASSERT_TRUE(press("2"));
    ASSERT_TRUE(waitUntil([] { return openDialog() && openDialog()->windowTitle() == "Construction Codes"; }));
    // B and 2 have been chosen by now but not accepted, so the record must keep A1.
    openDialog()->reject();
    ASSERT_TRUE(settled());
    EXPECT_EQ(stored(id, "construction_order"), "A1");
}

// Runs the whole path from a simulated receiver to the stored position, then checks the dialog's
// size limits and the form with GPS switched off.
TEST_F(FieldEditorDialogsTest, GpsDialogStoresTheReceiversFixAndClosesAfterTheCaptureStops) {
    norv::test::PtyReceiver receiver(4800);
    // The link gives the simulated receiver a device name in the fake directory. The application
    // knows that port as COM100, which is the name found in the record's source and used to open
    // the port again below.
    receiver.linkAs(fakes.devices->path(), "ttyUSB0");
    const std::int64_t id = newRecord();
    QTest::keyClick(openEditor(), Qt::Key_Return);
    EXPECT_EQ(stored(id, "quote(latitude)"), "NULL");
    QAbstractButton* tool = control("gps");
    ASSERT_NE(tool, nullptr);
    // Reads the description a screen reader would be given; a control without an accessible node
    // gives an empty text.
    const auto describedBy = [](QWidget* control) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
        return node ? node->text(QAccessible::Description) : QString();
    };
    EXPECT_FALSE(describedBy(tool).contains("position")) << "none yet";

    // Opened with Enter: the satellite drawn anew, green, has the focus again.
    tool->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tool, Qt::Key_Return);
    ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "GPS");
    EXPECT_TRUE(dialog->isVisible());
    // 1280 wide less 64, at most 850; the panel 48 narrower and as high as
    // the window less 170, at most 600 (as far as the screen lets the window grow).
    const QSize window = norv::test::mainWindow()->size();
    EXPECT_EQ(dialog->maximumWidth(), std::min(850, window.width() - 64));
    QWidget* panel = dialog->content();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->size(), QSize(std::min(850, window.width() - 64) - 48, std::min(600, window.height() - 170)));
    // Acquire once the receiver has a fix; a press before it keeps nothing.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Pressed again on each poll, because a press before the receiver has a position keeps
            // nothing. The button is looked up each time and skipped if it is not there.
            if (QAbstractButton* acquire = findButton(dialog, "GPS")) QTest::mouseClick(acquire, Qt::LeftButton);
            return record().gps.has_value();
        },
        15000));
    EXPECT_EQ(record().gps->sourceDetail, "COM100");
    look("tablet-editor-gps");
    ASSERT_TRUE(press("BACK"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(openDialog(), nullptr) << "the editor ended";
    // Opening the port again succeeds just if the capture has let go of it, so this must come
    // after the dialog has ended.
    EXPECT_NO_THROW(pole::platform::TermiosSerialPorts(fakes.devices->path()).open("COM100"))
        << "the capture released the port";
    EXPECT_EQ(stored(id, "latitude IS NOT NULL AND longitude IS NOT NULL"), "1");
    QWidget* main = norv::test::mainWindow();
    // The tool is looked up again, because the form replaces it when the position arrives.
    EXPECT_TRUE(waitUntil([&] { return main->focusWidget() && main->focusWidget() == control("gps"); }))
        << "the focus is on " << (main->focusWidget() ? main->focusWidget()->accessibleName().toStdString() : "nothing");
    EXPECT_EQ(describedBy(control("gps")), "has a position") << "green says so";

    // A small window: the least width and height.
    resizeWindow(QSize(280, 330));
    tapKey("gps");
    dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    // 280 less 64 is 216, raised to the least width of 240; the panel is 48 narrower, 192. In
    // height, 330 less 170 is 160, raised to 180.
    EXPECT_EQ(dialog->maximumWidth(), 240);
    EXPECT_EQ(dialog->content()->size(), QSize(192, 180));
    ASSERT_TRUE(press("BACK"));
    ASSERT_TRUE(settled());

    // GPS switched off: the satellite drawn before opens nothing, and the
    // form drawn again shows none.
    // The form reads the settings it was made with.
    formSettings.gpsEnabled = false;
    // The old control is still on the form at this point, so the tap shows that the setting is
    // consulted when the key is handled and not just when the form is drawn.
    tapKey("gps");
    ASSERT_TRUE(settled());
    EXPECT_EQ(openDialog(), nullptr);
    form->render();
    settle();
    EXPECT_EQ(named("gps"), nullptr);
}

}  // namespace
