#include "RecordingFailureReporter.h"
#include "ScreenTest.h"
#include "UI/Detached.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/Widgets.h"

#include <QPushButton>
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
    dialog.setCloseButtonText("");
    EXPECT_FALSE(dialog.closeButton()->isVisible());
    dialog.reject();
}

TEST_F(ContentDialogTest, TextButtonsAreTouchTargets) {
    auto dialog = dialogWithThreeButtons();
    dialog->open();
    for (QPushButton* button : {dialog->primaryButton(), dialog->secondaryButton(), dialog->closeButton()}) {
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
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        auto task = showContentDialog(*dialog);
        ASSERT_EQ(waitForDialog(), dialog.get()) << c.how;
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
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_EQ(QCoro::waitFor(task), ContentDialogResult::Secondary);
}

TEST_F(ContentDialogTest, PrimaryHandlerCanKeepTheDialogOpen) {
    auto dialog = dialogWithThreeButtons();
    int clicks = 0;
    dialog->setPrimaryButtonClick([&](ContentDialogButtonClickEventArgs& args) {
        ++clicks;
        args.cancel = clicks == 1;
    });
    auto task = showContentDialog(*dialog);
    ASSERT_TRUE(pressDialogButton("Restore"));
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
    dialog->setPrimaryButtonClick([](ContentDialogButtonClickEventArgs&) { throw std::runtime_error("Save failed: disk full"); });
    auto task = showContentDialog(*dialog);
    ASSERT_TRUE(pressDialogButton("Restore"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(applicationFailures().messages(), std::vector<std::string>{"Save failed: disk full"});
    EXPECT_NE(logText().find("UI unhandled exception code=0x00000000 Save failed: disk full"), std::string::npos);
    ASSERT_TRUE(pressDialogButton("Cancel"));
    EXPECT_EQ(QCoro::waitFor(task), ContentDialogResult::None);
}

TEST_F(ContentDialogTest, DestroyingAnOpenDialogEndsTheWaitWithNone) {
    auto* dialog = dialogWithThreeButtons().release();
    auto task = showContentDialog(*dialog);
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
    EXPECT_EQ(taken->parent(), nullptr);
    EXPECT_EQ(dialog.content(), nullptr);
    delete taken;
}

// Owns an action that fails after it waited for a dialog; its report reads
// the busy flag the action's guard clears.
struct Exporter {
    bool busy = false;
    bool restored = false;
    bool busyWhenReported = true;
    std::vector<std::string> reports;

    FailureReporter failureReporter() {
        return [this](const std::string& text) {
            reports.push_back(text);
            busyWhenReported = busy;
        };
    }

    Detached failingAction() {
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
    DialogPlacementTest() {
        window.setGeometry(0, 0, 1280, 800);
        window.show();
    }
    static QPoint centreOf(const QRect& rect) { return rect.topLeft() + QPoint(rect.width() / 2, rect.height() / 2); }
    bool centredInside(const QWidget& dialog) const {
        const QRect frame = dialog.frameGeometry();
        const QPoint offset = centreOf(frame) - centreOf(window.geometry());
        return window.geometry().contains(frame) && std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
    }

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
    content->setMinimumSize(480, 300);
    inner->setContent(content);
    inner->open();
    ASSERT_TRUE(norv::test::waitUntil([&] { return inner->isVisible(); }));
    EXPECT_TRUE(norv::test::waitUntil([&] { return centredInside(*inner); }))
        << "inner at " << inner->frameGeometry().x() << "," << inner->frameGeometry().y() << " "
        << inner->width() << "x" << inner->height();
    EXPECT_GE(inner->width(), 480) << "not squeezed into the dialog below it";

    window.setGeometry(0, 0, 1000, 760);
    EXPECT_TRUE(norv::test::waitUntil([&] { return centredInside(*inner) && centredInside(*outer); }))
        << "the dialogs follow the window's new size";
    inner->reject();
    outer->reject();
    delete inner;
    delete outer;
}
