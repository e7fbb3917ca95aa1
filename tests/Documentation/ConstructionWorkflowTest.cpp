/*
 * These tests drive the main construction dialog, its family keypads and manual entry, at two
 * levels. Most start a ConstructionWorkflow directly and read the entries its save callback
 * recorded; a refused save doubles as a probe, showing what would be stored while the dialogs stay
 * open. The others go through editConstruction, which works on an inspection record and reports by
 * way of store and status callbacks. The last test checks the colours of the tinted buttons on
 * their own. A workflow or edit runs detached, so tests wait for its shared optional to be filled
 * before reading the outcome.
 */
#include "ConstructionTestSupport.h"
#include "Documentation/ui/ConstructionEdit.h"
#include "Documentation/ui/TintedButton.h"
#include "RecordFields.h"
#include "Records/Inspection.h"
#include "UI/ui/ContentDialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace norv::test;
using pole::ConstructionEntry;

const QString manualTitle = QStringLiteral("Manual Entry");
const QString refusal = QStringLiteral("Use up to 15 letters, numbers, spaces, periods, or dashes.");

QString selectionShown() {
    QLabel* selection = labelIn(dialogTitled(mainTitle), QStringLiteral("selection"));
    // The placeholder makes a comparison fail with a readable text when the main dialog does not
    // show up, in place of a null access.
    return selection ? selection->text() : QStringLiteral("(no main dialog)");
}

QLineEdit* boxIn(const QString& title, const QString& name) {
    pole::ui::ContentDialog* dialog = dialogTitled(title);
    if (!dialog) return nullptr;
    for (QLineEdit* box : dialog->findChildren<QLineEdit*>()) {
        if (box->accessibleName() == name) return box;
    }
    return nullptr;
}

using ConstructionWorkflowTest = ConstructionTest;

// The host is taken by value and moved on, so the temporary built by the caller may end at once.
// What its callbacks capture by reference must still outlive the edit, which is why tests wait for
// out to be filled.
pole::Detached startEdit(pole::ui::ConstructionEditHost host, std::shared_ptr<std::optional<bool>> out) {
    *out = co_await pole::ui::editConstruction(std::move(host));
}

TEST_F(ConstructionWorkflowTest, FamilyCodeIsStoredByAccept) {
    pole::Inspection record;
    record.id = 12;
    QString status;
    int stores = 0;
    auto edited = std::make_shared<std::optional<bool>>();
    startEdit({&window, programFolder(), &record,
       [](pole::ui::ContentDialog& dialog) { return pole::ui::showContentDialog(dialog); },
       [&](pole::Inspection changed) {
           ++stores;
           // Stands in for a real store: the changed copy becomes the record that the host points
           // to, where the test then reads it.
           record = std::move(changed);
           return true;
       },
       [&](const QString& text) { status = text; }, opener},
      edited);

    ASSERT_TRUE(click(mainTitle, "A"));
    pole::ui::ContentDialog* keypad = dialogTitled("A Construction");
    ASSERT_TRUE(keypad);
    EXPECT_EQ(norv::test::titleOf(keypad), "A Construction");
    ASSERT_TRUE(click("A Construction", "3"));
    // The keypad supplies the digit and its title the family, so pressing 3 under A gives A3. The
    // choice shows at once in the main dialog, but is not stored yet.
    EXPECT_EQ(selectionShown(), "A3");
    EXPECT_EQ(stores, 0);  // nothing stored before "Accept"
    ASSERT_TRUE(click(mainTitle, "Accept"));

    ASSERT_TRUE(waitUntil([&] { return edited->has_value(); }));
    EXPECT_TRUE(**edited);
    EXPECT_EQ(stores, 1);
    // Accepting writes three things together: the set of codes, the mode field that says the entry
    // consists of codes, and the order field.
    EXPECT_EQ(record.construction_codes, (std::set<std::string>{"A3"}));
    EXPECT_EQ(fieldOf(record.fields, "construction_mode"), "codes");
    EXPECT_EQ(fieldOf(record.fields, "construction_order"), "A3");
    EXPECT_TRUE(status.isEmpty());
}

TEST_F(ConstructionWorkflowTest, KeypadChoicesAndEscape) {
    // Starts with a full selection of three, so that the next code has to push one out.
    auto result = start(workflow({{"A1", "B2", "C3"}, "", false}));

    ASSERT_TRUE(click(mainTitle, "B"));
    ASSERT_TRUE(click("B Construction", "7"));
    // C3 makes room for B7, while A1 and B2 keep their places.
    EXPECT_EQ(selectionShown(), "A1, B2, B7");  // a fourth code replaces the third

    ASSERT_TRUE(click(mainTitle, "A"));
    ASSERT_TRUE(click("A Construction", "1"));
    EXPECT_EQ(selectionShown(), "A1, B2, B7");  // already chosen

    ASSERT_TRUE(click(mainTitle, "C"));
    ASSERT_TRUE(click("C Construction", "Cancel"));
    EXPECT_EQ(selectionShown(), "A1, B2, B7");

    ASSERT_TRUE(click(mainTitle, "C"));
    // Escape on a keypad must act like its "Cancel" above: back to the main dialog with the
    // selection unchanged.
    QTest::keyClick(dialogTitled("C Construction"), Qt::Key_Escape);
    EXPECT_EQ(selectionShown(), "A1, B2, B7");

    // Esc on the main dialog leaves like "Cancel".
    QTest::keyClick(dialogTitled(mainTitle), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_FALSE(**result);
    EXPECT_TRUE(saved.empty());
}

TEST_F(ConstructionWorkflowTest, KeypadReadsOneToNineFromTheTop) {
    auto result = start(workflow());
    ASSERT_TRUE(click(mainTitle, "C"));
    pole::ui::ContentDialog* keypad = dialogTitled("C Construction");
    ASSERT_TRUE(keypad);
    // Key centres are mapped into the keypad's own coordinates, so that keys with different
    // parents can be compared. A missing key yields (-1, -1).
    auto centre = [&](const char* name) {
        QAbstractButton* key = findButton(keypad, name);
        return key ? key->mapTo(keypad, key->rect().center()) : QPoint(-1, -1);
    };
    // Together these fix the layout: 1, 2, 3 run from left to right in the top row, 4 starts a
    // lower row, 7 is under 1, 9 is under 3, and "Cancel" lies below the digits.
    EXPECT_LT(centre("1").x(), centre("2").x());
    EXPECT_LT(centre("2").x(), centre("3").x());
    EXPECT_EQ(centre("1").y(), centre("3").y());
    EXPECT_LT(centre("3").y(), centre("4").y());
    EXPECT_EQ(centre("1").x(), centre("7").x());
    EXPECT_EQ(centre("9").x(), centre("3").x());
    EXPECT_LT(centre("9").y(), centre("Cancel").y());
    EXPECT_FALSE(findButton(keypad, "0"));
    for (QAbstractButton* key : keypad->findChildren<QAbstractButton*>()) {
        // Hidden buttons are skipped, since their height says nothing about what can be touched.
        // The visible ones must be at least 48 high.
        if (key->isVisible()) {
            EXPECT_GE(key->height(), 48) << key->accessibleName().toStdString();
        }
    }
    ASSERT_TRUE(click("C Construction", "Cancel"));
    ASSERT_TRUE(click(mainTitle, "Cancel"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_FALSE(**result);
}

TEST_F(ConstructionWorkflowTest, ClearAcceptAndRefusedSave) {
    saveSucceeds = false;
    // Starts from a manual text without codes, to show that "Clear" empties this kind of entry as
    // well.
    auto flow = workflow({{}, "Pole top", true});
    auto result = start(flow);
    EXPECT_EQ(selectionShown(), "Pole top");
    ASSERT_TRUE(click(mainTitle, "Clear"));
    EXPECT_EQ(selectionShown(), "");

    // Kept across "Accept" on purpose: comparing its window with the open dialog afterwards proves
    // that a refused save leaves the same dialog up and does not build another one.
    QLabel* message = labelIn(dialogTitled(mainTitle), "message");
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->isVisible());
    ASSERT_TRUE(click(mainTitle, "Accept"));
    // Still the same dialog, now with the failure.
    EXPECT_EQ(openDialog(), message->window());
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), "Unable to save construction codes. Check the application status and try again.");
    ASSERT_EQ(saved.size(), 1u);
    // Clearing resets the manual flag along with the text, so what is saved equals a default
    // entry.
    EXPECT_EQ(saved[0], ConstructionEntry());
    // The refusal is not kept for the later main dialogs.
    ASSERT_TRUE(click(mainTitle, "A"));
    ASSERT_TRUE(click("A Construction", "Cancel"));
    // Looked up again because the main dialog has been left and shown anew; the label found before
    // may belong to a dialog that is gone.
    QLabel* later = labelIn(dialogTitled(mainTitle), "message");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->text(), "");
    EXPECT_FALSE(later->isVisible());

    saveSucceeds = true;
    ASSERT_TRUE(click(mainTitle, "Accept"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(**result);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1], ConstructionEntry());
}

TEST_F(ConstructionWorkflowTest, ManualEntryRefusesWhatTheRuleForbids) {
    // With saves refused, "Commit" and "Accept" leave the dialogs open while saved still records
    // what each would have stored.
    saveSucceeds = false;
    auto result = start(workflow({{"A1", "B2", "C3"}, "", false}));
    ASSERT_TRUE(click(mainTitle, "Manual Entry"));
    QLineEdit* box = boxIn(manualTitle, "Construction codes");
    ASSERT_TRUE(box);
    QLabel* message = labelIn(dialogTitled(manualTitle), "message");
    ASSERT_TRUE(message);
    // The codes are joined with spaces, because a comma is not among the characters that manual
    // entry allows.
    EXPECT_EQ(box->text(), "A1 B2 C3");
    EXPECT_GE(box->height(), 48);

    box->clear();
    // These are exactly 15 letters, the longest text allowed. The P that follows would be the
    // sixteenth, so the box keeps its text and the refusal appears.
    QTest::keyClicks(box, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(message->text(), "");
    QTest::keyClicks(box, "P");
    EXPECT_EQ(box->text(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(message->text(), refusal);
    // The next permitted change takes the refusal away again, so the message speaks for the latest
    // input alone.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(message->text(), "");

    for (const char* typed : {",", "/", "_", "\xC3\xA9"}) {
        box->clear();
        QTest::keyClicks(box, "AB");
        // Sends the text as it is with an unknown key, which also works for the non-ASCII
        // character at the end of the list. The rule must refuse that one like the punctuation.
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUtf8(typed), Qt::NoModifier);
        EXPECT_EQ(box->text(), "AB") << typed;
        EXPECT_EQ(message->text(), refusal) << typed;
    }
    // A whole text set by the on-screen keyboard is held to the same rule.
    box->setText("A,B");
    EXPECT_EQ(box->text(), "AB");
    // This tells restoring from trimming: "A,B" without its comma would also read "AB", but these
    // 17 letters cut to 15 would not. The box must return to the last permitted text.
    box->setText("ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(box->text(), "AB");

    // Mixes letters, a dash, a digit and a space, so it is accepted even though it is set as a
    // whole.
    box->setText("POLE-1 X");
    EXPECT_EQ(message->text(), "");
    ASSERT_TRUE(click(manualTitle, "Commit"));
    EXPECT_EQ(message->text(), "Unable to save. Check the application status and try again.");
    ASSERT_EQ(saved.size(), 1u);
    // A committed text replaces the codes: the entry has the manual flag and no codes, though the
    // workflow started with three.
    EXPECT_EQ(saved[0], (ConstructionEntry{{}, "POLE-1 X", true}));
    // "Cancel" returns to the main dialog with the selection as it was.
    ASSERT_TRUE(click(manualTitle, "Cancel"));
    EXPECT_EQ(selectionShown(), "A1, B2, C3");
    // What "Accept" would store.
    ASSERT_TRUE(click(mainTitle, "Accept"));
    ASSERT_EQ(saved.size(), 2u);
    // The refused "Commit" left no trace in the selection, so "Accept" still offers the three
    // original codes and no manual text.
    EXPECT_EQ(saved[1], (ConstructionEntry{{"A1", "B2", "C3"}, "", false}));

    saveSucceeds = true;
    ASSERT_TRUE(click(mainTitle, "Manual Entry"));
    box = boxIn(manualTitle, "Construction codes");
    ASSERT_TRUE(box);
    box->clear();
    ASSERT_TRUE(click(manualTitle, "Commit"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(**result);
    // An empty text may be committed. It is stored with the manual flag set, which keeps it apart
    // from a cleared selection of codes.
    EXPECT_EQ(saved.back(), (ConstructionEntry{{}, "", true}));
}

TEST_F(ConstructionWorkflowTest, ManualEntryStartsFromAllowedBytes) {
    struct Case {
        ConstructionEntry entry;
        const char* initial;
    };
    // Forbidden characters are dropped first, then the text is cut to 15. "B,2" becomes "B2".
    // "Three-phase, crossarm double" loses its comma, and the first 15 characters of the rest end
    // in "cro". Four codes of three characters with three spaces make exactly 15, so B13 is left
    // out.
    const Case cases[] = {
        {{{}, "Pole top", true}, "Pole top"},
        {{{"A1", "B,2", "C3"}, "", false}, "A1 B2 C3"},
        {{{}, "Three-phase, crossarm double", true}, "Three-phase cro"},
        {{{"A12", "B12", "C12", "A13", "B13"}, "", false}, "A12 B12 C12 A13"},
    };
    for (const Case& c : cases) {
        auto result = start(workflow(c.entry));
        ASSERT_TRUE(click(mainTitle, "Manual Entry"));
        QLineEdit* box = boxIn(manualTitle, "Construction codes");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), c.initial);
        ASSERT_TRUE(click(manualTitle, "Cancel"));
        ASSERT_TRUE(click(mainTitle, "Cancel"));
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    }
    // Opening manual entry adapts the text for the box alone; cancelling it must not save the
    // shortened form.
    EXPECT_TRUE(saved.empty());
}

TEST_F(ConstructionWorkflowTest, TabletTypesManualTextInline) {
    // Until the end every "Accept" is refused: it shows what it would store.
    saveSucceeds = false;
    // The last argument selects the tablet form, where the text box is part of the main dialog and
    // the "Manual Entry" button is absent.
    auto result = start(workflow({{"A1"}, "", false}, true));
    ASSERT_TRUE(dialogTitled(mainTitle));
    EXPECT_FALSE(findButton(openDialog(), "Manual Entry"));
    QLineEdit* box = boxIn(mainTitle, "Manual construction");
    ASSERT_TRUE(box);
    // The box starts empty because the entry holds a code. Codes are not copied into it here,
    // unlike in the separate manual dialog.
    EXPECT_EQ(box->text(), "");

    QTest::keyClicks(box, "X");
    // Typing switches the entry to manual text at once, so A1 disappears from the selection
    // without a commit.
    EXPECT_EQ(selectionShown(), "X");
    QTest::keyClicks(box, ",");
    EXPECT_EQ(box->text(), "X");
    QLabel* message = labelIn(openDialog(), "message");
    ASSERT_TRUE(message);
    // The refused comma leaves the box as it was but shows no message, whereas the separate manual
    // dialog explains the refusal.
    EXPECT_FALSE(message->isVisible());  // refused silently
    ASSERT_TRUE(click(mainTitle, "Accept"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.back(), (ConstructionEntry{{}, "X", true}));

    // Clear with text in the box leaves an empty manual entry; again with
    // the box empty, a code entry without codes.
    ASSERT_TRUE(click(mainTitle, "Clear"));
    EXPECT_EQ(box->text(), "");
    ASSERT_TRUE(click(mainTitle, "Accept"));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved.back(), (ConstructionEntry{{}, "", true}));
    ASSERT_TRUE(click(mainTitle, "Clear"));
    ASSERT_TRUE(click(mainTitle, "Accept"));
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved.back(), ConstructionEntry());

    // A family code replaces a manual text.
    QTest::keyClicks(box, "Y");
    ASSERT_TRUE(click(mainTitle, "B"));
    ASSERT_TRUE(click("B Construction", "2"));
    EXPECT_EQ(selectionShown(), "B2");
    // Coming back from the keypad shows the main dialog again, so the box is looked up anew. It
    // must be empty, or the old text would compete with the chosen code.
    EXPECT_EQ(boxIn(mainTitle, "Manual construction")->text(), "");
    saveSucceeds = true;
    ASSERT_TRUE(click(mainTitle, "Accept"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(**result);
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved.back(), (ConstructionEntry{{"B2"}, "", false}));
}

TEST_F(ConstructionWorkflowTest, RefusingPresenterEndsTheWorkflow) {
    auto flow = std::make_shared<pole::ui::ConstructionWorkflow>(
        &window, programFolder(), ConstructionEntry{{"A1"}, "", false},
        [](pole::ui::ContentDialog&) -> QCoro::Task<pole::ui::ContentDialogResult> {
            co_return pole::ui::ContentDialogResult::None;
        },
        [this](const ConstructionEntry& entry) {
            saved.push_back(entry);
            return true;
        },
        false, opener);
    auto result = start(flow);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_FALSE(**result);
    EXPECT_TRUE(saved.empty());
}

TEST_F(ConstructionWorkflowTest, EditReportsFailuresAndRestoresTheRecord) {
    pole::Inspection record;
    record.id = 3;
    // One code more than the three an entry may hold, so this record cannot be accepted unchanged.
    record.construction_codes = {"A1", "A2", "A3", "A4"};
    const pole::Inspection before = record;
    QStringList status;
    bool storeSucceeds = false;
    bool storeThrows = false;
    auto edited = std::make_shared<std::optional<bool>>();
    auto edit = [&] {
        // Empties the outcome of the run before, since otherwise the next wait would end at once
        // on an old value. It needs that earlier edit to have finished.
        edited->reset();
        startEdit({&window, programFolder(), &record,
           [](pole::ui::ContentDialog& dialog) { return pole::ui::showContentDialog(dialog); },
           [&](pole::Inspection changed) {
               // The flags are captured by reference, so switching them between runs, or while a
               // dialog is open, changes how the next store behaves.
               if (storeThrows) throw std::logic_error("store broke");
               if (storeSucceeds) record = std::move(changed);
               return storeSucceeds;
           },
           [&](const QString& text) { status.push_back(text); }, opener},
          edited);
    };

    edit();
    // Four stored codes are refused as they stand.
    ASSERT_TRUE(click(mainTitle, "Accept"));
    // The codes are refused with a reason in the status callback, and the main dialog stays open
    // with its message visible.
    EXPECT_EQ(status, QStringList{"Construction codes were not saved: Select at most three construction codes."});
    QLabel* message = labelIn(openDialog(), "message");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(record, before);

    // A failing store restores the record.
    ASSERT_TRUE(click(mainTitle, "Clear"));
    ASSERT_TRUE(click(mainTitle, "Accept"));
    EXPECT_EQ(record, before);
    // A store that merely returns false adds no status text, so the one from the refused codes is
    // still the only entry. A store that throws adds its own text further down.
    EXPECT_EQ(status.size(), 1);
    ASSERT_TRUE(click(mainTitle, "Cancel"));
    ASSERT_TRUE(waitUntil([&] { return edited->has_value(); }));
    EXPECT_FALSE(**edited);
    EXPECT_EQ(record, before);

    // A store that throws is reported like a refusal and restores too.
    storeThrows = true;
    edit();
    ASSERT_TRUE(click(mainTitle, "Clear"));
    ASSERT_TRUE(click(mainTitle, "Accept"));
    EXPECT_EQ(status.back(), "Construction codes were not saved: store broke");
    EXPECT_EQ(record, before);
    ASSERT_TRUE(click(mainTitle, "Cancel"));
    ASSERT_TRUE(waitUntil([&] { return edited->has_value(); }));

    // Another record made current meanwhile is never written.
    storeThrows = false;
    storeSucceeds = true;
    edit();
    // Changes the record behind the host's pointer while the dialog is open, as if another
    // inspection had become current. The id tells the edit that this is no longer the record it
    // began with.
    record.id = 4;
    const pole::Inspection other = record;
    ASSERT_TRUE(click(mainTitle, "Clear"));
    ASSERT_TRUE(click(mainTitle, "Accept"));
    // The store would succeed now and would overwrite record with a version without codes.
    // Equality therefore shows that the edit stopped before storing.
    EXPECT_EQ(record, other);
    ASSERT_TRUE(click(mainTitle, "Cancel"));
    ASSERT_TRUE(waitUntil([&] { return edited->has_value(); }));
    EXPECT_FALSE(**edited);
}

TEST_F(ConstructionWorkflowTest, FailureOfTheDialogsEndsTheEditWithItsText) {
    pole::Inspection record;
    record.id = 5;
    QString status;
    auto edited = std::make_shared<std::optional<bool>>();
    startEdit({&window, programFolder(), &record,
       [](pole::ui::ContentDialog&) -> QCoro::Task<pole::ui::ContentDialogResult> {
           // The co_return after the throw is never reached, but it makes the lambda a coroutine.
           // The exception is thus carried in the task and comes out where the task is awaited,
           // not at the call.
           throw std::runtime_error("The dialog has no owner window.");
           co_return pole::ui::ContentDialogResult::None;
       },
       [](const pole::Inspection&) { return true; }, [&](const QString& text) { status = text; }, opener},
      edited);
    ASSERT_TRUE(waitUntil([&] { return edited->has_value(); }));
    // An exception from the presenter must not escape the detached edit, where no caller could
    // catch it. It ends as false, with its text in the status.
    EXPECT_FALSE(**edited);
    EXPECT_EQ(status, "Construction picker unavailable: The dialog has no owner window.");
}

TEST_F(ConstructionWorkflowTest, TintsHoldUnderPointerAndPress) {
    struct Case {
        pole::ui::ButtonTint tint;
        QColor background;
    };
    const Case cases[] = {
        {pole::ui::ButtonTint::Neutral, QColor("#D3D7DC")},
        {pole::ui::ButtonTint::Confirm, QColor("#147337")},
        {pole::ui::ButtonTint::Destructive, QColor("#BE0000")},
        {pole::ui::ButtonTint::Attention, QColor("#FFD340")},
    };
    for (const Case& c : cases) {
        QWidget host;
        // The label is empty, so the centre pixel shows the background and not part of a letter.
        QPushButton* button = pole::ui::tintedButton(QString(), c.tint);
        button->setParent(&host);
        button->resize(120, 48);
        host.resize(140, 60);
        host.show();
        // Pointer and press events need a window that is really on screen, so the checks wait
        // until it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        EXPECT_EQ(centreColour(button), c.background);
        QTest::mouseMove(button, button->rect().center());
        EXPECT_EQ(centreColour(button), c.background);
        QTest::mousePress(button, Qt::LeftButton);
        // Confirms that the press has arrived; without this the colour check below could pass on a
        // button that was never down.
        EXPECT_TRUE(button->isDown());
        EXPECT_EQ(centreColour(button), c.background);
        QTest::mouseRelease(button, Qt::LeftButton);
        button->setEnabled(false);
        // The tint holds for an enabled button in rest, under the pointer and pressed, but a
        // disabled one must look different.
        EXPECT_NE(centreColour(button), c.background);
        EXPECT_GE(button->minimumHeight(), 48);
    }
}

}  // namespace
