#include "RecordFields.h"
#include "Tablet/FieldKeys.h"
#include "TabletEditorFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollArea>

#include <filesystem>
#include <fstream>

namespace {

using norv::test::fieldOf;
using norv::test::TabletEditorTest;
using norv::test::waitUntil;

class InlineEditorTest : public TabletEditorTest {
protected:
    // The key of the open cell, "" when none is open.
    std::string openKey() {
        QLineEdit* box = openEditor();
        if (!box) return {};
        // The box is named after its cell's caption.
        for (const char* key : {"job", "map", "pole", "location", "vintage", "original", "effective", "decay_this",
                                "decay_last", "previous_treatment", "notes"})
            if (box->accessibleName() == QString::fromStdString(pole::fieldCaption(key))) return key;
        return "?" + box->accessibleName().toStdString();
    }
    // The on-screen keyboard and the room the form makes for it, once made.
    // It lies over the page's scroller, else in the spacer.
    QWidget* keyboard() {
        const QString name = QStringLiteral("virtualKeyboard");
        for (QWidget* up = host->parentWidget(); up; up = up->parentWidget())
            if (auto* scroller = qobject_cast<QScrollArea*>(up))
                return scroller->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        return host->findChild<QWidget*>(name);
    }
    QWidget* keyboardSpace() {
        for (QWidget* widget : host->findChildren<QWidget*>())
            if (widget->accessibleName() == "Keyboard space") return widget;
        return nullptr;
    }
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QLineEdit* box = openEditor();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, static_cast<Qt::Key>(code), modifiers);
        QCoreApplication::processEvents();
    }
    void type(const QString& text) {
        QLineEdit* box = openEditor();
        ASSERT_NE(box, nullptr);
        QTest::keyClicks(box, text);
    }
    // What assistive technology reads as the control's description.
    static QString describedBy(QWidget* control) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
        return node ? node->text(QAccessible::Description) : QString();
    }
    // One key press carrying the whole text, as an input method sends a character.
    void typeAtOnce(const QString& text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(openEditor(), &press);
    }
};

TEST_F(InlineEditorTest, TabAndShiftTabMoveThroughTheTextCellsAndWrap) {
    const std::int64_t id = newRecord();
    ASSERT_EQ(openKey(), "pole");
    EXPECT_EQ(openEditor()->accessibleName(), "Pole #");
    type("P-1");
    key(Qt::Key_Tab);
    EXPECT_EQ(openKey(), "location");
    EXPECT_EQ(openEditor()->accessibleName(), "Location");
    EXPECT_EQ(stored(id, "pole_number"), "P-1") << "the move committed and wrote the draft";
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(openKey(), "pole");
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(openKey(), "map") << "the header's text cells come before the row's";
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(openKey(), "job");
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(openKey(), "notes") << "Shift+Tab on the first text cell opens the last";
    key(Qt::Key_Tab);
    EXPECT_EQ(openKey(), "job") << "Tab on the last opens the first";
    // The same walk visits every text cell of the open record once.
    std::vector<std::string> visited{openKey()};
    for (int i = 0; i < 20; ++i) {
        key(Qt::Key_Tab);
        if (openKey() == "job") break;
        visited.push_back(openKey());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"job", "map", "pole", "location", "vintage", "original", "effective",
                                                 "previous_treatment", "decay_this", "decay_last", "notes"}));
}

// A value typed in place is in its cell's name and tip as soon as the box
// closes, by Return, by Tab to the next cell, or by Escape to the value before.
TEST_F(InlineEditorTest, ACellNamesItsTypedValueOnceTheBoxCloses) {
    const std::int64_t id = newRecord();
    const QString record = QStringLiteral(" record %1").arg(id);
    type("P-9");
    key(Qt::Key_Return);
    ASSERT_EQ(openKey(), "");
    QAbstractButton* pole = cellOf("pole");
    ASSERT_NE(pole, nullptr);
    EXPECT_EQ(pole->accessibleName(), "pole P-9" + record);
    EXPECT_EQ(pole->toolTip(), "pole : P-9");

    tapKey("location");
    type("Elm St");
    key(Qt::Key_Tab);
    ASSERT_EQ(openKey(), "vintage");
    EXPECT_EQ(cellOf("location")->accessibleName(), "location Elm St" + record);
    type("1975");
    key(Qt::Key_Escape);
    EXPECT_EQ(cellOf("vintage")->accessibleName(), "vintage " + record) << "the value before: none";
    EXPECT_EQ(cellOf("vintage")->toolTip(), "vintage");
}

// A cell shown red says why in its description, for assistive technology
// sees no colour: a value the record needs is missing, or the stored one is
// refused by its rules.
TEST_F(InlineEditorTest, RedCellsSayWhyInTheirDescription) {
    // A draft left with a circumference the rules refuse, resumed.
    const auto database = norv::test::openRecords();
    pole::Inspection left = database->createInspection();
    database->saveInspection(left);
    query("UPDATE inspections SET original='13' WHERE id=" + std::to_string(left.id));
    ASSERT_EQ(newRecord(), left.id);
    EXPECT_EQ(describedBy(cellOf("original")), "Circumference, invalid");
    EXPECT_EQ(describedBy(cellOf("location")), "Location") << "a cell in black names its caption only";

    key(Qt::Key_Return);  // no pole number
    ASSERT_EQ(openKey(), "");
    EXPECT_EQ(describedBy(cellOf("pole")), "Pole #, required");
    typeOver("pole", "P-3");
    EXPECT_EQ(describedBy(cellOf("pole")), "Pole #");
    typeOver("original", "40");
    EXPECT_EQ(describedBy(cellOf("original")), "Circumference");
    tapKey("original");
    ASSERT_EQ(openKey(), "original");
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    ASSERT_EQ(openKey(), "");
    EXPECT_EQ(describedBy(cellOf("original")), "Circumference, required");
    form->render();
    settle();
    EXPECT_EQ(describedBy(cellOf("original")), "Circumference, required") << "the form drawn again says the same";
}

TEST_F(InlineEditorTest, RefusedValueStaysOpenUntilCorrectedOrEscaped) {
    const std::int64_t id = newRecord();
    tapKey("vintage");
    ASSERT_EQ(openKey(), "vintage");
    type("1879");
    EXPECT_EQ(pole::inspectionFieldText(record(), "vintage"), "1879") << "the record follows every keystroke";
    key(Qt::Key_Tab);
    EXPECT_EQ(openKey(), "vintage") << "Tab with a refused value does not move";
    EXPECT_EQ(statusLine(),
              "Date: Enter a four-digit year from 1880 through the current year. Escape restores the previous value.");
    EXPECT_TRUE(openEditor()->styleSheet().contains("#be0000")) << openEditor()->styleSheet().toStdString();
    EXPECT_EQ(describedBy(openEditor()), "Date, invalid: Enter a four-digit year from 1880 through the current year.")
        << "the box itself says it is refused, and why";

    // A tap on another text cell commits first: refused, nothing else opens.
    tapKey("location");
    EXPECT_EQ(openKey(), "vintage");
    key(Qt::Key_Return);
    EXPECT_EQ(openKey(), "vintage");

    // Typing returns to the editing colours; the message stays.
    key(Qt::Key_Backspace);
    EXPECT_TRUE(openEditor()->styleSheet().contains("#0067c0"));
    EXPECT_FALSE(statusLine().isEmpty());
    EXPECT_FALSE(describedBy(openEditor()).contains("invalid")) << describedBy(openEditor()).toStdString();
    key(Qt::Key_Escape);
    EXPECT_EQ(openKey(), "");
    EXPECT_EQ(statusLine(), "");
    EXPECT_EQ(pole::inspectionFieldText(record(), "vintage"), "");
    EXPECT_EQ(stored(id, "coalesce(vintage,'')"), "") << "the draft holds the previous value again";

    // Enter stores a good value; the pole number box takes 16 characters.
    tapKey("vintage");
    type("1975");
    key(Qt::Key_Enter);
    EXPECT_EQ(openKey(), "");
    EXPECT_EQ(stored(id, "vintage"), "1975");
    tapKey("pole");
    type("ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(openEditor()->text(), "ABCDEFGHIJKLMNOP");
    key(Qt::Key_Return);
    EXPECT_EQ(stored(id, "pole_number"), "ABCDEFGHIJKLMNOP");

    // A persistent status message outlives a successful commit: a draft
    // whose drawing could not be written once.
    const std::filesystem::path blocker = pole::dataDirectory() / "media" / std::to_string(id);
    std::filesystem::create_directories(blocker.parent_path());
    { std::ofstream(blocker) << "in the way"; }
    typeOver("original", "40");
    ASSERT_NO_FATAL_FAILURE(enterShellRot());
    ASSERT_TRUE(press("Commit"));
    ASSERT_TRUE(settled());
    const QString failure = statusLine();
    ASSERT_TRUE(failure.startsWith("Draft recovery failed: ")) << failure.toStdString();
    std::filesystem::remove(blocker);
    form->render();
    tapKey("location");
    type("Elm St");
    key(Qt::Key_Return);
    EXPECT_EQ(statusLine(), failure);
    EXPECT_EQ(stored(id, "location"), "Elm St");
}

TEST_F(InlineEditorTest, NotesFilterAndLimitCountUtf16UnitsAndNeverSplitACharacter) {
    const std::int64_t id = newRecord();
    tapKey("notes");
    ASSERT_EQ(openEditor()->accessibleName(), "Comments");
    type("top 12\"");
    type("`");
    EXPECT_EQ(openEditor()->text(), "top 12\"") << "the backtick is cancelled";
    EXPECT_EQ(statusLine(), "Notes cannot contain control characters or backticks");
    typeAtOnce("\t");
    EXPECT_EQ(openEditor()->text(), "top 12\"") << "a tab character is cancelled too";
    QApplication::clipboard()->setText("a`b");
    openEditor()->paste();
    EXPECT_EQ(openEditor()->text(), "top 12\"") << "so is a paste holding one";
    key(Qt::Key_Return);
    EXPECT_EQ(openKey(), "") << "Enter commits instead of breaking the line";
    EXPECT_EQ(stored(id, "notes"), "top 12\u2033") << "the stored notes are normalised";

    // Typing 300 characters stops at 255.
    tapKey("notes");
    openEditor()->selectAll();
    type(QString(300, QLatin1Char('n')));
    EXPECT_EQ(openEditor()->text().size(), 255);
    key(Qt::Key_Return);
    EXPECT_EQ(stored(id, "length(notes)"), "255");

    // A two-unit character fits at 253 units and is dropped whole at 254.
    const QString tree = QString::fromUtf8("\xF0\x9F\x8C\xB2");
    for (const int before : {253, 254}) {
        tapKey("notes");
        openEditor()->setText(QString(before, QLatin1Char('a')));
        openEditor()->end(false);
        typeAtOnce(tree);
        const QString now = openEditor()->text();
        EXPECT_EQ(now.size(), before == 253 ? 255 : 254) << before;
        EXPECT_FALSE(now.back().isHighSurrogate()) << before;
        key(Qt::Key_Return);
        ASSERT_EQ(openKey(), "") << statusLine().toStdString();
    }
    EXPECT_EQ(stored(id, "substr(notes, 254)"), "a") << "no half character was stored";
    const QString pasted = QString(254, QLatin1Char('b')) + tree;
    tapKey("notes");
    openEditor()->clear();
    QApplication::clipboard()->setText(pasted);
    openEditor()->paste();
    EXPECT_EQ(openEditor()->text(), QString(254, QLatin1Char('b'))) << "a paste cut at the limit keeps no half";
    key(Qt::Key_Return);
}

TEST_F(InlineEditorTest, EffectiveCircumferenceSetsItsBasis) {
    const std::int64_t id = newRecord();
    // Unchanged: the basis stays as it was (absent).
    tapKey("effective");
    key(Qt::Key_Return);
    EXPECT_EQ(stored(id, "quote(effective_basis)"), "NULL");

    tapKey("effective");
    type("38");
    key(Qt::Key_Return);
    EXPECT_EQ(stored(id, "effective||'|'||effective_basis"), "38|manual");

    // Escape after typing puts back the value and the basis as they were.
    tapKey("effective");
    type("6");
    EXPECT_EQ(pole::inspectionFieldText(record(), "effective"), "386");
    key(Qt::Key_Escape);
    EXPECT_EQ(stored(id, "effective||'|'||effective_basis"), "38|manual");

    // With the calculator's input kept, a typed value overrides it.
    typeOver("original", "40");
    ASSERT_NO_FATAL_FAILURE(enterShellRot());
    ASSERT_TRUE(press("Commit"));
    ASSERT_TRUE(settled());
    ASSERT_NE(stored(id, "calculator_input"), "");
    tapKey("effective");
    openEditor()->clear();
    type("36");
    key(Qt::Key_Return);
    EXPECT_EQ(stored(id, "effective||'|'||effective_basis"), "36|manual-override");
}

// While the record is open an empty effective circumference shows the
// original one, after a typed cell and after the form is drawn again alike;
// a saved row shows what it stores.
TEST_F(InlineEditorTest, AnEmptyEffectiveShowsTheOriginalWhateverDrewTheForm) {
    const std::int64_t id = newRecord();
    tapKey("original");
    type("38");
    key(Qt::Key_Return);
    const auto effectiveText = [&] {
        QAbstractButton* cell = cellOf("effective");
        return cell ? cell->text() : QStringLiteral("<none>");
    };
    EXPECT_EQ(effectiveText(), "38") << "after the typed cell";
    form->render();
    settle();
    EXPECT_EQ(effectiveText(), "38") << "after the form is drawn again";
    EXPECT_EQ(stored(id, "quote(effective)"), "NULL") << "nothing is stored for it";
}

TEST_F(InlineEditorTest, EscapeOnAFirstEffectiveLeavesAnEmptyBasis) {
    newRecord();
    tapKey("effective");
    type("40");
    key(Qt::Key_Escape);
    ASSERT_TRUE(fieldOf(record().fields, "effective_basis").has_value()) << "present";
    EXPECT_EQ(fieldOf(record().fields, "effective_basis"), "");
    EXPECT_EQ(pole::inspectionFieldText(record(), "effective"), "");
}

TEST_F(InlineEditorTest, OnScreenKeyboardTypesIntoTheCellAndItsSpacerMakesRoom) {
    // Without the keyboard setting no keyboard is made.
    newRecord();
    EXPECT_EQ(keyboard(), nullptr);
    key(Qt::Key_Return);

    // The form reads the settings it was made with.
    formSettings.virtualKeyboardEnabled = true;
    tapKey("location");
    ASSERT_TRUE(waitUntil([this] { return keyboard() && !keyboard()->isHidden(); }));
    QWidget* keys = keyboard();
    ASSERT_NE(keyboardSpace(), nullptr);
    EXPECT_GT(keys->height(), 100);
    ASSERT_TRUE(waitUntil([&] { return keyboardSpace()->height() == keys->height(); }))
        << "the spacer under the form makes room for the keyboard";
    // The keyboard lies over the bottom of the form's scroll area, the open
    // cell above it.
    auto* scroller = qobject_cast<QScrollArea*>(keys->parentWidget());
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(keys->geometry().bottom(), scroller->viewport()->geometry().bottom());
    ASSERT_TRUE(waitUntil([&] {
        const QRect cell(openEditor()->mapTo(scroller, QPoint()), openEditor()->size());
        return cell.bottom() < keys->geometry().top();
    })) << "the open cell is scrolled above the keyboard";
    EXPECT_EQ(keys->accessibleName(), "On-screen keyboard");
    look("tablet-inline-keyboard");

    for (const char* name : {"M", "A", "I", "N"}) {
        QAbstractButton* pressed = nullptr;
        for (auto* button : keys->findChildren<QAbstractButton*>())
            if (button->accessibleName().compare(name, Qt::CaseInsensitive) == 0 && button->isVisible()) pressed = button;
        ASSERT_NE(pressed, nullptr) << name;
        pressed->click();
    }
    EXPECT_EQ(openEditor()->text().toUpper(), "MAIN");
    EXPECT_EQ(record().header.location, openEditor()->text().toStdString());
    key(Qt::Key_Return);
    EXPECT_TRUE(keys->isHidden());
    EXPECT_EQ(keyboardSpace()->height(), 0);
    EXPECT_EQ(stored(openId(), "upper(location)"), "MAIN");
}

}  // namespace
