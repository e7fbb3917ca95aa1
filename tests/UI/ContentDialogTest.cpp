/*
 * Drives real dialogs through opening, waiting and closing, and checks where they lie over the
 * program's window. A typical test calls showContentDialog(), which shows the dialog and returns a
 * pending task, then closes the dialog by a button or key and reads the result with
 * QCoro::waitFor. Failures thrown by handlers and detached actions are checked through the
 * reporters and the log; the application's recorder is shared, so tests that read it clear it
 * first. The placement tests share a fixture that owns the window, and they poll until the
 * geometry settles, since moves and resizes may take several turns of the event loop.
 */
#include "RecordingFailureReporter.h"
#include "ScreenTest.h"
#include "UI/Detached.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

using namespace pole;
using namespace pole::ui;
using norv::test::applicationFailures;
using norv::test::pressDialogButton;
using norv::test::waitForDialog;

// The three texts double as handles, since the tests press buttons by their text. The dialog has
// no parent, so the returned pointer is its only owner; one test relies on that to release it and
// delete it during the wait.
std::unique_ptr<ContentDialog> dialogWithThreeButtons() {
    auto dialog = std::make_unique<ContentDialog>();
    dialog->setTitle("Restore backup?");
    dialog->setContent(wrappedText("Replace the records?"));
    dialog->setPrimaryButtonText("Restore");
    dialog->setSecondaryButtonText("Later");
    dialog->setCloseButtonText("Cancel");
    return dialog;
}

using ContentDialogTest = norv::test::ScreenTest;

TEST_F(ContentDialogTest, ButtonsShowOnlyWithTextAndAreNamedByIt) {
    ContentDialog dialog;
    dialog.setCloseButtonText("Dismiss");
    dialog.open();
    EXPECT_FALSE(dialog.primaryButton()->isVisible());
    EXPECT_FALSE(dialog.secondaryButton()->isVisible());
    EXPECT_TRUE(dialog.closeButton()->isVisible());
    EXPECT_EQ(dialog.closeButton()->accessibleName(), "Dismiss");
    // The rule also holds while the dialog is open: taking the text away hides the button at once,
    // without reopening.
    dialog.setCloseButtonText("");
    EXPECT_FALSE(dialog.closeButton()->isVisible());
    dialog.reject();
}

TEST_F(ContentDialogTest, TextButtonsAreTouchTargets) {
    auto dialog = dialogWithThreeButtons();
    dialog->open();
    for (QPushButton* button : {dialog->primaryButton(), dialog->secondaryButton(), dialog->closeButton()}) {
        // Visibility is asserted first because the height of a hidden button says nothing about
        // its size on the screen.
        ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
        EXPECT_GE(button->height(), 48) << button->text().toStdString();
    }
    dialog->reject();
}

TEST_F(ContentDialogTest, EachWayOfClosingGivesItsResult) {
    struct Case {
        const char* how;
        std::function<void(ContentDialog&)> close;
        ContentDialogResult expected;
    };
    const std::vector<Case> cases = {
        {"primary", [](ContentDialog&) { pressDialogButton("Restore"); }, ContentDialogResult::Primary},
        {"secondary", [](ContentDialog&) { pressDialogButton("Later"); }, ContentDialogResult::Secondary},
        {"close button", [](ContentDialog&) { pressDialogButton("Cancel"); }, ContentDialogResult::None},
        {"escape", [](ContentDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, ContentDialogResult::None},
        {"window close", [](ContentDialog& d) { d.close(); }, ContentDialogResult::None},
        {"hide", [](ContentDialog& d) { d.reject(); }, ContentDialogResult::None},
    };
    for (const Case& c : cases) {
        auto dialog = dialogWithThreeButtons();
        // The spies are connected before the dialog opens, so that every signal is counted. Each
        // way of closing must finish exactly once, and only the primary button may emit accepted;
        // the secondary one finishes without it.
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        auto task = showContentDialog(*dialog);
        ASSERT_EQ(waitForDialog(), dialog.get()) << c.how;
        // The dialog closes before anything waits for the task, so the task has to keep the result
        // until waitFor asks for it.
        c.close(*dialog);
        EXPECT_EQ(QCoro::waitFor(task), c.expected) << c.how;
        EXPECT_FALSE(dialog->isVisible()) << c.how;
        EXPECT_EQ(finished.count(), 1) << c.how;
        EXPECT_EQ(accepted.count(), c.expected == ContentDialogResult::Primary ? 1 : 0) << c.how;
    }
}

TEST_F(ContentDialogTest, EnterPressesTheDefaultButton) {
    auto dialog = dialogWithThreeButtons();
    dialog->setDefaultButton(ContentDialogButton::Secondary);
    auto task = showContentDialog(*dialog);
    // The key goes to the dialog itself and not to a button, so the choice of Secondary must come
    // from the default button setting.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_EQ(QCoro::waitFor(task), ContentDialogResult::Secondary);
}

// A confirmation whose default is its safe answer opens with the focus on
// that answer: Return and Space, pressed at once, give it.
TEST_F(ContentDialogTest, AConfirmationOpensOnItsDefaultAnswer) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QWidget window;
        window.show();
        ContentDialog dialog(&window);
        dialog.setTitle("Are you sure you want to delete this image?");
        dialog.setPrimaryButtonText("Yes");
        dialog.setCloseButtonText("Cancel");
        dialog.setDefaultButton(ContentDialogButton::Close);
        auto task = showContentDialog(dialog);
        // QApplication::focusWidget() gives only the focus widget of the active window, so reading
        // it before activation could yield null or a widget of another window.
        ASSERT_TRUE(norv::test::waitUntil([&] { return dialog.isActiveWindow(); }));
        EXPECT_EQ(QApplication::focusWidget(), dialog.closeButton());
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(QCoro::waitFor(task), ContentDialogResult::None) << QKeySequence(key).toString().toStdString();
    }
}

TEST_F(ContentDialogTest, PrimaryHandlerCanKeepTheDialogOpen) {
    auto dialog = dialogWithThreeButtons();
    int clicks = 0;
    dialog->setPrimaryButtonClick([&](ContentDialogButtonClickEventArgs& args) {
        ++clicks;
        // The first press sets cancel and keeps the dialog open; on the second press clicks is 2,
        // cancel is false and the dialog closes with Primary.
        args.cancel = clicks == 1;
    });
    auto task = showContentDialog(*dialog);
    ASSERT_TRUE(pressDialogButton("Restore"));
    // Pending events run before the check, so a close that was merely queued would be noticed
    // here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(task.isReady());
    ASSERT_TRUE(pressDialogButton("Restore"));
    EXPECT_EQ(QCoro::waitFor(task), ContentDialogResult::Primary);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ContentDialogTest, FailingPrimaryHandlerIsReportedAndTheDialogStaysOpen) {
    applicationFailures().clear();
    auto dialog = dialogWithThreeButtons();
    // A throwing handler has the same effect on the dialog as a cancelled click. This exception
    // carries no error code, which is why the log line shows code zero.
    dialog->setPrimaryButtonClick([](ContentDialogButtonClickEventArgs&) { throw std::runtime_error("Save failed: disk full"); });
    auto task = showContentDialog(*dialog);
    ASSERT_TRUE(pressDialogButton("Restore"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(applicationFailures().messages(), std::vector<std::string>{"Save failed: disk full"});
    EXPECT_NE(logText().find("UI unhandled exception code=0x00000000 Save failed: disk full"), std::string::npos);
    // The dialog must remain usable after the failure: Cancel still ends the wait normally.
    ASSERT_TRUE(pressDialogButton("Cancel"));
    EXPECT_EQ(QCoro::waitFor(task), ContentDialogResult::None);
}

TEST_F(ContentDialogTest, DestroyingAnOpenDialogEndsTheWaitWithNone) {
    // Ownership is released because the timer deletes the dialog; a smart pointer still holding it
    // would delete it a second time.
    auto* dialog = dialogWithThreeButtons().release();
    auto task = showContentDialog(*dialog);
    // The zero timer fires only when the event loop runs, which happens inside waitFor, so the
    // dialog is destroyed while the task is waiting on it.
    QTimer::singleShot(0, [dialog] { delete dialog; });
    EXPECT_EQ(QCoro::waitFor(task), ContentDialogResult::None);
}

TEST_F(ContentDialogTest, ContentCanBeTakenBackOut) {
    ContentDialog dialog;
    QWidget* first = wrappedText("first");
    dialog.setContent(first);
    EXPECT_EQ(dialog.content(), first);
    QWidget* taken = dialog.takeContent();
    EXPECT_EQ(taken, first);
    // Taking the content out also hands over its ownership. Without a parent nobody else deletes
    // the widget, so the test does.
    EXPECT_EQ(taken->parent(), nullptr);
    EXPECT_EQ(dialog.content(), nullptr);
    delete taken;
}

// Owns an action that fails after it waited for a dialog; its report reads
// the busy flag the action's guard clears.
struct Exporter {
    bool busy = false;
    bool restored = false;
    // Starts as true, the failing value, so the test passes only if a report really ran and found
    // busy already cleared.
    bool busyWhenReported = true;
    std::vector<std::string> reports;

    FailureReporter failureReporter() {
        // The reporter captures this object by pointer, so the exporter must live until its report
        // has been delivered.
        return [this](const std::string& text) {
            reports.push_back(text);
            busyWhenReported = busy;
        };
    }

    Detached failingAction() {
        // The guard is declared before the dialog and so is destroyed after it. Both go when the
        // exception leaves the body, which is before the coroutine's promise sees the failure; the
        // reporter therefore finds busy false.
        struct Guard {
            Exporter& owner;
            ~Guard() {
                owner.busy = false;
                owner.restored = true;
            }
        } guard{*this};
        busy = true;
        ContentDialog dialog;
        dialog.setCloseButtonText("Dismiss");
        dialog.open();
        co_await dialog.closed();
        throw std::runtime_error("Export failed");
    }
};

TEST_F(ContentDialogTest, DetachedActionFailureIsLoggedAndReportedAfterCleanUp) {
    applicationFailures().clear();
    Exporter exporter;
    exporter.failingAction();
    // The body runs as far as its first wait before the call returns, so the flag is already set
    // and the dialog is open for the button press below.
    EXPECT_TRUE(exporter.busy);
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    ASSERT_TRUE(norv::test::waitUntil([&] { return !exporter.reports.empty(); }));
    EXPECT_TRUE(exporter.restored);
    EXPECT_FALSE(exporter.busyWhenReported);
    EXPECT_EQ(exporter.reports, std::vector<std::string>{"Export failed"});
    EXPECT_TRUE(applicationFailures().reports().empty()) << "the owner reports it, not the application";
    EXPECT_NE(logText().find("UI unhandled exception code=0x00000000 Export failed"), std::string::npos);
}

}  // namespace

// A dialog opened from a dialog is centred on the program's window, not on
// the dialog below it, and every open dialog follows the window when it
// changes size.
class DialogPlacementTest : public norv::test::ScreenTest {
protected:
    // Inside the test's screen.
    DialogPlacementTest() {
        window.setGeometry(0, 0, 780, 580);
        window.show();
    }
    // QRect::center() works from the last pixel inside the rectangle: for a width of 780 starting
    // at 0 it gives 389, where this gives 390. Using one formula for both rectangles keeps the
    // comparison consistent.
    static QPoint centreOf(const QRect& rect) { return rect.topLeft() + QPoint(rect.width() / 2, rect.height() / 2); }
    // An empty area stands for the window's current geometry, read anew on each call so that
    // polling follows a resize. One pixel of tolerance absorbs halving: a frame 341 wide placed at
    // 219 in a width of 780 has its centre at 389, not 390.
    bool centredInside(const QWidget& dialog, QRect area = {}) const {
        if (area.isEmpty()) area = window.geometry();
        const QRect frame = dialog.frameGeometry();
        const QPoint offset = centreOf(frame) - centreOf(area);
        return area.contains(frame) && std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
    }

    // Dialogs on a test's stack are destroyed before the fixture, so the window never deletes them
    // as its children.
    QWidget window;
};

TEST_F(DialogPlacementTest, NestedDialogsAreCentredOnTheProgramsWindow) {
    auto* outer = new ContentDialog(&window);
    outer->setTitle("Outer");
    outer->setContent(wrappedText("Small"));
    outer->resize(340, 200);
    outer->open();
    ASSERT_TRUE(norv::test::waitUntil([&] { return outer->isVisible() && centredInside(*outer); }));

    auto* inner = new ContentDialog(outer);
    inner->setTitle("Inner");
    auto* content = new QWidget;
    // The content is larger than the whole outer dialog of 340 by 200, so an inner dialog confined
    // to the one below it would fail the width check.
    content->setMinimumSize(480, 300);
    inner->setContent(content);
    inner->open();
    ASSERT_TRUE(norv::test::waitUntil([&] { return inner->isVisible(); }));
    EXPECT_TRUE(norv::test::waitUntil([&] { return centredInside(*inner); }))
        << "inner at " << inner->frameGeometry().x() << "," << inner->frameGeometry().y() << " "
        << inner->width() << "x" << inner->height();
    EXPECT_GE(inner->width(), 480) << "not squeezed into the dialog below it";

    // The centre moves from 390, 290 to 360, 280, well beyond the tolerance of one pixel, so both
    // dialogs have to move to pass.
    window.setGeometry(0, 0, 720, 560);
    EXPECT_TRUE(norv::test::waitUntil([&] { return centredInside(*inner) && centredInside(*outer); }))
        << "the dialogs follow the window's new size";
    inner->reject();
    outer->reject();
    // The inner dialog is a child of the outer one and must be deleted first; deleting the outer
    // one would take the inner with it and leave this pointer dangling.
    delete inner;
    delete outer;
}

// A window held wider and taller than the screen: its dialog lies over the
// part of it that is on the screen.
TEST_F(DialogPlacementTest, OverAWindowLargerThanTheScreenADialogIsCentredOnItsPartOnTheScreen) {
    const QRect screen = window.screen()->availableGeometry();
    // The window's own centre lies 200 pixels right of and 100 below the screen's centre, so a
    // dialog centred on the whole window cannot pass the check against the screen.
    window.setGeometry(screen.left(), screen.top(), screen.width() + 400, screen.height() + 200);
    ContentDialog dialog(&window);
    dialog.setTitle("Leave?");
    dialog.setContent(wrappedText("Unsaved edits will be discarded."));
    dialog.setPrimaryButtonText("Leave");
    dialog.setCloseButtonText("Stay");
    dialog.open();
    EXPECT_TRUE(norv::test::waitUntil([&] { return dialog.isVisible() && centredInside(dialog, screen); }))
        << "at " << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y() << " on a screen "
        << screen.width() << "x" << screen.height();
}

// Qt lays a new window out at its preferred width, then makes it narrower
// with the height it had: a dialog with no minimum of its own narrowed to a
// narrow window grows to what its wrapped text needs there, and its buttons
// stay whole and apart.
TEST_F(DialogPlacementTest, ADialogNarrowedToAWindowGrowsToItsWrappedText) {
    window.setGeometry(0, 0, 390, 580);
    ContentDialog dialog(&window);
    dialog.setMinimumWidth(0);
    dialog.setTitle("Leave unsaved changes?");
    const QString sentence = "The saved template will be kept. Unsaved edits will be discarded. ";
    QLabel* text = wrappedText(sentence.repeated(4));
    dialog.setContent(text);
    dialog.setPrimaryButtonText("Leave");
    dialog.setCloseButtonText("Stay");
    dialog.open();
    ASSERT_TRUE(norv::test::waitUntil([&] { return dialog.isVisible() && centredInside(dialog); }));
    EXPECT_LE(dialog.width(), 390);
    // The needed height is asked for at the label's final width, because wrapping to fewer
    // characters a line takes more lines than the preferred width did.
    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "the text's last lines are cut";
    const QRect leave = dialog.primaryButton()->geometry();
    const QRect stay = dialog.closeButton()->geometry();
    EXPECT_FALSE(leave.intersects(stay));
    EXPECT_FALSE(text->geometry().intersects(leave) || text->geometry().intersects(stay));
    EXPECT_TRUE(dialog.rect().contains(leave) && dialog.rect().contains(stay));
}
