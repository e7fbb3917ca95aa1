#include "App/TabletCommands.h"
#include "App/ui/SettingsPage.h"
#include "CadastralWarning.h"
#include "Configuration/Folders.h"
#include "GpsReadings.h"
#include "HomeFixture.h"
#include "KeyboardProbe.h"
#include "Sync/SyncMessage.h"
#include "UI/ui/VirtualKeyboard.h"
#include "WeatherChecks.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using norv::test::HomeTest;
using norv::test::openDialog;
using norv::test::readFile;
using norv::test::runCommand;
using norv::test::shellQuote;
using pole::DeviceSettings;
using pole::ScreenId;

class SettingsActionsTest : public HomeTest {
protected:
    SettingsActionsTest() {
        norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) {
            s.inspector = "Pat Lee";
            s.timeZone = "Eastern Standard Time";
        });
        app.context().settings().save(file());
    }
    fs::path file() const { return pole::settingsPath(); }
    std::string settingsFile() const { return readFile(file()); }
    bool wellFormed() const { return runCommand("xmllint --noout " + shellQuote(file().string()) + " 2>&1").exitCode == 0; }
    QString status() const { return norv::test::statusLine(app.context())->text(); }
    // The inspector a record made now gets from the database's defaults.
    std::string newRecordInspector() const { return app.context().database()->createInspection().header.inspector; }
};

TEST_F(SettingsActionsTest, AppliedSettingsAreSavedAndPutInForce) {
    struct Case {
        const char* name;
        std::function<void(DeviceSettings&)> change;
        std::function<void(const DeviceSettings&)> stored;  // checks the file's record
        bool weatherReset;
        bool warningsCleared;
    };
    const auto noCheck = [](const DeviceSettings&) {};
    const Case cases[] = {
        {"Desktop is stored as Tablet", [](DeviceSettings& s) { s.mode = "Desktop"; },
         [](const DeviceSettings& s) { EXPECT_EQ(s.mode, "Tablet"); }, false, false},
        {"GPS off clears advanced weather",
         [](DeviceSettings& s) {
             s.gpsEnabled = false;
             s.advancedWeatherData = true;
         },
         [](const DeviceSettings& s) {
             EXPECT_FALSE(s.gpsEnabled);
             EXPECT_FALSE(s.advancedWeatherData);
         },
         true, true},
        {"only the inspector", [](DeviceSettings& s) { s.inspector = "Jo Park"; },
         [](const DeviceSettings& s) { EXPECT_EQ(s.inspector, "Jo Park"); }, false, false},
        {"only the baud rate", [](DeviceSettings& s) { s.gpsBaudRate = 9600; }, noCheck, false, true},
        {"only the port", [](DeviceSettings& s) { s.gpsComPort = "COM7"; }, noCheck, false, true},
        {"only the location check", [](DeviceSettings& s) { s.checkGpsCadastral = true; }, noCheck, false, true},
        {"only the receiver source", [](DeviceSettings& s) { s.gpsAdvancedMode = true; }, noCheck, false, true},
        {"only advanced weather", [](DeviceSettings& s) { s.advancedWeatherData = true; }, noCheck, true, false},
    };
    // The weather runs on a record at a location, and its last fetch failed
    // a moment ago: with the weather on, a refresh fetches at once only
    // after a reset.
    app.loadData();
    pole::Inspection located = app.context().database()->createInspection();
    located.gps = norv::test::gpsAt(45.0, -93.0);
    app.context().database()->saveInspection(located);
    app.context().setCurrent(app.context().database()->loadInspection(located.id));
    const auto refreshFetches = [this, id = located.id] {
        app.context().setCurrent(app.context().database()->loadInspection(id));
        const std::size_t fetches = norv::test::weatherRequests(fakes);
        const DeviceSettings live = app.context().settings();
        norv::test::changeSettings(app.context(), [](DeviceSettings& s) { s.advancedWeatherData = true; });
        // The warning's dialog may have taken the window's focus.
        norv::test::returnToWindow(app.context().window());
        app.context().actions().refreshWeather();
        const bool fetched = norv::test::weatherRequests(fakes) > fetches;
        app.context().useSettings(live);
        return fetched;
    };
    norv::test::returnToWindow(app.context().window());
    ASSERT_TRUE(refreshFetches());
    ASSERT_FALSE(refreshFetches()) << "the failed fetch's delay holds";
    norv::test::CadastralWarning warning(app.context());
    for (const Case& c : cases) {
        const DeviceSettings before = app.context().settings();
        warning.shownOnCompletion();  // shown now or before: not again
        DeviceSettings changed = app.context().settings();
        c.change(changed);
        actions().applySettings(changed);

        const DeviceSettings read = pole::readSettings(file());
        c.stored(read);
        EXPECT_EQ(read, app.context().settings()) << c.name;
        EXPECT_TRUE(wellFormed()) << c.name;
        EXPECT_EQ(status(), "Settings saved to settings.xml. New records will use this inspector and time zone.")
            << c.name;
        EXPECT_EQ(warning.shownOnCompletion(), c.warningsCleared) << c.name;
        EXPECT_EQ(app.context().database()->gpsEnabled(), app.context().settings().gpsEnabled) << c.name;
        EXPECT_EQ(newRecordInspector(), app.context().settings().inspector) << c.name;
        EXPECT_EQ(openDialog(), nullptr) << c.name;
        actions().applySettings(before);
        // The way back changes the weather settings exactly when the way there did.
        EXPECT_EQ(refreshFetches(), c.weatherReset) << c.name;
    }
}

TEST_F(SettingsActionsTest, InvalidPortLeavesFileDefaultsAndLiveSettingsAlone) {
    const std::string bytes = settingsFile();
    const DeviceSettings live = app.context().settings();
    DeviceSettings changed = app.context().settings();
    changed.gpsComPort = "COM0";
    changed.inspector = "Jo Park";
    actions().applySettings(changed);

    EXPECT_EQ(settingsFile(), bytes);
    EXPECT_TRUE(wellFormed());
    EXPECT_EQ(app.context().settings(), live);
    EXPECT_EQ(newRecordInspector(), "Pat Lee");
    EXPECT_EQ(status(), "Settings were not saved: Select valid serial GPS port and baud settings.");
    pole::ui::ContentDialog* message = openDialog();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(norv::test::titleOf(message), "Settings were not saved");
    const auto texts = message->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QLabel* label) {
        return label->text() == "Select valid serial GPS port and baud settings.";
    }));
    message->reject();
}

TEST_F(SettingsActionsTest, KeyboardIsOnOnlyInTheHandheldLayout) {
    for (const char* mode : {"Handheld", "Tablet"}) {
        DeviceSettings changed = app.context().settings();
        changed.mode = mode;
        changed.virtualKeyboardEnabled = true;
        actions().applySettings(changed);
        EXPECT_EQ(norv::test::comesUpForTextBoxes(*app.context().keyboard()), std::string(mode) == "Handheld") << mode;
        if (std::string(mode) == "Tablet") {
            EXPECT_FALSE(app.context().keyboard()->root()->isVisibleTo(app.context().window()));
        }
    }
}

TEST_F(SettingsActionsTest, RefreshRebuildsOnlyTheHandheldSettingsScreen) {
    navigator().showSettings(false);
    // The GPS tile asks for the rebuild once its change is applied.
    QPointer<QWidget> first = named("GPS on");
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(named("GPS on"), Qt::LeftButton);
    EXPECT_NE(named("GPS on"), nullptr) << "not rebuilt while the sending handler runs";
    ASSERT_TRUE(norv::test::waitUntil([&] {
        settle();
        return first.isNull();
    }));
    EXPECT_EQ(app.context().screens().current(), ScreenId::Settings);

    QTest::mouseClick(named("GPS off"), Qt::LeftButton);
    showHome();
    settle();
    EXPECT_EQ(app.context().screens().current(), ScreenId::Home) << "the screen changed first: nothing is rebuilt";
}

TEST_F(SettingsActionsTest, WordsOfTheSettingsWindowWaitForItToClose) {
    // The window form of the page in the main window: its window word does nothing there.
    navigator().showSettings(true);
    norv::test::statusLine(app.context())->setText("before");
    QTest::mouseClick(named("GPS Source"), Qt::LeftButton);
    settle();
    EXPECT_EQ(status(), "before");
    EXPECT_EQ(openDialog(), nullptr);

    // While the settings window is open, a word closes it and runs once it has closed.
    showHome();
    actions().tabletSettings();
    ASSERT_TRUE(norv::test::waitUntil([&] { return settingsWindow() != nullptr; }));
    QWidget* shown = settingsWindow();
    QAbstractButton* source = nullptr;
    for (auto* button : shown->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == "GPS Source") source = button;
    }
    ASSERT_NE(source, nullptr);
    QTest::mouseClick(source, Qt::LeftButton);
    EXPECT_TRUE(shown->isHidden()) << "closed by the word";
    EXPECT_EQ(openDialog(), nullptr) << "the word waits for the window to close";
    pole::ui::ContentDialog* editor = norv::test::waitForDialog();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(norv::test::titleOf(editor), "GPS Source");
    EXPECT_EQ(settingsWindow(), nullptr);
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss without saving"));
    ASSERT_TRUE(norv::test::waitUntil([&] { return settingsWindow() != nullptr; })) << "it opens again";
    settingsWindow()->close();
    EXPECT_TRUE(norv::test::waitUntil([&] { return settingsWindow() == nullptr; }));
}

TEST_F(SettingsActionsTest, ReportLayoutChoiceIsSavedAtOnce) {
    app.context().setBusy(true);
    QCoro::Task<> refused = actions().reportLayoutDialog();
    EXPECT_TRUE(refused.isReady());
    EXPECT_EQ(openDialog(), nullptr) << "nothing opens while busy";
    app.context().setBusy(false);

    QCoro::Task<> choosing = actions().reportLayoutDialog();
    pole::ui::ContentDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Report Layout");
    QRadioButton* legacy = nullptr;
    QRadioButton* partial = nullptr;
    for (auto* choice : dialog->findChildren<QRadioButton*>()) {
        if (choice->accessibleName() == "Legacy") legacy = choice;
        if (choice->accessibleName() == "w/ PARTIAL") partial = choice;
    }
    ASSERT_TRUE(legacy && partial);
    EXPECT_TRUE(legacy->isChecked());
    EXPECT_FALSE(partial->isChecked());

    // The whole row takes the tap, far right of the caption too.
    QTest::mouseClick(partial, Qt::LeftButton, {}, QPoint(partial->width() - 4, partial->height() / 2));
    EXPECT_NE(settingsFile().find("<ReportLayout>WRZN</ReportLayout>"), std::string::npos);
    EXPECT_TRUE(wellFormed());
    EXPECT_EQ(app.context().settings().reportLayout, "WRZN");

    // A refused change shows the choice unchecked again.
    norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) { s.gpsComPort = "COM0"; });
    QTest::mouseClick(legacy, Qt::LeftButton, {}, QPoint(legacy->width() - 4, legacy->height() / 2));
    EXPECT_FALSE(legacy->isChecked());
    EXPECT_EQ(app.context().settings().reportLayout, "WRZN");
    EXPECT_EQ(status(), "Settings were not saved: Select valid serial GPS port and baud settings.");

    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss"));
    EXPECT_TRUE(norv::test::waitUntil([] { return openDialog() == nullptr; }));
    EXPECT_NE(settingsFile().find("<ReportLayout>WRZN</ReportLayout>"), std::string::npos);
}

TEST_F(SettingsActionsTest, SettingsFromTheHomeScreenSaveAndGoBack) {
    showHome();
    QTest::mouseClick(named("Settings"), Qt::LeftButton);
    settle();
    EXPECT_EQ(app.context().screens().current(), ScreenId::Settings);
    EXPECT_EQ(app.context().window()->windowTitle(), "DWKS NORV - SETTINGS");

    QTest::mouseClick(named("GPS on"), Qt::LeftButton);
    EXPECT_NE(settingsFile().find("<GpsEnabled>false</GpsEnabled>"), std::string::npos);
    EXPECT_TRUE(wellFormed());
    ASSERT_TRUE(norv::test::waitUntil([&] {
        settle();
        return named("GPS off") != nullptr;
    })) << "the page is rebuilt with the new state";
    EXPECT_EQ(named("Select serial port"), nullptr) << "no serial row without GPS";

    QTest::mouseClick(named("Back to Home"), Qt::LeftButton);
    settle();
    EXPECT_EQ(app.context().screens().current(), ScreenId::Home);
}

}  // namespace

namespace {

// The settings page with a sync server in "sync.ini" that accepts the
// login and names the user "Dana Whitfield".
class AuthenticationTest : public HomeTest {
protected:
    AuthenticationTest()
        : HomeTest([](norv::test::AppFakes& fakes) {
              norv::test::inForce(fakes);
              norv::test::FakeHttpsTransport::Reply accepted;
              accepted.body = pole::sync::formatSyncMessage(
                  {{"token", "0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0"},
                   {"realName", "Dana Whitfield"}});
              fakes.transport->replies = {accepted};
          }) {
        fs::create_directories(pole::dataDirectory());
        norv::test::writeFile(pole::dataDirectory() / "sync.ini",
                              "Endpoint=https://sync.example/norv\r\nApiKey=" + std::string(64, '7') + "\r\n");
        norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) { s.inspector = "Pat Lee"; });
        app.context().settings().save(pole::settingsPath());
        navigator().showSettings(false);
        settle();
    }
    QAction* syncItem() const {
        for (QAction* menu : app.context().screens().ribbon()->actions()) {
            for (QAction* entry : menu->menu()->actions()) {
                if (entry->data().toString() == "sync") return entry;
            }
        }
        return nullptr;
    }
    // Whether the settings page shows `text` on one of its labels.
    bool pageShows(const QString& text) const {
        for (QLabel* label : app.context().screens().content()->findChildren<QLabel*>()) {
            if (label->text() == text && shown(label)) return true;
        }
        return false;
    }
};

TEST_F(AuthenticationTest, TileOpensTheLoginWhoseSuccessNamesTheInspector) {
    QAbstractButton* tile = named("Authentication");
    ASSERT_NE(tile, nullptr);
    for (norv::test::Occupied what : {norv::test::Occupied::Busy, norv::test::Occupied::Dialog}) {
        {
            const norv::test::Occupation occupied(app.context(), what);
            QTest::mouseClick(tile, Qt::LeftButton);
        }
        EXPECT_EQ(openDialog(), nullptr) << "nothing opens while busy or over a dialog";
    }
    EXPECT_FALSE(actions().isSyncConfigured());
    ASSERT_NE(syncItem(), nullptr);
    EXPECT_FALSE(syncItem()->isEnabled());

    QTest::mouseClick(tile, Qt::LeftButton);
    pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "AUTHENTICATION");
    for (auto [name, typed] : {std::pair{"USERNAME", "CREWONE"}, std::pair{"PIN", "4821"}}) {
        QLineEdit* box = nullptr;
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            if (edit->accessibleName() == name) box = edit;
        }
        ASSERT_NE(box, nullptr) << name;
        box->clear();
        QTest::keyClicks(box, typed);
    }
    QAbstractButton* accept = norv::test::findButton(dialog, "Accept authentication");
    ASSERT_NE(accept, nullptr);
    QTest::mouseClick(accept, Qt::LeftButton);

    ASSERT_TRUE(
        norv::test::waitUntil([this] { return app.context().settings().inspector == "Dana Whitfield"; }, 20000));
    EXPECT_TRUE(actions().isSyncConfigured());
    EXPECT_NE(readFile(pole::settingsPath()).find("Dana Whitfield"), std::string::npos);
    EXPECT_EQ(app.context().database()->createInspection().header.inspector, "Dana Whitfield");
    ASSERT_EQ(fakes.transport->requests.size(), 1U);
    EXPECT_EQ(fakes.transport->requests[0].target, "/norv?op=authenticate");
    EXPECT_TRUE(syncItem()->isEnabled()) << "the ribbon follows the stored login";
    EXPECT_TRUE(norv::test::waitUntil([this] { return pageShows("Dana Whitfield"); })) << "the page is rebuilt";
    EXPECT_FALSE(app.context().busy());
}

}  // namespace
