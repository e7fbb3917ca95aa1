/*
 * Checks how content dialogs are shown, answered, refused and released. Some tests press buttons
 * in the running application and compare the stored value afterwards; others ask an OwnContext,
 * which has no window, and read what its dialogs held as they went. Two event filters on the
 * application do the watching: one notes dialogs as they appear, the other as their deferred
 * deletion arrives. A filter sees nothing that happened before it was made, so each test creates
 * it ahead of the step it watches.
 */
#include "AppFixture.h"
#include "OutsideSteps.h"
#include "OwnContext.h"
#include "RecordFlowFixture.h"
#include "RecordSteps.h"
#include "ButtonImage.h"
#include "Platform/HttpsTransport.h"
#include "RecordingFailureReporter.h"
#include "Sync/SyncCredentials.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <functional>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace pole;
using namespace pole::ui;
using norv::test::AppTest;
using norv::test::applicationFailures;
using norv::test::dialogShown;
using norv::test::findButton;
using norv::test::openDialog;
using norv::test::pressDialogButton;
using norv::test::waitForDialog;
using norv::test::waitUntil;

// The titles of the content dialogs shown while it lives, in order.
class ShownDialogs : public QObject {
public:
    // A filter on the application object sees events for widgets the test holds no pointer to. Qt
    // drops the filter when this object is destroyed.
    ShownDialogs() { qApp->installEventFilter(this); }
    const QStringList& titles() const { return titles_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<ContentDialog*>(watched)) titles_.push_back(norv::test::titleOf(dialog));
        // False lets the event go on to the dialog; the filter only watches.
        return false;
    }

private:
    QStringList titles_;
};

// What a content dialog held when it was let go, never shown.
struct LetGoDialog {
    QString title;
    QString text;       // of its message label
    QString announced;  // what a screen reader reads of that label
    bool imageDismiss = false;
    bool closeButton = false;
};

// The content dialogs let go (deleted later) while it lives, as they were
// just before they went.
class LetGoDialogs : public QObject {
public:
    LetGoDialogs() { qApp->installEventFilter(this); }
    const std::vector<LetGoDialog>& dialogs() const { return dialogs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // This event comes from deleteLater, and the dialog is still whole when it arrives. A
        // dialog destroyed directly, by delete or at the end of its scope, does not pass here.
        auto* dialog = event->type() == QEvent::DeferredDelete ? qobject_cast<ContentDialog*>(watched) : nullptr;
        if (!dialog) return false;
        LetGoDialog seen{norv::test::titleOf(dialog), {}, {}, false, !dialog->closeButtonText().isEmpty()};
        QWidget* content = dialog->content();
        auto* label = qobject_cast<QLabel*>(content);
        // The content may be the label itself or a panel around it, as when an image button sits
        // below the text. Without a label both texts stay empty.
        if (!label && content) label = content->findChild<QLabel*>();
        if (label) {
            seen.text = label->text();
            seen.announced = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        }
        // Only a GraphicButton counts. A dialog's plain close button with the text "Dismiss"
        // leaves imageDismiss false and shows up in closeButton instead.
        for (auto* button : dialog->findChildren<GraphicButton*>())
            seen.imageDismiss = seen.imageDismiss || button->accessibleName() == "Dismiss";
        dialogs_.push_back(seen);
        return false;
    }

private:
    std::vector<LetGoDialog> dialogs_;
};

// A context of the test's own beside the application, in the handheld
// layout, writing its status line into a label of its own. It has no
// window: the dialogs it is asked to show it reports as unavailable.
class OwnContext {
public:
    explicit OwnContext(const norv::test::AppFakes& fakes)
        : context_(fakes.services(), {}) {
        context_.status().attach(&line_);
        pole::DeviceSettings settings;
        settings.mode = "Handheld";
        context_.inForce().use(std::move(settings));
    }
    pole::ScreenContext& screenContext() { return context_; }
    QString statusText() const { return line_.text(); }

private:
    // Declared before the context that writes into it, so it is destroyed after the context.
    QLabel line_;
    pole::ScreenContext context_;
};

// The draft on its pole screen, whose circumference (40) opens the keypad.
class PoleKeypad : public norv::test::RecordFlowTest {
protected:
    PoleKeypad() {
        // EXPECT and not ASSERT, because a fatal assertion returns from its function, which a
        // constructor does not allow.
        EXPECT_TRUE(norv::test::goHome() && norv::test::continueFromHome()) << "the pole screen opens";
    }
    // The circumference button of the pole screen, as it shows `value`.
    static QAbstractButton* circumference(const char* value) {
        // The value is part of the name searched for, so finding the button also proves that the
        // page shows that value.
        return norv::test::shownButton(QStringLiteral("Circumference ") + QString::fromLatin1(value));
    }
};

TEST_F(PoleKeypad, PresenterShowsOneDialogAtATime) {
    const ShownDialogs shown;
    QAbstractButton* field = circumference("40");
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    ContentDialog* first = waitForDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(dialogShown());
    // Read while the keypad is open; once it is accepted the pointer may no longer be used.
    const QString title = norv::test::titleOf(first);
    // A second press that reaches the page behind the keypad asks for another.
    field->click();
    // Lets pending events run, so that a second dialog would have had its chance to appear before
    // the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(openDialog(), first);

    // Clear removes the 40 first; the digits 3 and 8 then make 38, the value expected in the file.
    for (const char* key : {"Clear", "3", "8"}) ASSERT_TRUE(pressDialogButton(key));
    ASSERT_TRUE(pressDialogButton("Accept"));
    EXPECT_TRUE(waitUntil([this] { return stored("original") == "38\n"; })) << "the first keypad's answer is saved";
    EXPECT_TRUE(norv::test::dialogsClosed());
    EXPECT_EQ(shown.titles(), QStringList{title}) << "the second is never shown";
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(AppTest, PresenterReportsADialogThatCannotBeShown) {
    OwnContext own(fakes);
    ContentDialog stray;  // no owner window
    auto task = own.screenContext().dialogs().showDialog(stray);
    // Waits for the task to finish, which also shows that a refused dialog does not leave its
    // caller waiting.
    EXPECT_EQ(QCoro::waitFor(task), ContentDialogResult::None);
    EXPECT_FALSE(stray.isVisible());
    // A refusal must not count as an open dialog, or later ones would be held back by a dialog
    // nobody can close.
    EXPECT_FALSE(own.screenContext().dialogs().dialogOpen());
    EXPECT_EQ(own.statusText(), "Dialog unavailable: The dialog has no owner window.");
}

TEST_F(PoleKeypad, PresenterEscapeGivesNone) {
    QAbstractButton* field = circumference("40");
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    ContentDialog* keypad = waitForDialog();
    ASSERT_NE(keypad, nullptr);
    // 38 is typed before Escape, so finding 40 afterwards shows that the typed digits were
    // dropped, not merely that none were entered.
    for (const char* key : {"Clear", "3", "8"}) ASSERT_TRUE(pressDialogButton(key));
    QTest::keyClick(keypad, Qt::Key_Escape);
    EXPECT_TRUE(norv::test::dialogsClosed());
    EXPECT_FALSE(dialogShown());
    // Nothing was answered: the value stays.
    EXPECT_NE(circumference("40"), nullptr);
    EXPECT_EQ(stored("original"), "40\n");
}

// The program closed while the pole screen awaits its keypad: the keypad
// goes with the window, and what awaited it goes on while the program it
// belongs to still exists, never after.
TEST_F(PoleKeypad, ProgramClosedWhileADialogIsAwaited) {
    QAbstractButton* field = circumference("40");
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    // A guarded pointer, because the restart destroys the window and the keypad with it; a plain
    // one would dangle at the check below.
    const QPointer<ContentDialog> keypad = waitForDialog();
    ASSERT_NE(keypad, nullptr);
    // Makes the keypad differ from the stored 40, so an answer slipping through during the close
    // would show in the file.
    ASSERT_TRUE(pressDialogButton("Clear"));
    restart();
    EXPECT_TRUE(keypad.isNull()) << "the keypad went with its window";
    settle();
    EXPECT_EQ(stored("original"), "40\n") << "nothing was answered";

    // The program started again shows and answers its dialogs.
    ASSERT_TRUE(norv::test::goHome() && norv::test::continueFromHome());
    ASSERT_NE(circumference("40"), nullptr);
    QTest::mouseClick(circumference("40"), Qt::LeftButton);
    ASSERT_NE(waitForDialog(), nullptr);
    for (const char* key : {"Clear", "3", "8"}) ASSERT_TRUE(pressDialogButton(key));
    ASSERT_TRUE(pressDialogButton("Accept"));
    EXPECT_TRUE(waitUntil([this] { return stored("original") == "38\n"; }));
    EXPECT_TRUE(norv::test::dialogsClosed());
}

// The application with its records open, a stored sync login for a server
// it cannot reach, and exports the chooser answers.
class AppMessages : public AppTest {
protected:
    AppMessages() {
        const std::string apiKey(64, 'a');
        norv::test::writeFile(pole::dataDirectory() / "sync.ini",
                              "Endpoint=https://sync.example.com/device\r\nApiKey=" + apiKey + "\r\n");
        norv::test::FakeHttpsTransport::Reply refused;
        refused.failAt = pole::platform::HttpsStage::Send;
        refused.code = 111;  // connection refused
        // The one scripted reply fails while sending, so an upload ends in the failure message
        // without a real server.
        fakes.transport->replies = {refused};
    }
    static ContentDialog* waitForTitled(const QString& title) {
        ContentDialog* dialog = nullptr;
        // The title is part of the condition because another dialog, such as the upload question,
        // may be open first. On a timeout the result is null even if some other dialog is showing.
        return waitUntil([&] { return (dialog = openDialog()) && norv::test::titleOf(dialog) == title; }, 10000)
                   ? dialog
                   : nullptr;
    }
    // An upload; the tablet layout asks which way first.
    void sync() {
        pole::sync::writeCredentials(pole::platform::ProtectedData(), pole::syncCredentialsPath(),
                                     pole::dataDirectory() / "sync.ini", {"CREWONE", "4821"});
        if (norv::test::settingsInForce().mode != "Tablet") {
            // FILE's sync, opened from HOME.
            ASSERT_TRUE(norv::test::goHome() && norv::test::pressShown("File") &&
                        norv::test::pressShown("Sync data"));
            return;
        }
        // A failed ASSERT leaves only this helper, not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(norv::test::chooseOnRibbon("sync"));
        ASSERT_NE(waitForTitled("SYNC DATA"), nullptr);
        ASSERT_TRUE(pressDialogButton("Upload"));
    }
    // Exports the records to `file` (as the chooser answers), which the
    // application then reports.
    void exportTo(const fs::path& file) {
        fs::create_directories(file.parent_path());
        // Queued before the button is pressed, since the export takes its answer from the chooser.
        fileChooser->answers.push_back(file);
        // FILE's Excel export, opened from HOME.
        ASSERT_TRUE(norv::test::goHome() && norv::test::pressShown("File") &&
                    norv::test::pressShown("Export Excel"));
    }
};

TEST_F(AppMessages, MessageShowsPlainTextWithADismissButton) {
    // Shown as it is, not as markup.
    const fs::path file = dataFolder() / "<b>C:<" / "b> 3 records.xlsx";
    // The separator between folder and file name supplies the slash of a closing bold tag, so the
    // whole path reads as valid markup. A label that interpreted it would hide the tags from the
    // user.
    ASSERT_NO_FATAL_FAILURE(exportTo(file));
    ContentDialog* dialog = waitForDialog(10000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Export saved");
    auto* text = qobject_cast<QLabel*>(dialog->content());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(), file.string());
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_TRUE(text->wordWrap());
    EXPECT_FALSE(dialog->primaryButton()->isVisible());
    EXPECT_FALSE(dialog->secondaryButton()->isVisible());
    // Pressing Dismiss leads to the dialog's deletion, so from here on only the guarded pointer
    // may be asked about it.
    const QPointer<ContentDialog> message(dialog);
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    EXPECT_TRUE(waitUntil([&] { return message.isNull(); })) << "let go once answered";
    EXPECT_FALSE(dialogShown());
}

TEST_F(AppMessages, SyncFailureMessageGetsAnImageDismissOnHandheldOnly) {
    using pole::Mode;
    struct Case {
        Mode mode;
        const char* what;
        const char* title;
        bool imageButton;
    };
    // The second row changes only the layout and the third only the message, so together they show
    // that the image button needs both the handheld layout and the sync failure.
    for (const Case& c : {Case{Mode::Handheld, "sync", "Sync did not finish", true},
                          Case{Mode::Tablet, "sync", "Sync did not finish", false},
                          Case{Mode::Handheld, "export", "Export saved", false}}) {
        SCOPED_TRACE(std::string(pole::modeText(c.mode)) + " " + c.title);
        ASSERT_TRUE(norv::test::switchLayout(c.mode));
        if (std::string(c.what) == "sync") {
            ASSERT_NO_FATAL_FAILURE(sync());
        } else {
            ASSERT_NO_FATAL_FAILURE(exportTo(dataFolder() / "exports" / "records.xlsx"));
        }
        ContentDialog* dialog = waitForTitled(c.title);
        ASSERT_NE(dialog, nullptr);
        QAbstractButton* dismiss = findButton(dialog, "Dismiss");
        ASSERT_NE(dismiss, nullptr);
        // Both kinds of button answer to the name "Dismiss", so the type tells them apart.
        EXPECT_EQ(qobject_cast<GraphicButton*>(dismiss) != nullptr, c.imageButton);
        // Exactly one way to dismiss is visible: the dialog's own close button gives way to the
        // image button.
        EXPECT_EQ(dialog->closeButton()->isVisible(), !c.imageButton);
        if (c.imageButton) {
            EXPECT_TRUE(norv::test::showsImage(*static_cast<GraphicButton*>(dismiss), pole::dismissIconPath()));
            EXPECT_TRUE(dialog->content()->findChild<QLabel*>() != nullptr) << "the text stays above the button";
        }
        const QPointer<ContentDialog> message(dialog);
        QTest::mouseClick(dismiss, Qt::LeftButton);
        // The first two cases share a title, so the next wait could pick up this message if it
        // were still there.
        ASSERT_TRUE(waitUntil([&] { return message.isNull(); }));
    }
}

// Only the message titled exactly so gets the image button.
TEST_F(AppTest, OnlyTheSyncFailureTitleGetsTheImageDismiss) {
    OwnContext own(fakes);
    struct Case {
        const char* title;
        bool imageButton;
    };
    // The titles differ only in the capital F, which shows that the comparison is case sensitive.
    for (const Case& c : {Case{"Sync did not finish", true}, Case{"Sync did not Finish", false}}) {
        // Made anew for each case, so front() is this case's message and not the one before.
        const LetGoDialogs letGo;
        const auto message = own.screenContext().dialogs().showMessage(c.title, "Server unreachable");
        ASSERT_TRUE(waitUntil([&] { return !letGo.dialogs().empty(); })) << c.title;
        const LetGoDialog& made = letGo.dialogs().front();
        EXPECT_EQ(made.title, c.title);
        EXPECT_EQ(made.imageDismiss, c.imageButton) << c.title;
        EXPECT_EQ(made.closeButton, !c.imageButton) << c.title;
        EXPECT_EQ(made.text, "Server unreachable") << "the text stays with the button";
    }
}

TEST_F(AppTest, SecondNotifyWhileTheFirstIsOpenIsDropped) {
    // The settings page, opened from HOME; its GPS tile changes a setting.
    ASSERT_TRUE(norv::test::goHome() && norv::test::pressShown("Settings"));
    // The tile's name follows the setting and changes with a click, so it is looked up under both
    // names each time instead of being kept.
    const auto gpsTile = [] {
        QAbstractButton* tile = norv::test::shownButton("GPS off");
        return tile ? tile : norv::test::shownButton("GPS on");
    };
    const ShownDialogs shown;
    // A settings file that cannot be replaced: each apply tells of it.
    const fs::path file = pole::settingsPath();
    fs::remove(file);
    // A folder now stands where the settings file belongs, so saving the changed setting fails and
    // brings up the notice.
    fs::create_directory(file);
    const auto made = [] {
        std::set<ContentDialog*> all;
        // The search covers the window's hidden children too, so it also finds a notice that was
        // made but not shown.
        for (auto* dialog : norv::test::mainWindow()->findChildren<ContentDialog*>()) all.insert(dialog);
        return all;
    };
    ASSERT_NE(gpsTile(), nullptr);
    QTest::mouseClick(gpsTile(), Qt::LeftButton);
    ContentDialog* first = waitForDialog();
    ASSERT_NE(first, nullptr);
    // Taken while only the first notice is up; whichever dialog is missing from this set after the
    // next click is the second.
    const std::set<ContentDialog*> before = made();
    // A second click that reaches the page behind the notice.
    ASSERT_NE(gpsTile(), nullptr);
    gpsTile()->click();
    QPointer<ContentDialog> second;
    for (ContentDialog* dialog : made())
        if (!before.count(dialog)) second = dialog;
    ASSERT_NE(second, nullptr) << "the second notice is made";
    EXPECT_FALSE(second->isVisible());
    // Being hidden is not enough: the dropped notice must also be deleted, or such notices would
    // pile up under the window.
    EXPECT_TRUE(waitUntil([&] { return second.isNull(); })) << "released without being shown";
    EXPECT_EQ(openDialog(), first);
    EXPECT_EQ(norv::test::titleOf(first), "Settings were not saved");
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    EXPECT_TRUE(waitUntil([&] { return !dialogShown(); }));
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(shown.titles(), QStringList{"Settings were not saved"});
}

TEST_F(AppTest, GraphicalConfirmationAnswersThroughItsFlag) {
    OwnContext own(fakes);
    QWidget owner;
    owner.resize(390, 844);
    owner.show();
    const auto customDismiss = pole::dismissIconPath().parent_path() / "simple-dismiss.png";
    struct Case {
        const char* how;
        fs::path dismissIcon;
        bool expected;
    };
    // The escape row also passes an icon of its own, while the empty paths in the others stand for
    // the default dismiss icon. Only the click on "Delete record" is expected to set the flag.
    for (const Case& c : {Case{"Delete record", {}, true}, Case{"Dismiss without continuing", {}, false},
                          Case{"escape", customDismiss, false}, Case{"space", {}, false}}) {
        // Owned by the window as its parent, so an ASSERT that leaves the loop early does not leak
        // it; otherwise the delete at the end of the case removes it.
        auto* dialog = new ContentDialog(&owner);
        dialog->setTitle("Delete record?");
        dialog->setPrimaryButtonText("OK");
        dialog->setCloseButtonText("Cancel");
        QWidget* panel = stackPanel(8);
        append(panel, wrappedText("Pole 12 will be deleted."));
        auto confirmed = own.screenContext().dialogs().graphicalConfirmation(*dialog, panel, dataFolder() / "delete record.png",
                                                             "Delete record", c.dismissIcon);
        EXPECT_FALSE(*confirmed);
        // The OK and Cancel texts set above would normally give visible buttons; the confirmation
        // hides them in favour of its image buttons.
        EXPECT_FALSE(dialog->primaryButton()->isVisible());
        EXPECT_FALSE(dialog->closeButton()->isVisible());
        // Begins showing the dialog without blocking, so the test can press buttons before it
        // waits for the task.
        auto task = showContentDialog(*dialog);
        ASSERT_EQ(waitForDialog(), dialog);
        auto* dismiss = static_cast<GraphicButton*>(findButton(dialog, "Dismiss without continuing"));
        ASSERT_NE(dismiss, nullptr);
        EXPECT_TRUE(norv::test::showsImage(*dismiss, c.dismissIcon.empty() ? pole::dismissIconPath() : c.dismissIcon));
        ASSERT_NE(findButton(dialog, "Delete record"), nullptr);
        // Keyboard focus is only settled in an active window, and both the focus check and the key
        // presses below depend on it.
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        ASSERT_EQ(dialog->focusWidget(), dismiss) << "the keyboard starts on the dismiss button";
        // Space goes to the focused widget, which is the dismiss button, so a stray key press does
        // not confirm the deletion.
        if (std::string(c.how) == "escape") QTest::keyClick(dialog, Qt::Key_Escape);
        else if (std::string(c.how) == "space") QTest::keyClick(dialog->focusWidget(), Qt::Key_Space);
        else QTest::mouseClick(findButton(dialog, c.how), Qt::LeftButton);
        // The result is None even when the deletion was confirmed, so callers have to read the
        // flag to learn the answer.
        EXPECT_EQ(QCoro::waitFor(task), ContentDialogResult::None) << "image buttons hide the dialog";
        EXPECT_EQ(*confirmed, c.expected) << c.how;
        delete dialog;
    }
}

// An action that fails after it waited for a dialog, holding the busy
// state meanwhile; its dialogs report the failure.
Detached failingAction(pole::Dialogs& /*reporter*/, pole::BusyCount& busyState) {
    // A local of the coroutine, so the throw below releases the busy state as it unwinds. The
    // reporter argument is not used in the body.
    const pole::BusyHold busy = busyState.hold();
    ContentDialog pause;
    pause.setCloseButtonText("Continue");
    pause.open();
    // The function returns to its caller here, so the later throw cannot reach that caller as an
    // exception.
    co_await pause.closed();
    throw std::runtime_error("Operation failed");
}

TEST_F(AppTest, FailedActionIsLoggedReportedToItsContextAndTheProgramGoesOn) {
    OwnContext own(fakes);
    const LetGoDialogs letGo;
    // Emptied first, so that reports left from earlier do not count in the check at the end.
    applicationFailures().clear();
    failingAction(own.screenContext().dialogs(), norv::test::busyOf(own.screenContext()));
    ASSERT_TRUE(pressDialogButton("Continue"));
    // The title is checked as well, since another dialog could be let go before the failure
    // message.
    ASSERT_TRUE(waitUntil([&] { return !letGo.dialogs().empty() && letGo.dialogs().back().title == "Ardvane"; }));
    const LetGoDialog& message = letGo.dialogs().back();
    EXPECT_EQ(message.text, "Operation failed");
    EXPECT_EQ(message.announced, "Operation failed") << "a screen reader reads the failure";
    EXPECT_EQ(own.statusText(), "Dialog unavailable: The dialog has no owner window.")
        << "the context was asked to show it";
    EXPECT_FALSE(norv::test::busyOf(own.screenContext()).busy()) << "the action's guard ran first";
    EXPECT_NE(logText().find("UI unhandled exception code=0x00000000 Operation failed"), std::string::npos);
    EXPECT_TRUE(applicationFailures().reports().empty()) << "the action's own context shows it";
    EXPECT_FALSE(own.screenContext().dialogs().dialogOpen());
}

}  // namespace
