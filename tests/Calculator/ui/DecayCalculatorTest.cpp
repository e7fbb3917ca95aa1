/*
 * Drives the circumference calculator dialog as a user would, by button names, mouse clicks and
 * keys, and checks what it shows and what it hands to the commit callback. The fixture's open()
 * builds a calculator over a small reference and starts its dialog as a coroutine task; the tests
 * then press through type, editor and value screens back to the summary. A dialog must be closed
 * before open() runs again, because the calculator, the dialog pointer and the task are all
 * replaced. Expected results follow from the reference cells or from the shell rot formula, with
 * areas held in tenths of an inch.
 */
#include "Calculator/ui/DecayCalculator.h"

#include "FakeDocumentOpener.h"
#include "ScreenTest.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/DialogPresenter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using pole::decay::Area;
using pole::ui::ContentDialog;
using pole::ui::ContentDialogResult;
using pole::ui::DecayCalculator;
using pole::DecayPlan;
using norv::test::FakeDocumentOpener;
using norv::test::findButton;

// Thrown by a commit callback below, to show that the exception's own text reaches the user
// unshortened.
constexpr const char* tooLong =
    "Calculator comments would exceed 255 characters. Shorten Comments before committing. No calculator changes "
    "were applied.";

// Cells for 40-inch poles: Table 1 at 25.0, exterior pockets 3 x 1 and 3 x 2.
pole::decay::Reference smallReference() {
    // Apart from Table 1, the cells apply at 40 inches only, so a calculator opened at 41 has no
    // pocket values to offer. The 3 x 2 exterior pocket deducts 4 inches and the 2 inch heart rot
    // shell 3.2.
    return pole::decay::loadDecayReference(
        "table,low,high,a,b,value\nT1D,14,120,0,0,25\nT1E,14,120,0,0,25\n"
        "T2,40,40,3,1,2.5\nT2,40,40,3,2,4\nT3,40,40,2,0,3.2\nT4,40,40,3,1,11\n");
}

class DecayCalculatorTest : public norv::test::ScreenTest {
protected:
    DecayCalculatorTest() {
        // This is the phone-sized window that the layout test measures the dialog against.
        owner.resize(390, 844);
        owner.show();
    }
    ~DecayCalculatorTest() override {
        // A test that stops early at a failed assertion leaves its dialog open. It is rejected
        // here, and the task is then run to its end while the calculator and the owner window
        // still exist, since members are destroyed only after this body.
        if (dialog && dialog->isVisible()) dialog->reject();
        if (shown) QCoro::waitFor(*shown);
    }

    // A calculator on the owner window whose dialog is showing.
    void open(DecayCalculator::CommitCallback commit, std::int32_t original = 40,
              std::filesystem::path bulletin = "/nonexistent/UEP_Bulletin_1730B-121.pdf") {
        // The opener is shared, so a test can still read what was opened. It is taken at
        // construction: replacing the fixture's opener affects only calculators opened afterwards.
        calculator = std::make_shared<DecayCalculator>(&owner, std::move(bulletin), original, smallReference(),
                                                       std::move(commit), opener);
        dialog = &calculator->dialog();
        // The task is kept because the dialog's result is read from it, and because the destructor
        // waits on it.
        shown = std::make_unique<QCoro::Task<ContentDialogResult>>(pole::ui::showContentDialog(*dialog));
    }

    bool press(const QString& name) {
        QAbstractButton* button = findButton(dialog, name);
        if (!button) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    void pressAll(std::initializer_list<const char*> names) {
        // A failed ASSERT leaves only this helper, not the calling test, so the remaining names
        // are skipped and the test goes on to its next check.
        for (const char* name : names) ASSERT_TRUE(press(QString::fromUtf8(name))) << name;
    }

    // A shown button, enabled or not.
    QPushButton* shownButton(const QString& name) const {
        // Visibility is asked relative to the dialog, so buttons on screens that are not showing
        // are left out.
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isVisibleTo(dialog) && button->accessibleName() == name) return button;
        return nullptr;
    }

    QStringList shownTexts() const {
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisibleTo(dialog)) texts << label->text();
        return texts;
    }

    // The focused control's name, once the focus is inside the dialog.
    QString focusedName() {
        waitUntilFocused();
        QWidget* focused = QApplication::focusWidget();
        // A focus outside the dialog gives a readable marker, so a failed comparison says what
        // went wrong.
        return focused && dialog->isAncestorOf(focused) ? focused->accessibleName() : QStringLiteral("<outside>");
    }

    void waitUntilFocused() {
        norv::test::waitUntil([this] { return dialog->isAncestorOf(QApplication::focusWidget()); });
    }

    // A key on the focused control, as a keyboard sends it.
    void key(Qt::Key code) {
        // Keys go to whichever widget has the focus, not to the dialog, so the focus must have
        // arrived first.
        waitUntilFocused();
        QTest::keyClick(QApplication::focusWidget(), code);
    }

    // Tab until the control of that name has the focus; false after a lap.
    bool tabTo(const QString& name) {
        // The bound ends the search when the control is absent or cannot take the focus, where an
        // open loop would tab around for ever.
        for (int stop = 0; stop < 40; ++stop) {
            if (focusedName() == name) return true;
            key(Qt::Key_Tab);
        }
        return false;
    }

    bool closed() {
        return norv::test::waitUntil([this] { return !dialog || !dialog->isVisible(); });
    }

    // Declared before the calculator and so destroyed after it: the owner window outlives the
    // dialog shown on it.
    QWidget owner;
    std::shared_ptr<FakeDocumentOpener> opener = std::make_shared<FakeDocumentOpener>(true);
    std::shared_ptr<DecayCalculator> calculator;
    ContentDialog* dialog = nullptr;
    std::unique_ptr<QCoro::Task<ContentDialogResult>> shown;
};

TEST_F(DecayCalculatorTest, ShellRotFromTheKeypadIsCommitted) {
    std::vector<DecayPlan> plans;
    open([&plans](const DecayPlan& plan) {
        plans.push_back(plan);
        return true;
    });
    EXPECT_EQ(norv::test::titleOf(dialog), "Circumference Calculator");
    EXPECT_TRUE(shownTexts().contains("Original circumference: 40 in"));
    EXPECT_TRUE(shownTexts().contains("Eff Circ 40"));
    ASSERT_NE(shownButton("Commit"), nullptr);
    // With no area entered there is nothing to commit.
    EXPECT_FALSE(shownButton("Commit")->isEnabled());

    pressAll({"Add Area", "SHELL ROT", "DEPTH", "1", ".", "5"});
    EXPECT_TRUE(shownTexts().contains("1.5"));
    pressAll({"ACCEPT"});
    // Named by what it shows.
    ASSERT_NE(shownButton("DEPTH 1.5"), nullptr);
    EXPECT_EQ(shownButton("DEPTH 1.5")->text(), "DEPTH 1.5");
    pressAll({"ACCEPT"});
    // 40 - 2 pi 1.5 = 30.6, above Table 1: no disposition.
    EXPECT_TRUE(shownTexts().contains("Eff Circ 30")) << shownTexts().join('|').toStdString();
    pressAll({"Commit"});

    ASSERT_TRUE(closed());
    EXPECT_TRUE(calculator->committed());
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].input.original, 40);
    // Only the type and the depth were pressed. The depth of 1.5 is stored as 15, and the 4 and N
    // are what the editor fills in by itself.
    EXPECT_EQ(plans[0].input.areas, (std::vector<Area>{{0, 15, 0, 4, 'N'}}));
    // The fraction is dropped, not rounded: 30.58 gives 30.
    EXPECT_EQ(plans[0].evaluation.effective, 30);
    EXPECT_EQ(plans[0].evaluation.disposition, "");
    EXPECT_TRUE(plans[0].renderDiagram);
    EXPECT_EQ(QCoro::waitFor(*shown), ContentDialogResult::None);
}

TEST_F(DecayCalculatorTest, FailedCommitsKeepTheDialogOpen) {
    struct Case {
        std::function<bool(const DecayPlan&)> commit;
        QString status;
    };
    // A commit can fail in two ways. Returning false gives a fixed text that points to the
    // application status, while an exception adds its own message to the status line.
    const Case cases[] = {
        {[](const DecayPlan&) { return false; }, "Unable to save. Existing record retained; see application status."},
        {[](const DecayPlan&) -> bool { throw std::runtime_error(tooLong); },
         QStringLiteral("Unable to save: ") + tooLong},
    };
    for (const auto& c : cases) {
        open(c.commit);
        // Choosing the 2 from the list returns to the editor at once, so the single ACCEPT belongs
        // to the area.
        pressAll({"Add Area", "HEART ROT", "SHELL THICK", "2", "ACCEPT", "Commit"});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(shownTexts().contains(c.status)) << shownTexts().join('|').toStdString();
        EXPECT_FALSE(calculator->committed());
        // Dismiss stores nothing.
        pressAll({"Dismiss"});
        ASSERT_TRUE(closed());
        EXPECT_FALSE(calculator->committed());
    }
}

TEST_F(DecayCalculatorTest, EscapeDismissesToo) {
    int commits = 0;
    // This callback would succeed if called, so a count of 0 shows that Escape never reached it.
    open([&commits](const DecayPlan&) { return ++commits > 0; });
    pressAll({"Add Area", "HEART ROT", "SHELL THICK", "2", "ACCEPT"});
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(closed());
    EXPECT_EQ(commits, 0);
}

TEST_F(DecayCalculatorTest, AdvancedOpensTheBulletin) {
    const auto present = dataFolder() / "UEP_Bulletin_1730B-121.pdf";
    norv::test::writeFile(present, "%PDF-1.4\n");
    struct Case {
        const char* name;
        std::filesystem::path bulletin;
        bool launches;
        bool opened;
    };
    // The first two cases have a working viewer but no file to give it; the third has a file but a
    // viewer that fails. All three show the same message, and only the last case shows none.
    const Case cases[] = {
        {"not shipped", dataFolder() / "missing.pdf", true, false},
        {"a folder", dataFolder(), true, false},
        {"no viewer", present, false, false},
        {"opened", present, true, true},
    };
    const QString failure = "PDF could not be opened. Check the local file and default PDF viewer.";
    for (const auto& c : cases) {
        // The opener must be replaced before open(), which passes it to the new calculator.
        opener = std::make_shared<FakeDocumentOpener>(c.launches);
        open([](const DecayPlan&) { return true; }, 40, c.bulletin);
        pressAll({"Advanced"});
        EXPECT_EQ(shownTexts().contains(failure), !c.opened) << c.name;
        if (c.launches && !c.opened) {
            EXPECT_TRUE(opener->opened.empty()) << c.name << ": a missing file never reaches the viewer";
        }
        pressAll({"Dismiss"});
        ASSERT_TRUE(closed());
    }
    // The opener here is the one from the last case, so exactly one launch is expected.
    EXPECT_EQ(opener->opened, (std::vector<std::filesystem::path>{present}));
}

TEST_F(DecayCalculatorTest, OneExteriorPocketAtMost) {
    open([](const DecayPlan&) { return true; });
    pressAll({"Add Area", "EXT DP", "WIDTH", "3", "DEPTH", "2"});
    ASSERT_NE(shownButton("WIDTH 3"), nullptr);
    EXPECT_EQ(shownButton("WIDTH 3")->text(), "WIDTH 3");
    ASSERT_NE(shownButton("DEPTH 2"), nullptr);
    EXPECT_EQ(shownButton("DEPTH 2")->text(), "DEPTH 2");
    pressAll({"ACCEPT"});
    // The 3 x 2 cell holds 4, and 40 - 4 = 36.
    EXPECT_TRUE(shownTexts().contains("Eff Circ 36"));
    pressAll({"Add Area"});
    ASSERT_NE(shownButton("EXT DP"), nullptr);
    // The limit applies to exterior pockets alone, so only their button is disabled and the other
    // types stay open.
    EXPECT_FALSE(shownButton("EXT DP")->isEnabled());
    EXPECT_TRUE(shownButton("SHELL ROT")->isEnabled());
    EXPECT_TRUE(shownButton("ENCL DP")->isEnabled());
}

TEST_F(DecayCalculatorTest, HeartRotShellsAndMissingTableValues) {
    open([](const DecayPlan&) { return true; });
    pressAll({"Add Area", "HEART ROT", "SHELL THICK"});
    // Only the 2 comes from the reference. The two smaller shells are offered without a T3 cell
    // and carry their verdict in the label.
    for (const char* value : {"1 or less (DANGER)", "1.5 (REJECT)", "2"})
        EXPECT_NE(shownButton(QString::fromUtf8(value)), nullptr) << value;
    // One per row: each takes the whole width.
    EXPECT_EQ(shownButton("1.5 (REJECT)")->width(), shownButton("2")->width());
    EXPECT_GT(shownButton("2")->width(), dialog->width() / 2);
    pressAll({"Dismiss"});
    ASSERT_TRUE(closed());

    // At 41 inches the T4 cell, which covers 40 to 40, no longer applies.
    open([](const DecayPlan&) { return true; }, 41);
    pressAll({"Add Area", "ENCL DP", "DIAMETER"});
    EXPECT_TRUE(shownTexts().contains("No table values available for this circumference and dimension."));
    // BACK returns to the editor with no diameter chosen, so ACCEPT must refuse the empty area and
    // keep the editor open with a message.
    pressAll({"BACK", "ACCEPT"});
    EXPECT_TRUE(shownTexts().contains("Enter positive dimensions, in tenths of an inch."));
}

TEST_F(DecayCalculatorTest, EveryScreenFitsAPhoneWindow) {
    open([](const DecayPlan&) { return true; });
    const auto checkScreen = [this](const char* screen) {
        // Pending layout and resize events have to run first, or the sizes of the previous screen
        // would be measured.
        QCoreApplication::processEvents();
        norv::test::screenshot(QStringLiteral("calculator-") + screen);
        EXPECT_LE(dialog->width(), 390 - 24) << screen;
        EXPECT_LE(dialog->height(), 844 - 12) << screen;
        // Inside the window and centred on it, also after it grew.
        const QRect window = owner.geometry();
        const QRect box = dialog->frameGeometry();
        EXPECT_GE(box.left(), window.left()) << screen;
        EXPECT_LE(box.right(), window.right()) << screen;
        EXPECT_GE(box.top(), window.top()) << screen;
        EXPECT_LE(box.bottom(), window.bottom()) << screen;
        // One pixel is allowed because halving an odd difference in width cannot centre exactly.
        EXPECT_LE(std::abs(box.center().x() - window.center().x()), 1) << screen;
        // Nothing under the scroll bar or cut.
        auto* scroller = dialog->findChild<QScrollArea*>();
        ASSERT_NE(scroller, nullptr);
        EXPECT_LE(scroller->widget()->width(), scroller->viewport()->width()) << screen;
        EXPECT_GE(scroller->width(), dialog->width() - 48 - 2) << screen << ": the content takes the dialog's width";
        EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0) << screen << ": scrolls although the window has room";
        for (QLabel* text : dialog->findChildren<QLabel*>()) {
            if (!text->isVisibleTo(dialog) || text->text().isEmpty()) continue;
            // A wrapped label's height depends on the width it was given, so its size hint alone
            // would not show that lines are cut.
            const int needed = text->wordWrap() ? text->heightForWidth(text->width()) : text->sizeHint().height();
            EXPECT_GE(text->height(), needed) << screen << ": " << text->text().toStdString() << " is cut";
            // Labels outside the scrolled area cannot lie under its scroll bar.
            if (!scroller->viewport()->isAncestorOf(text)) continue;
            EXPECT_LE(text->mapTo(scroller->viewport(), QPoint(text->width(), 0)).x(), scroller->viewport()->width())
                << screen << ": " << text->text().toStdString() << " is under the scroll bar";
        }
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(dialog)) continue;
            EXPECT_GE(button->height(), 48) << screen << ": " << button->text().toStdString();
            // The text must fit on the button with 12 pixels to spare.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 12, button->width())
                << screen << ": " << button->text().toStdString();
            EXPECT_FALSE(button->accessibleName().isEmpty()) << screen;
        }
    };
    checkScreen("summary");
    pressAll({"Add Area"});
    checkScreen("types");
    pressAll({"SHELL ROT", "Half"});
    checkScreen("shell rot editor");
    pressAll({"DEPTH"});
    checkScreen("keypad");
    // The first BACK leaves the keypad for the shell rot editor and the second leaves the editor
    // for the type list, where ENCL DP can be pressed.
    pressAll({"BACK", "BACK", "ENCL DP"});
    checkScreen("enclosed pocket editor");
}

// A whole area by keys alone: after each press the focus stays on the
// control pressed (drawn anew), goes to the first control of a screen that
// opens, and back to the control that opened a screen left; it never falls
// onto Dismiss, so another Enter never closes the dialog with the work.
TEST_F(DecayCalculatorTest, TheKeyboardFocusFollowsEachPress) {
    int commits = 0;
    open([&commits](const DecayPlan&) { return ++commits > 0; });
    struct Step {
        const char* to;  // Tab to this control first, unless empty
        Qt::Key key;
        const char* focused;  // afterwards; empty once the dialog closes
        const char* shows;    // a text shown afterwards (the keypad's read-out), if given
    };
    // The steps form one chain, each starting from the focus left by the one before. Backspace
    // empties the whole entry, so 2.9 goes straight to the prompt; a comma types a point; a second
    // decimal is ignored, so 1.5 stays. Opening DEPTH again shows the stored 1.5, and leaving by
    // BACK keeps it.
    const Step steps[] = {
        {"Add Area", Qt::Key_Space, "SHELL ROT", nullptr},
        {"", Qt::Key_Return, "Full", nullptr},
        {"Half", Qt::Key_Space, "Half", nullptr},
        {"S", Qt::Key_Return, "S", nullptr},
        {"Full", Qt::Key_Space, "Full", nullptr},
        {"DEPTH", Qt::Key_Return, "7", "Enter inches"},
        // The keyboard's digits, point and Backspace type on the keypad;
        // the focus stays where it is.
        {"", Qt::Key_2, "7", "2"},
        {"", Qt::Key_Period, "7", "2."},
        {"", Qt::Key_9, "7", "2.9"},
        {"", Qt::Key_Backspace, "7", "Enter inches"},
        {"", Qt::Key_1, "7", "1"},
        {"", Qt::Key_Comma, "7", "1."},
        {"", Qt::Key_5, "7", "1.5"},
        {"", Qt::Key_1, "7", "1.5"},  // one decimal at most
        {"ACCEPT", Qt::Key_Return, "DEPTH 1.5", nullptr},
        {"", Qt::Key_Return, "7", "1.5"},
        {"BACK", Qt::Key_Space, "DEPTH 1.5", nullptr},
        {"ACCEPT", Qt::Key_Return, "Add Area", "Eff Circ 30"},
        // Another Enter starts another area; the dialog stays open.
        {"", Qt::Key_Return, "SHELL ROT", nullptr},
        {"BACK", Qt::Key_Return, "Add Area", nullptr},
        {"Commit", Qt::Key_Return, "", nullptr},
    };
    for (std::size_t index = 0; index < std::size(steps); ++index) {
        const Step& step = steps[index];
        SCOPED_TRACE(::testing::Message() << "step " << index << ": " << step.to << ", then " << step.focused);
        if (*step.to) {
            ASSERT_TRUE(tabTo(QString::fromUtf8(step.to))) << "Tab never reaches it";
        }
        key(step.key);
        // The last step commits and closes the dialog, so its focus can no longer be checked;
        // closed() waits for the end below.
        if (!*step.focused) break;
        ASSERT_TRUE(dialog->isVisible());
        // Lets the new screen be built before the focus is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(focusedName().toStdString(), step.focused);
        if (step.shows) {
            EXPECT_TRUE(shownTexts().contains(step.shows)) << shownTexts().join('|').toStdString();
        }
    }
    ASSERT_TRUE(closed());
    // One commit in all shows that none of the earlier Enter presses landed on Commit.
    EXPECT_EQ(commits, 1);
    EXPECT_TRUE(calculator->committed());
}

TEST_F(DecayCalculatorTest, ColouredButtonsKeepTheirColour) {
    open([](const DecayPlan&) { return true; });
    const auto colourOf = [this](const char* name) {
        QPushButton* button = shownButton(name);
        // The sample lies near the left edge at half height, clear of the rounded corners and of
        // centred text. A missing button gives an invalid colour, which equals none of the
        // expected ones.
        return button ? button->grab().toImage().pixelColor(5, button->height() / 2) : QColor();
    };
    EXPECT_EQ(colourOf("Add Area"), QColor(0x00, 0x67, 0xC0));
    pressAll({"Add Area", "HEART ROT", "SHELL THICK"});
    // Values to choose are blue like Add Area, while the buttons that confirm, ACCEPT and Commit,
    // are green.
    EXPECT_EQ(colourOf("2"), QColor(0x00, 0x67, 0xC0));
    pressAll({"2"});
    EXPECT_EQ(colourOf("ACCEPT"), QColor(0x10, 0x7C, 0x41));
    pressAll({"ACCEPT"});
    EXPECT_EQ(colourOf("Commit"), QColor(0x10, 0x7C, 0x41));
    EXPECT_NE(colourOf("Advanced"), QColor(0x10, 0x7C, 0x41));
}

}  // namespace
