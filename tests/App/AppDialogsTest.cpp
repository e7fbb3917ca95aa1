#include "AppFixture.h"
#include "ButtonImage.h"
#include "RecordingFailureReporter.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <stdexcept>

namespace {

using namespace pole::ui;
using norv::test::AppTest;
using norv::test::applicationFailures;
using norv::test::findButton;
using norv::test::openDialog;
using norv::test::pressDialogButton;
using norv::test::waitForDialog;
using norv::test::waitUntil;

ContentDialog* ownedDialog(pole::App& app, const QString& title) {
    auto* dialog = new ContentDialog(app.context().window());
    dialog->setTitle(title);
    dialog->setPrimaryButtonText("OK");
    dialog->setCloseButtonText("Cancel");
    return dialog;
}

TEST_F(AppTest, PresenterShowsOneDialogAtATime) {
    ContentDialog* first = ownedDialog(app, "First");
    ContentDialog* second = ownedDialog(app, "Second");
    bool secondShown = false;
    QObject::connect(second, &QDialog::finished, [&] { secondShown = true; });

    auto firstTask = app.context().showDialog(*first);
    EXPECT_TRUE(app.context().dialogOpen());
    auto secondTask = app.context().showDialog(*second);
    ASSERT_TRUE(secondTask.isReady()) << "refused at once";
    EXPECT_EQ(QCoro::waitFor(secondTask), ContentDialogResult::None);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(openDialog(), first);

    ASSERT_TRUE(pressDialogButton("OK"));
    EXPECT_EQ(QCoro::waitFor(firstTask), ContentDialogResult::Primary);
    EXPECT_FALSE(app.context().dialogOpen());
    EXPECT_FALSE(secondShown);
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(AppTest, PresenterReportsADialogThatCannotBeShown) {
    ContentDialog stray;  // no owner window
    auto task = app.context().showDialog(stray);
    EXPECT_EQ(QCoro::waitFor(task), ContentDialogResult::None);
    EXPECT_FALSE(stray.isVisible());
    EXPECT_FALSE(app.context().dialogOpen());
    EXPECT_EQ(norv::test::statusLine(app.context())->text(), "Dialog unavailable: The dialog has no owner window.");
}

TEST_F(AppTest, PresenterEscapeGivesNone) {
    ContentDialog* dialog = ownedDialog(app, "Esc");
    auto task = app.context().presenter()(*dialog);
    QTest::keyClick(waitForDialog(), Qt::Key_Escape);
    EXPECT_EQ(QCoro::waitFor(task), ContentDialogResult::None);
    EXPECT_FALSE(app.context().dialogOpen());
}

TEST_F(AppTest, MessageShowsPlainTextWithADismissButton) {
    auto task = app.context().showMessage("Export saved", "<b>C:</b> 3 records");
    ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Export saved");
    auto* text = qobject_cast<QLabel*>(dialog->content());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text->wordWrap());
    EXPECT_FALSE(dialog->primaryButton()->isVisible());
    EXPECT_FALSE(dialog->secondaryButton()->isVisible());
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    QCoro::waitFor(task);
    EXPECT_FALSE(app.context().dialogOpen());
}

TEST_F(AppTest, SyncFailureMessageGetsAnImageDismissOnHandheldOnly) {
    using pole::Mode;
    struct Case {
        Mode mode;
        const char* title;
        bool imageButton;
    };
    for (const Case& c : {Case{Mode::Handheld, "Sync did not finish", true}, Case{Mode::Tablet, "Sync did not finish", false},
                          Case{Mode::Handheld, "Sync did not Finish", false}, Case{Mode::Handheld, "Export saved", false}}) {
        norv::test::useLayout(app.context(), c.mode);
        auto task = app.context().showMessage(c.title, "Server unreachable");
        ContentDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        QAbstractButton* dismiss = findButton(dialog, "Dismiss");
        ASSERT_NE(dismiss, nullptr) << pole::modeText(c.mode) << " " << c.title;
        EXPECT_EQ(qobject_cast<GraphicButton*>(dismiss) != nullptr, c.imageButton) << pole::modeText(c.mode) << " " << c.title;
        EXPECT_EQ(dialog->closeButton()->isVisible(), !c.imageButton);
        if (c.imageButton) {
            EXPECT_TRUE(norv::test::showsImage(*static_cast<GraphicButton*>(dismiss), pole::dismissIconPath()));
            EXPECT_TRUE(dialog->content()->findChild<QLabel*>() != nullptr) << "the text stays above the button";
        }
        QTest::mouseClick(dismiss, Qt::LeftButton);
        QCoro::waitFor(task);
    }
}

TEST_F(AppTest, SecondNotifyWhileTheFirstIsOpenIsDropped) {
    app.context().notify("First", "one");
    app.context().notify("Second", "two");
    QPointer<ContentDialog> second;
    for (ContentDialog* made : app.context().window()->findChildren<ContentDialog*>()) {
        if (norv::test::titleOf(made) == "Second") second = made;
    }
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(waitUntil([&] { return second.isNull(); })) << "released without being shown";
    ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "First");
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    EXPECT_TRUE(waitUntil([&] { return !app.context().dialogOpen(); }));
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(AppTest, GraphicalConfirmationAnswersThroughItsFlag) {
    const auto customDismiss = pole::dismissIconPath().parent_path() / "simple-dismiss.png";
    struct Case {
        const char* how;
        std::filesystem::path dismissIcon;
        bool expected;
    };
    for (const Case& c : {Case{"Delete record", {}, true}, Case{"Dismiss without continuing", {}, false},
                          Case{"escape", customDismiss, false}, Case{"space", {}, false}}) {
        ContentDialog* dialog = ownedDialog(app, "Delete record?");
        QWidget* panel = stackPanel(8);
        append(panel, wrappedText("Pole 12 will be deleted."));
        auto confirmed = app.context().graphicalConfirmation(*dialog, panel, dataFolder() / "delete record.png", "Delete record",
                                                   c.dismissIcon);
        EXPECT_FALSE(*confirmed);
        EXPECT_FALSE(dialog->primaryButton()->isVisible());
        EXPECT_FALSE(dialog->closeButton()->isVisible());
        auto task = app.context().showDialog(*dialog);
        ASSERT_EQ(waitForDialog(), dialog);
        auto* dismiss = static_cast<GraphicButton*>(findButton(dialog, "Dismiss without continuing"));
        ASSERT_NE(dismiss, nullptr);
        EXPECT_TRUE(norv::test::showsImage(*dismiss, c.dismissIcon.empty() ? pole::dismissIconPath() : c.dismissIcon));
        ASSERT_NE(findButton(dialog, "Delete record"), nullptr);
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        ASSERT_EQ(dialog->focusWidget(), dismiss) << "the keyboard starts on the dismiss button";
        if (std::string(c.how) == "escape") QTest::keyClick(dialog, Qt::Key_Escape);
        else if (std::string(c.how) == "space") QTest::keyClick(dialog->focusWidget(), Qt::Key_Space);
        else QTest::mouseClick(findButton(dialog, c.how), Qt::LeftButton);
        EXPECT_EQ(QCoro::waitFor(task), ContentDialogResult::None) << "image buttons hide the dialog";
        EXPECT_EQ(*confirmed, c.expected) << c.how;
        delete dialog;
    }
}

// An action of the application that fails after it waited for a dialog.
Detached failingAction(pole::ScreenContext& context) {
    context.setBusy(true);
    struct Clear {
        pole::ScreenContext& context;
        ~Clear() { context.setBusy(false); }
    } clear{context};
    ContentDialog pause;
    pause.setCloseButtonText("Continue");
    pause.open();
    co_await pause.closed();
    throw std::runtime_error("Operation failed");
}

TEST_F(AppTest, FailedActionIsLoggedShownAndTheProgramGoesOn) {
    applicationFailures().clear();
    failingAction(app.context());
    ASSERT_TRUE(pressDialogButton("Continue"));
    ContentDialog* shown = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (shown = openDialog()) && norv::test::titleOf(shown) == "Ardvane"; }));
    auto* message = qobject_cast<QLabel*>(shown->content());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Operation failed");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(message)->text(QAccessible::Name), "Operation failed")
        << "a screen reader reads the failure";
    EXPECT_FALSE(app.context().busy());
    EXPECT_NE(logText().find("UI unhandled exception code=0x00000000 Operation failed"), std::string::npos);
    EXPECT_TRUE(applicationFailures().reports().empty()) << "the application's own action is shown by it";
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    EXPECT_TRUE(waitUntil([&] { return !app.context().dialogOpen(); }));
}

}  // namespace
