// The login dialog on a handheld-sized window, driven by accessible names.
#include "Sync/ui/AuthenticationDialog.h"

#include "Configuration/Folders.h"
#include "FakeHttpsTransport.h"
#include "ScreenTest.h"
#include "Sync/SyncMessage.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>


namespace {

namespace fs = std::filesystem;
using norv::test::FakeHttpsTransport;
using pole::ui::ContentDialog;

// Drives the login dialog as a user would, typing into boxes found by accessible name and clicking
// buttons, while a fake transport gives the server's replies. A test first sets the stored login,
// the replies and the flags it needs, then calls run(), which starts the flow, hands the open
// dialog to the test's callback and waits for the flow to end. The context's callbacks leave what
// they saw in fixture members, which the tests read once run() has returned.
const std::string token = "0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0";
const std::string apiKey = std::string(64, '7');
const QString formatText = QStringLiteral("Enter 4\u201312 uppercase letters for USERNAME and 4\u201312 digits for PIN.");

// The body comes from the application's own message writer, so the reply is read the way a
// well-formed server answer would be.
FakeHttpsTransport::Reply messageReply(int status, const pole::sync::Fields& fields) {
    FakeHttpsTransport::Reply reply;
    reply.status = status;
    reply.body = pole::sync::formatSyncMessage(fields);
    return reply;
}

// Returns null when no box has that name, which the form test checks before using the boxes.
QLineEdit* box(ContentDialog* dialog, const QString& name) {
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        if (edit->accessibleName() == name) return edit;
    }
    return nullptr;
}

class AuthenticationDialogTest : public norv::test::ScreenTest {
protected:
    // Sets up the case where login succeeds: a window of handheld size, a sync.ini with endpoint
    // and key, and one reply with a token and a real name. Tests about failures replace the reply.
    AuthenticationDialogTest() {
        window.resize(390, 844);
        window.show();
        norv::test::writeFile(syncIni, "Endpoint=https://sync.example/norv\r\nApiKey=" + apiKey + "\r\n");
        transport->replies = {messageReply(200, {{"token", token}, {"realName", "Dana Whitfield"}})};
    }

    // Runs the dialog flow to its end, answering the dialog with `answer`.
    void run(const std::function<void(ContentDialog*)>& answer, bool handheld = true) {
        pole::ui::AuthenticationContext context;
        context.owner = &window;
        // Wraps the real dialog display to count how often it is reached, so a test can prove that
        // no dialog was opened.
        context.presenter = [this](ContentDialog& dialog) -> QCoro::Task<pole::ui::ContentDialogResult> {
            // As the application does on the handheld: never wider than the window.
            dialog.setMaximumWidth(window.width());
            ++shown;
            co_return co_await pole::ui::showContentDialog(dialog);
        };
        context.handheld = handheld;
        context.iconsFolder = pole::assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized";
        context.login = &login;
        context.transport = transport;
        // canBegin and holdBusy work on the same count, so a hold taken by a test blocks the flow
        // just as the flow's own hold would block another.
        context.canBegin = [this] { return !busy.busy(); };
        context.holdBusy = [this] {
            busySeen = true;
            return busy.hold();
        };
        context.showMessage = [this](QString title, QString text) -> QCoro::Task<> {
            messages << title + ": " + text;
            co_return;
        };
        context.loginForgotten = [this] { ++forgotten; };
        context.signedIn = [this](const std::string& name) {
            inspector = name;
            // Reads the box at the moment of sign-in, because the dialog may be gone once run()
            // returns. The QPointer turns null when the box is destroyed, which keeps an emptied
            // box apart from a deleted one.
            pinAtSignIn = pinBox ? pinBox->text() : QStringLiteral("(gone)");
        };

        bool done = false;
        // Takes the context and the flag as parameters instead of captures. Parameters are kept in
        // the coroutine's own frame and stay valid while it is suspended, whereas captures belong
        // to the lambda object.
        auto flow = [](pole::ui::AuthenticationContext c, bool* finished) -> QCoro::Task<> {
            co_await pole::ui::authenticate(std::move(c));
            *finished = true;
        };
        auto task = flow(std::move(context), &done);
        // A flow that declines to open a dialog finishes before control returns here. The callback
        // is then not called, and waiting for a dialog would only fail.
        if (!done) {
            ContentDialog* dialog = norv::test::waitForDialog();
            ASSERT_NE(dialog, nullptr);
            answer(dialog);
        }
        ASSERT_TRUE(norv::test::waitUntil([&] { return done; }, 20000));
    }

    static void type(ContentDialog* dialog, const QString& user, const QString& pin) {
        QLineEdit* name = box(dialog, "USERNAME");
        // The box may already hold the stored user name, and typing would add to it. The PIN box
        // starts empty and needs no clearing.
        name->clear();
        QTest::keyClicks(name, user);
        QTest::keyClicks(box(dialog, "PIN"), pin);
    }

    static void press(ContentDialog* dialog, const QString& name) {
        QAbstractButton* button = norv::test::findButton(dialog, name);
        // An assertion that fails here leaves only this helper. The calling test goes on, and
        // run() then reports that the flow did not end.
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Writes with the same protection object and sync.ini that the login under test uses, so that
    // login can read the result back.
    void storeLogin() { pole::sync::writeCredentials(login.protection(), credentials, syncIni, {"CREWONE", "4821"}); }

    QWidget window;
    fs::path syncIni = dataFolder() / "sync.ini";
    fs::path credentials = dataFolder() / "sync-auth.dat";
    // The path and the flag are passed as functions that read the fixture's members, so a test can
    // set disabled after construction and still be heard.
    pole::sync::StoredLogin login{pole::platform::ProtectedData(),
                                  {credentials, [this] { return syncIni; }, [this] { return disabled; }}};
    std::shared_ptr<FakeHttpsTransport> transport = std::make_shared<FakeHttpsTransport>();
    bool disabled = false;
    pole::BusyCount busy;
    bool busySeen = false;
    int shown = 0;
    int forgotten = 0;
    QStringList messages;
    std::string inspector;
    QPointer<QLineEdit> pinBox;
    QString pinAtSignIn = QStringLiteral("(not signed in)");
};

TEST_F(AuthenticationDialogTest, HandheldFormFitsTheWindowAndShowsTheStoredUser) {
    storeLogin();
    run([this](ContentDialog* dialog) {
        EXPECT_EQ(norv::test::titleOf(dialog), "AUTHENTICATION");
        QLineEdit* user = box(dialog, "USERNAME");
        QLineEdit* pin = box(dialog, "PIN");
        ASSERT_TRUE(user && pin);
        EXPECT_EQ(user->text(), "CREWONE");
        EXPECT_EQ(pin->text(), "");
        EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
        for (QLineEdit* edit : {user, pin}) {
            EXPECT_EQ(edit->maxLength(), 12);
            EXPECT_EQ(edit->accessibleDescription(), edit->accessibleName());
            ASSERT_NE(pole::ui::captionOf(edit), nullptr);
            EXPECT_EQ(pole::ui::captionOf(edit)->buddy(), edit);
            EXPECT_GE(edit->height(), 48);
        }
        user->clear();
        QTest::keyClicks(user, "ABCDEFGHIJKLM");  // a 13th letter cannot be typed
        EXPECT_EQ(user->text(), "ABCDEFGHIJKL");
        for (const char* name : {"Accept authentication", "Dismiss"}) {
            QAbstractButton* button = norv::test::findButton(dialog, name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_GE(button->height(), 48) << name;
            // The button's rectangle is moved into the dialog's coordinates and must lie wholly
            // inside, so a button cut off at an edge fails even if it is tall enough.
            EXPECT_TRUE(dialog->rect().contains(QRect(button->mapTo(dialog, QPoint(0, 0)), button->size()))) << name;
        }
        EXPECT_LE(dialog->width(), window.width());
        EXPECT_LE(dialog->height(), window.height());
        norv::test::screenshot(QStringLiteral("authentication-handheld"));
        // run() waits for the flow to end, so each callback has to close the dialog in some way.
        press(dialog, "Dismiss");
    });
    EXPECT_TRUE(transport->requests.empty()) << "dismissing changes nothing";
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(fs::exists(credentials));
}

TEST_F(AuthenticationDialogTest, AcceptedLoginIsStoredAndNamesTheInspector) {
    run([this](ContentDialog* dialog) {
        type(dialog, "CREWONE", "4821");
        // Has to be set before the click, as the sign-in callback reads it while the login
        // completes.
        pinBox = box(dialog, "PIN");
        press(dialog, "Accept authentication");
    });
    EXPECT_EQ(inspector, "Dana Whitfield");
    // An empty string also rules out "(gone)" and "(not signed in)", so the box still existed and
    // had been cleared when the sign-in was announced.
    EXPECT_EQ(pinAtSignIn, "") << "the PIN box is emptied";
    EXPECT_TRUE(busySeen);
    EXPECT_FALSE(busy.busy());
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(login.load());
    EXPECT_EQ(login.load()->pin, "4821");
    ASSERT_EQ(transport->requests.size(), 1U);
    EXPECT_EQ(pole::sync::parseSyncMessage(transport->requests[0].body),
              (pole::sync::Fields{{"username", "CREWONE"}, {"pin", "4821"}}));
}

TEST_F(AuthenticationDialogTest, FailuresAreShownAndForgetAsTheRulesSay) {
    struct Case {
        const char* what;
        QString user, pin;
        FakeHttpsTransport::Reply reply;
        QString message;
        bool forgets;
    };
    // A login in the wrong format or answered with 401 deletes the stored one. A 500 or an
    // unusable token says nothing against the user name and PIN, so the stored login stays.
    const Case cases[] = {
        {"lower-case user", "crewone", "4821", {}, "Authentication failed: " + formatText, true},
        {"three-digit PIN", "CREWONE", "482", {}, "Authentication failed: " + formatText, true},
        {"PIN with a blank", "CREWONE", "48 21", {}, "Authentication failed: " + formatText, true},
        {"401", "CREWONE", "4821", messageReply(401, {{"error", "Unknown user name or PIN."}}),
         "Authentication failed: Unknown user name or PIN.", true},
        {"500", "CREWONE", "4821", messageReply(500, {{"error", "Database offline."}}),
         "Authentication failed: Database offline.", false},
        {"bad token", "CREWONE", "4821", messageReply(200, {{"token", "ABC"}, {"realName", "Dana"}}),
         "Authentication failed: NORV Server returned an invalid sync session.", false},
    };
    for (const Case& c : cases) {
        login.signedIn();
        // The case before may have deleted the stored login, so it is written again for each
        // round. The messages, the counter and the requests are emptied too, or they would add up
        // across cases.
        storeLogin();
        messages.clear();
        forgotten = 0;
        transport->replies = {c.reply};
        transport->requests.clear();
        run([&c](ContentDialog* dialog) {
            type(dialog, c.user, c.pin);
            press(dialog, "Accept authentication");
        });
        EXPECT_EQ(messages, QStringList{c.message}) << c.what;
        EXPECT_EQ(fs::exists(credentials), !c.forgets) << c.what;
        EXPECT_EQ(forgotten, c.forgets ? 1 : 0) << c.what;
        EXPECT_EQ(login.isConfigured(), !c.forgets) << c.what;
        EXPECT_EQ(inspector, "") << c.what;
        EXPECT_FALSE(busy.busy());
    }
}

TEST_F(AuthenticationDialogTest, OpensOnlyWhenIdleAndSyncIsEnabled) {
    {
        // Held only until the end of this block, so the second run is stopped by the disabled flag
        // alone.
        const pole::BusyHold held = busy.hold();
        run([](ContentDialog*) { ADD_FAILURE() << "shown while busy"; });
    }
    disabled = true;
    run([](ContentDialog*) { ADD_FAILURE() << "shown while sync is disabled"; });
    EXPECT_EQ(shown, 0);
}

TEST_F(AuthenticationDialogTest, TabletFormHasTextButtons) {
    run(
        [](ContentDialog* dialog) {
            for (const char* name : {"ACCEPT", "DISMISS"}) {
                QAbstractButton* button = norv::test::findButton(dialog, name);
                ASSERT_NE(button, nullptr) << name;
                EXPECT_GE(button->height(), 48) << name;
            }
            // The handheld form's accept button goes by this name, so not finding it shows that
            // the tablet form was built.
            EXPECT_EQ(norv::test::findButton(dialog, "Accept authentication"), nullptr);
            norv::test::screenshot(QStringLiteral("authentication-tablet"));
            // Esc closes it like any other way but ACCEPT: nothing changes.
            QTest::keyClick(dialog, Qt::Key_Escape);
        },
        false);
    EXPECT_TRUE(transport->requests.empty());
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
