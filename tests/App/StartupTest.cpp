/*
 * Runs start-up inside the test process and checks its log, its windows, its exit codes and the
 * files it creates. Most tests give startApplication() a `run` function, which receives the
 * constructed App, calls onLaunched() where a window is needed, and returns the exit code;
 * `showError` collects messages that would otherwise be shown. The log is read after
 * startApplication() has returned. Further tests check which screen start-up chooses, and run the
 * executable itself through the shell.
 */
#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "Configuration/DeviceSettings.h"
#include "App/ui/Startup.h"
#include "ConfigTestSupport.h"
#include "Configuration/ConfigurationInstall.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "DialogTitle.h"
#include "Platform/KnownFolders.h"
#include "Records/Database.h"
#include "TestSupport.h"
#include "UI/Detached.h"
#include "UI/ui/ContentDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <QCoro/QCoroTimer>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using norv::test::TempDir;

using norv::test::Arguments;

// Gives empty text when no log exists, so that a search in it fails as a test result and does not
// throw.
std::string logOf(const fs::path& dataFolder) {
    const fs::path path = dataFolder / "logs" / "NORV-startup.log";
    return fs::exists(path) ? norv::test::readFile(path) : std::string();
}

using StartupOptions = pole::StartupOptions;

// The running program's main window, null until it is made.
pole::MainWindow* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<pole::MainWindow*>(widget)) return window;
    return nullptr;
}

// The status line under every screen.
QLabel* statusLabel() { return mainWindow()->findChild<QLabel*>(QStringLiteral("statusText")); }

// The tablet ribbon of the window; hidden in the handheld layout.
QMenuBar* ribbonBar() { return mainWindow()->findChild<QWidget*>(QStringLiteral("ribbonHost"))->findChild<QMenuBar*>(); }

// The settings in force, as the program last read or saved them.
pole::DeviceSettings settingsInForce() { return pole::readSettings(pole::settingsPath()); }

// A dialog of the program is shown.
bool dialogShown() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<pole::ui::ContentDialog*>(widget) && widget->isVisible()) return true;
    return false;
}

// Each test works on a data folder of its own and may start the application more than once, since
// start() builds its arguments anew and `errors` belongs to the test.
class StartupTest : public ::testing::Test {
protected:
    // Qt reads this variable when the application object is made, so it is set before any test can
    // call start().
    StartupTest() { qputenv("QT_QPA_PLATFORM", "offscreen"); }
    ~StartupTest() override {
        // The log folder and the data folder are settings of the whole process. They are cleared
        // while the temporary folder still exists, because `data` is destroyed after this body;
        // otherwise the next test would inherit paths into a deleted folder.
        pole::diagnostics::configureLogFolder({}, "NORV");
        pole::setDataDirectoryOverride({});
    }

    // "settings.xml" in the data folder, from the shipped default with another mode.
    void writeSettings(const std::string& mode) {
        // Relies on the shipped file containing exactly this Mode element. If it did not, find()
        // would give npos and replace() would throw std::out_of_range, so the test could not go on
        // with an unchanged mode.
        std::string text = norv::test::readFile(pole::platform::programFolder() / "settings.xml");
        const std::string shipped = "<Mode>Handheld</Mode>";
        text.replace(text.find(shipped), shipped.size(), "<Mode>" + mode + "</Mode>");
        fs::create_directories(data.path() / "data");
        norv::test::writeFile(data.path() / "data" / "settings.xml", text);
    }

    // Returns the exit code of startApplication(): the value `run` returned, or 1 when it threw.
    // `arguments` lives until the call returns, as QApplication needs its argc and argv for as
    // long as it exists.
    int start(const pole::StartupOptions& options) {
        // The data folder is given relative to the working folder.
        Arguments arguments({"NORV", "--data-dir", fs::relative(data.path() / "data", fs::current_path()).string()});
        return pole::startApplication(arguments.count, arguments.pointers.data(), options);
    }

    norv::test::TestEnvironment data;
    std::vector<std::string> errors;
};

TEST_F(StartupTest, NormalStartLogsTheFixedTextsInOrderInTheDataFolder) {
    StartupOptions options;
    options.run = [this](pole::App& app) {
        // The test calls onLaunched() itself, so the window exists from this line on and can be
        // examined before `run` returns.
        app.onLaunched();
        EXPECT_EQ(pole::dataDirectory(), data.path() / "data");
        EXPECT_TRUE(fs::exists(data.path() / "data" / "settings.xml")) << "settings.xml lives in the data folder";
        EXPECT_EQ(settingsInForce().mode, "Handheld");
        EXPECT_TRUE(ribbonBar()->isHidden()) << "the handheld layout";
        EXPECT_TRUE(mainWindow()->isVisible());
        EXPECT_FALSE(mainWindow()->isMaximized());
        EXPECT_TRUE(mainWindow()->close());
        return 0;
    };
    options.showError = [this](const std::string& text) { errors.push_back(text); };
    EXPECT_EQ(start(options), 0);
    EXPECT_TRUE(errors.empty());
    const std::string log = logOf(data.path() / "data");
    // Each search begins one character behind the previous match, which makes the order count:
    // after a match at 40 the next text must be found at 41 or later.
    std::size_t at = 0;
    for (const char* text : {"] Application entry", "] Apartment initialized", "] Start callback",
                             "] Application constructed", "] OnLaunched entered", "] Startup window: dpi=",
                             "] Window activated"}) {
        const std::size_t found = log.find(text, at);
        ASSERT_NE(found, std::string::npos) << text << " after " << at << " in\n" << log;
        at = found + 1;
    }
    EXPECT_FALSE(fs::exists(data.path() / "share")) << "the default data folder is not used";
}

TEST_F(StartupTest, AnyModeOtherThanHandheldRunsTheTabletLayoutMaximised) {
    // "Desktop" is neither of the two modes. It selects the tablet layout, and the settings file
    // is then expected to say "Tablet".
    writeSettings("Desktop");
    StartupOptions options;
    options.run = [](pole::App& app) {
        app.onLaunched();
        EXPECT_EQ(settingsInForce().mode, "Tablet") << "kept normalised";
        EXPECT_FALSE(ribbonBar()->isHidden()) << "the tablet layout";
        EXPECT_TRUE(mainWindow()->isMaximized());
        const QWidget& window = *mainWindow();
        // The window system may apply the maximised size after show() has returned, so the
        // geometry is waited for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == window.screen()->availableGeometry(); }))
            << "maximised over the work area";
        return 0;
    };
    EXPECT_EQ(start(options), 0);
}

TEST_F(StartupTest, UnreadableSettingsAreShownAndStartUpGoesOn) {
    fs::create_directories(data.path() / "data");
    // The closing Settings tag is missing, so the file is not well-formed and cannot be read as
    // XML.
    norv::test::writeFile(data.path() / "data" / "settings.xml", "<Settings><Mode>Handheld</Mode>");
    StartupOptions options;
    options.run = [](pole::App& app) {
        app.onLaunched();
        EXPECT_EQ(mainWindow()->windowTitle(), "DWKS NORV - Ardvane");
        EXPECT_TRUE(statusLabel()->text().startsWith("Unable to open local records: "))
            << statusLabel()->text().toStdString();
        EXPECT_FALSE(statusLabel()->isHidden());
        EXPECT_TRUE(mainWindow()->isVisible());
        return 0;
    };
    options.showError = [this](const std::string& text) { errors.push_back(text); };
    EXPECT_EQ(start(options), 0);
    // This failure goes to the status line and the log. showError is kept for failures that end
    // the start, as in the tests below.
    EXPECT_TRUE(errors.empty());
    EXPECT_NE(logOf(data.path() / "data").find("] Local records initialization failed: "), std::string::npos);
}

TEST_F(StartupTest, FailureDuringStartLogsShowsAndExitsWithOne) {
    StartupOptions options;
    // An exception out of `run` stands for a failure while starting: it must become exit code 1,
    // one message and one log entry, and not leave startApplication().
    options.run = [](pole::App&) -> int { throw std::runtime_error("Cannot locate application assets."); };
    options.showError = [this](const std::string& text) { errors.push_back(text); };
    EXPECT_EQ(start(options), 1);
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot locate application assets."});
    const std::string log = logOf(data.path() / "data");
    EXPECT_NE(log.find("] Application startup failed: Cannot locate application assets."), std::string::npos) << log;
}

TEST_F(StartupTest, PlatformFailureIsLoggedWithItsCode) {
    StartupOptions options;
    options.run = [](pole::App&) -> int {
        // The log writes the code as eight hexadecimal digits, so 13 is expected as 0x0000000D.
        throw std::system_error(std::error_code(13, std::generic_category()), "Cannot open display");
    };
    options.showError = [this](const std::string& text) { errors.push_back(text); };
    EXPECT_EQ(start(options), 1);
    // Only the number of messages is checked, because what() of a system_error also holds the
    // library's own description of the code.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(logOf(data.path() / "data").find("] Application startup code=0x0000000D Cannot open display"),
              std::string::npos);
}

// Entries under the folder that the group or others may read, write or
// enter, with their modes.
std::vector<std::string> openToOthers(const fs::path& folder) {
    std::vector<std::string> open;
    // Goes through all levels below the folder. The folder itself is not among the entries, so its
    // own mode is not judged.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::perms perms = entry.symlink_status().permissions();
        // Keeps the six bits for group and others. Octal 644 leaves 044 and is listed; 600 leaves
        // 0 and is not.
        if ((perms & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none) {
            // The mode is printed in decimal: octal 644 appears as 420.
            open.push_back(fs::relative(entry.path(), folder).string() + " " +
                           std::to_string(static_cast<unsigned>(perms)));
        }
    }
    return open;
}

TEST_F(StartupTest, AStartABackupAndAConfigurationInstallCreateOwnerOnlyFiles) {
    norv::test::PrivateLockFolder locks;
    const fs::path folder = data.path() / "data";
    fs::create_directories(folder);
    // The folder is opened to others with mode 755, so that the entries must be private by their
    // own modes and not through a closed parent.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const std::string apiKey(64, 'a');
    std::vector<std::string> open;
    StartupOptions options;
    options.run = [&](pole::App& app) {
        app.onLaunched();
        // 2 is a code of the test's own; it tells a missing database apart from the 1 of a failed
        // start.
        if (!fs::exists(folder / "inspections.sqlite3")) return 2;
        // A connection of the test's own beside the program's.
        pole::Database records(folder / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", true);
        records.createInspection();
        records.createBackup(folder / "records-backup.sqlite3");
        const pole::config::Locations locations{pole::assetsDirectory(), pole::dataDirectory(), pole::settingsPath()};
        // Starts from the configuration in force and adds a sync.ini, so that the install also
        // writes a file with a key in it. That file is looked for by name below.
        pole::config::FileSet set = pole::config::collectCurrentConfiguration(locations);
        const std::string syncIni = "Endpoint=https://sync.example.com/device\nApiKey=" + apiKey + "\n";
        set["sync.ini"] = pole::config::Bytes(syncIni.begin(), syncIni.end());
        pole::config::installConfiguration(locations, std::move(set), false);
        // While the database is open, with its sidecars.
        open = openToOthers(folder);
        return 0;
    };
    options.showError = [this](const std::string& text) { errors.push_back(text); };
    // With this mask an ordinary new file of mode 666 would end up as 644, so the program has to
    // ask for less itself. The mask belongs to the whole process and is put back right after the
    // start.
    const mode_t inherited = ::umask(022);  // as a login shell leaves it
    const int status = start(options);
    ::umask(inherited);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(errors.empty());

    // The text is used as a folder name exactly as read, so active.txt must hold the name and
    // nothing else, not even a line end.
    const std::string active = norv::test::readFile(folder / "configuration" / "active.txt");
    // An absent file cannot appear in the list of open ones, so each file is first shown to exist.
    // Without this the empty list could mean that nothing was written.
    for (const fs::path& made : {fs::path("inspections.sqlite3"), fs::path("settings.xml"),
                                 fs::path("logs") / "NORV-startup.log", fs::path("records-backup.sqlite3"),
                                 fs::path("configuration") / active / "sync.ini"}) {
        EXPECT_TRUE(fs::exists(folder / made)) << made;
    }
    EXPECT_TRUE(open.empty()) << ::testing::PrintToString(open);
}

// An object whose event handler fails.
class Failing : public QObject {
public:
    // Throws for the User event alone. Other events, such as the deferred deletion one test relies
    // on, still reach QObject.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("handler failed");
        return QObject::event(e);
    }
};

TEST_F(StartupTest, ExceptionInAnEventHandlerIsLoggedAndTheProgramGoesOn) {
    StartupOptions options;
    options.run = [](pole::App&) {
        Failing failing;
        // postEvent takes ownership of the event and only queues it; the throw happens in
        // processEvents() below, while `failing` is still in scope.
        QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        // Without a window the message cannot be shown; its dialog is let go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return 7;  // still running after the failure
    };
    options.showError = [this](const std::string& text) { errors.push_back(text); };
    // The 7 returned after the failure comes through unchanged. Had the exception escaped from the
    // event loop, the result would be 1.
    EXPECT_EQ(start(options), 7);
    // A plain runtime_error carries no number, so the code is logged as zero.
    EXPECT_NE(logOf(data.path() / "data").find("UI unhandled exception code=0x00000000 handler failed"),
              std::string::npos);
}

// A fire-and-forget action that no object owns, failing once the event loop resumes it.
pole::Detached failWithoutOwner() {
    // The wait hands control back first, so the exception is thrown from the event loop with no
    // caller left to catch it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    throw std::runtime_error("Photo could not be read");
}

// The visible message dialog titled "Ardvane", or null.
pole::ui::ContentDialog* failureMessage() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<pole::ui::ContentDialog*>(widget);
        // Visibility is part of the test because a closed dialog can still exist until its
        // deletion is handled.
        if (dialog && dialog->isVisible() && norv::test::titleOf(dialog) == "Ardvane") return dialog;
    }
    return nullptr;
}

TEST_F(StartupTest, FailuresNoOwnerReportsAreShownByTheRunningApp) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* text;
    };
    // One failure comes out of an event handler and one out of a coroutine. Both must end in the
    // same kind of message and log entry.
    const Case cases[] = {
        {"an event handler",
         [] {
             // The object is on the heap because it must outlive this function. Its deletion is
             // queued after the User event, so the event is delivered first.
             auto* failing = new Failing;
             QCoreApplication::postEvent(failing, new QEvent(QEvent::User));
             failing->deleteLater();
         },
         "handler failed"},
        {"an action without an owner", [] { failWithoutOwner(); }, "Photo could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        QString announced;
        StartupOptions options;
        // Failures are told apart by the exit code: 2 means that no message appeared, 3 that it
        // did not go away after being answered.
        options.run = [&](pole::App& app) {
            app.onLaunched();
            c.fail();
            pole::ui::ContentDialog* dialog = nullptr;
            if (!QTest::qWaitFor([&] { return (dialog = failureMessage()) != nullptr; })) return 2;
            // If the content is not a label, both strings stay empty and the comparisons after the
            // start fail.
            if (auto* message = qobject_cast<QLabel*>(dialog->content())) {
                // The texts are copied out here, since neither the dialog nor the application
                // exists when they are compared.
                shown = message->text();
                announced = QAccessible::queryAccessibleInterface(message)->text(QAccessible::Name);
            }
            // The message is let go once the program has taken the answer.
            const QPointer<pole::ui::ContentDialog> shownMessage(dialog);
            dialog->reject();
            return QTest::qWaitFor([&] { return shownMessage.isNull() && !dialogShown(); }) ? 0 : 3;
        };
        options.showError = [this](const std::string& text) { errors.push_back(text); };
        ASSERT_EQ(start(options), 0) << "the App showed the failure";
        EXPECT_EQ(shown, c.text);
        EXPECT_EQ(announced, c.text);
        // Once the program has a window it shows such failures itself; showError must not be
        // called as well.
        EXPECT_TRUE(errors.empty());
        EXPECT_NE(logOf(data.path() / "data").find(std::string("UI unhandled exception code=0x00000000 ") + c.text),
                  std::string::npos);
    }
}

TEST(StartupMonitor, IsTheScreenOfTheActiveWindowElseThePrimaryOne) {
    TempDir folder;
    const fs::path config = folder / "screens.json";
    // Two screens side by side: the first covers x from 0 to 799 and the second begins at 800.
    // Their different sizes also keep them apart.
    norv::test::writeFile(config, R"({"screens": [
        {"name": "first", "x": 0, "y": 0, "width": 800, "height": 600},
        {"name": "second", "x": 800, "y": 0, "width": 1280, "height": 800}]})");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Set before the QApplication below is made, because the platform plugin reads its
    // configuration file when it is loaded.
    qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString("offscreen:configfile=" + config.string()));
    {
        Arguments arguments({"NORV"});
        QApplication application(arguments.count, arguments.pointers.data());
        QScreen* primary = QGuiApplication::primaryScreen();
        const auto screens = QGuiApplication::screens();
        ASSERT_EQ(screens.size(), 2);
        // Takes whichever screen is not the primary one, so the test does not rely on the order of
        // the list.
        QScreen* second = screens[0] == primary ? screens[1] : screens[0];

        // Where the cursor is decides nothing.
        QCursor::setPos(second->geometry().center());
        EXPECT_EQ(pole::startupMonitor(), primary) << "no active window";

        QCursor::setPos(primary->geometry().center());
        QWidget window;
        window.setScreen(second);
        // The corner lies 50 pixels inside the second screen, at 850, 50, so the window of 300 by
        // 200 fits on it entirely.
        window.setGeometry(QRect(second->geometry().topLeft() + QPoint(50, 50), QSize(300, 200)));
        window.show();
        window.activateWindow();
        // Activation may arrive later than the call, and without an active window the primary
        // screen would be the answer.
        ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::focusWindow() != nullptr; }));
        EXPECT_EQ(pole::startupMonitor(), second);
    }
    // Put back after the inner scope has destroyed the application, so that later tests get the
    // platform they expect.
    qputenv("QT_QPA_PLATFORM", platform);
}

TEST(Program, PortProbeRunsWithoutADisplayAndFindsNothing) {
    const std::string program = (pole::platform::programFolder() / "NORV").string();
    TempDir devices;  // empty: the machine's own serial ports stay untouched
    // A complete call, one without the speed and one whose speed is not a number. Each has to end
    // with exit code 1.
    for (const char* arguments : {"--gps-scan-probe COM1 4800", "--gps-scan-probe COM1", "--gps-scan-probe COM1 x"}) {
        // The xcb platform cannot start without a display, and Qt names it in its error message.
        // Standard error is joined to the output, so a loaded platform would be seen below.
        const auto result = norv::test::runCommand(
            "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb NORV_DEVICE_DIR=" +
            norv::test::shellQuote(devices.path().string()) + " " + norv::test::shellQuote(program) + " " +
            arguments + " 2>&1");
        EXPECT_EQ(result.exitCode, 1) << arguments;
        EXPECT_EQ(result.output.find("xcb"), std::string::npos) << "no Qt platform was loaded: " << result.output;
    }
}

TEST(Program, StartsWithADataFolderOverride) {
    TempDir folder;
    const std::string program = (pole::platform::programFolder() / "NORV").string();
    // Tries 300 times with pauses of 0.1 s, about 30 s in all, and ends early once the log line is
    // there. The program's own output is discarded, which leaves "yes" or "no" as the script's
    // output.
    const std::string script = "cd " + norv::test::shellQuote(folder.path().string()) +
                               " && XDG_DATA_HOME=$PWD/share QT_QPA_PLATFORM=offscreen " +
                               norv::test::shellQuote(program) +
                               " --data-dir rel >/dev/null 2>&1 & pid=$!; seen=no; "
                               "for i in $(seq 300); do grep -q 'Window activated' " +
                               norv::test::shellQuote((folder.path() / "rel/logs/NORV-startup.log").string()) +
                               " 2>/dev/null && seen=yes && break; sleep 0.1; done; kill $pid; wait $pid; echo $seen";
    const auto result = norv::test::runCommand(script);
    EXPECT_EQ(result.output, "yes\n");
    // The relative name "rel" must be taken from the folder the program was started in, so the log
    // is looked for beneath that one.
    const std::string log = logOf(folder.path() / "rel");
    EXPECT_NE(log.find("Application entry"), std::string::npos);
    EXPECT_NE(log.find("Window activated"), std::string::npos);
    // XDG_DATA_HOME points to "share", so a start that ignored the override would leave its folder
    // there.
    EXPECT_FALSE(fs::exists(folder.path() / "share" / "Ardvane"));
}

}  // namespace
