#include "App/TabletCommands.h"
#include "App/ui/DocumentationScreen.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/SettingsPage.h"
#include "Configuration/Folders.h"
#include "GpsReadings.h"
#include "HomeFixture.h"
#include "Occupying.h"
#include "OutsideSteps.h"
#include "RecordSteps.h"
#include "SettingsRoomSteps.h"
#include "Sync/SyncMessage.h"
#include "WeatherChecks.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using norv::test::dialogShown;
using norv::test::HomeTest;
using norv::test::mainWindow;
using norv::test::openDialog;
using norv::test::readFile;
using norv::test::runCommand;
using norv::test::settingsInForce;
using norv::test::shellQuote;
using norv::test::showing;
using norv::test::OwnSettingsRoom;
using pole::DeviceSettings;

// What the field program shows or keeps of the settings it has in force,
// read from outside: the records it makes and saves, and what it saves of
// the settings next.
class SettingsInForceTest : public HomeTest {
protected:
    using HomeTest::HomeTest;

    static fs::path file() { return pole::settingsPath(); }
    static fs::path recordsFile() { return pole::dataDirectory() / "inspections.sqlite3"; }
    static std::string inRecords(const std::string& sql) { return norv::test::sqlite(recordsFile(), sql); }
    static QString status() { return norv::test::statusText(); }

    // Makes record `id` current as a person does: its card on HOME, then
    // EDIT, which opens it.
    void makeCurrent(std::int64_t id) {
        showHome(id);
        QAbstractButton* edit = named("Edit record");
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
        settle();
    }
    // The inspector of a record the application makes now, from HOME
    // after the completed record `completed`; handheld layout only.
    std::string newRecordInspector(std::int64_t completed) {
        makeCurrent(completed);
        showHome();
        QAbstractButton* start = named("New inspection");
        if (!start || !shown(start)) return "(HOME offers no new inspection)";
        QTest::mouseClick(start, Qt::LeftButton);
        settle();
        std::string inspector = inRecords("SELECT inspector FROM inspections WHERE id > " +
                                        std::to_string(completed) + " ORDER BY id DESC LIMIT 1");
        if (!inspector.empty() && inspector.back() == '\n') inspector.pop_back();
        return inspector;
    }
    // The settings in force as the application saves them next: a switch
    // of Data Controls, opened from the handheld settings page, saves them
    // with the other value, then with this one again. Empty when the dialog
    // does not open (work in progress or another dialog).
    std::optional<DeviceSettings> savedNext() {
        openSettings();
        QAbstractButton* tile = named("Data Controls");
        if (!tile) return std::nullopt;
        QTest::mouseClick(tile, Qt::LeftButton);
        pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
        if (!dialog || norv::test::titleOf(dialog) != "Data Controls") return std::nullopt;
        QAbstractButton* grounding = nullptr;
        for (auto* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->accessibleName().startsWith("GROUNDING ")) grounding = button;
        }
        EXPECT_NE(grounding, nullptr) << "Data Controls offers GROUNDING";
        if (grounding) {
            QTest::mouseClick(grounding, Qt::LeftButton);
            QTest::mouseClick(grounding, Qt::LeftButton);
        }
        const DeviceSettings saved = pole::readSettings(file());
        dialog->reject();
        EXPECT_TRUE(norv::test::dialogsClosed());
        return saved;
    }
};

// A draft with a township group and no position, whose completion shows the
// "GPS/Cadastral warning" each time the application has not shown it yet
// for that record while the location check is on. Its media folder is
// blocked, so every completion stops at the drawing and the record stays a
// draft.
class TownshipDraft {
public:
    explicit TownshipDraft(pole::Inspection record) {
        record.header.township = 12;
        record.header.range_number = 5;
        record.header.section = 9;
        norv::test::openRecords()->saveInspection(record);
        id_ = record.id;
        const fs::path media = pole::dataDirectory() / "media" / std::to_string(id_);
        fs::create_directories(media.parent_path());
        norv::test::writeFile(media, "in the way");
    }

    // Opens the draft from HOME and completes it from NOTES, as the crew
    // does; true when the warning was shown, which is then dismissed.
    bool warnsOnCompletion() const {
        EXPECT_TRUE(norv::test::openForEditing(id_)) << "the draft opens";
        EXPECT_TRUE(norv::test::pressShown(QStringLiteral("Continue to Notes")));
        EXPECT_TRUE(norv::test::waitUntil([] {
            pole::ui::ContentDialog* notice = openDialog();
            if (notice && norv::test::titleOf(notice) == "Circumference check unavailable") notice->reject();
            return !norv::test::dialogShown() && showing<pole::DocumentationScreen>();
        })) << "NOTES opens";
        norv::test::statusLabel()->clear();
        EXPECT_TRUE(norv::test::pressShown(QStringLiteral("Finished - save inspection")));
        bool warned = false;
        const bool ended = norv::test::waitUntil([&] {
            if (pole::ui::ContentDialog* dialog = openDialog();
                dialog && norv::test::titleOf(dialog) == "GPS/Cadastral warning - may continue") {
                warned = true;
                return true;
            }
            return stoppedAtTheDrawing();
        });
        EXPECT_TRUE(ended) << "the completion neither warned nor reached the drawing";
        if (warned) {
            EXPECT_TRUE(norv::test::pressDialogButton("Dismiss"));
            EXPECT_TRUE(norv::test::waitUntil([] { return stoppedAtTheDrawing(); }));
        }
        return warned;
    }

private:
    static bool stoppedAtTheDrawing() { return norv::test::statusText().startsWith("Drawing save failed: "); }

    std::int64_t id_ = 0;
};

class SettingsActionsTest : public SettingsInForceTest {
protected:
    using SettingsInForceTest::SettingsInForceTest;
    std::string settingsFile() const { return readFile(file()); }
    bool wellFormed() const { return runCommand("xmllint --noout " + shellQuote(file().string()) + " 2>&1").exitCode == 0; }
    // The dialog titled `title` as its tile on the handheld settings page
    // opens it; null when it does not open.
    pole::ui::ContentDialog* fromSettings(const QString& title) {
        openSettings();
        QAbstractButton* tile = named(title);
        if (!tile) return nullptr;
        QTest::mouseClick(tile, Qt::LeftButton);
        pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
        return dialog && norv::test::titleOf(dialog) == title ? dialog : nullptr;
    }
    // Whether the records of `own` write the position of record `located`
    // when it is saved: the records file loses the latitude first, and it
    // is put back when the save did not write it.
    bool positionWritten(OwnSettingsRoom& own, const pole::Inspection& located) {
        const std::string row = " WHERE id=" + std::to_string(located.id);
        const std::string latitude = inRecords("SELECT latitude FROM inspections" + row);
        inRecords("UPDATE inspections SET latitude=NULL" + row);
        own.context().openDatabase().get()->saveInspection(located);
        const bool written = inRecords("SELECT latitude IS NOT NULL FROM inspections" + row) == "1\n";
        if (!written) inRecords("UPDATE inspections SET latitude=" + latitude + row);
        return written;
    }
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
    // From settings with the weather and the location check on.
    const Case cases[] = {
        {"Desktop is stored as Tablet", [](DeviceSettings& s) { s.mode = "Desktop"; },
         [](const DeviceSettings& s) { EXPECT_EQ(s.mode, "Tablet"); }, false, false},
        {"GPS off clears advanced weather", [](DeviceSettings& s) { s.gpsEnabled = false; },
         [](const DeviceSettings& s) {
             EXPECT_FALSE(s.gpsEnabled);
             EXPECT_FALSE(s.advancedWeatherData);
         },
         true, true},
        {"only the inspector", [](DeviceSettings& s) { s.inspector = "Jo Park"; },
         [](const DeviceSettings& s) { EXPECT_EQ(s.inspector, "Jo Park"); }, false, false},
        {"only the baud rate", [](DeviceSettings& s) { s.gpsBaudRate = 9600; }, noCheck, false, true},
        {"only the port", [](DeviceSettings& s) { s.gpsComPort = "COM7"; }, noCheck, false, true},
        {"only the location check", [](DeviceSettings& s) { s.checkGpsCadastral = false; }, noCheck, false, true},
        {"only the receiver source", [](DeviceSettings& s) { s.gpsAdvancedMode = true; }, noCheck, false, true},
        {"only advanced weather", [](DeviceSettings& s) { s.advancedWeatherData = false; }, noCheck, true, false},
    };
    pole::Inspection located = norv::test::openRecords()->createInspection();
    located.gps = norv::test::gpsAt(45.0, -93.0);
    norv::test::openRecords()->saveInspection(located);
    OwnSettingsRoom own(fakes);
    DeviceSettings start = own.context().inForce().settings();
    start.advancedWeatherData = true;
    start.checkGpsCadastral = true;
    own.room().applySettings(start);
    for (const Case& c : cases) {
        const DeviceSettings before = own.context().inForce().settings();
        ASSERT_TRUE(before.advancedWeatherData && before.checkGpsCadastral);
        DeviceSettings changed = before;
        c.change(changed);
        const int weather = own.weatherChanges();
        const int warnings = own.warningsStale();
        const int keyboard = own.keyboardApplied();
        own.room().applySettings(changed);

        const DeviceSettings read = pole::readSettings(file());
        c.stored(read);
        EXPECT_TRUE(wellFormed()) << c.name;
        EXPECT_EQ(own.status(), "Settings saved to settings.xml. New records will use this inspector and time zone.")
            << c.name;
        EXPECT_EQ(openDialog(), nullptr) << c.name;
        EXPECT_EQ(own.context().inForce().settings(), read) << c.name << ": the settings in force are the ones saved";
        EXPECT_EQ(own.keyboardApplied(), keyboard + 1) << c.name;
        EXPECT_EQ(positionWritten(own, located), read.gpsEnabled) << c.name;
        EXPECT_EQ(own.context().openDatabase().get()->createInspection().header.inspector, read.inspector)
            << c.name << ": new records take the inspector";
        EXPECT_EQ(own.weatherChanges() - weather, c.weatherReset ? 1 : 0) << c.name;
        EXPECT_EQ(own.warningsStale() - warnings, c.warningsCleared ? 1 : 0) << c.name;
        own.room().applySettings(before);
        // The way back changes the weather and location settings exactly
        // when the way there did.
        EXPECT_EQ(own.weatherChanges() - weather, c.weatherReset ? 2 : 0) << c.name;
        EXPECT_EQ(own.warningsStale() - warnings, c.warningsCleared ? 2 : 0) << c.name;
        EXPECT_EQ(own.context().inForce().settings(), before) << c.name;
    }
}

// What the room asks of the others, as the program does it: the settings
// page's switches and editors on HOME's SETTINGS reset the weather, so that
// a refresh fetches at once, and forget the GPS warnings shown, exactly
// when the change calls for it.
TEST_F(SettingsActionsTest, ChangesOnTheSettingsPageResetWhatTheyConcern) {
    // Data Controls' switch `caption` pressed twice: the way there and back.
    const auto switchTwice = [&](const QString& caption) {
        pole::ui::ContentDialog* dialog = fromSettings("Data Controls");
        ASSERT_NE(dialog, nullptr);
        QAbstractButton* control = nullptr;
        for (auto* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->accessibleName().startsWith(caption + ' ')) control = button;
        }
        ASSERT_NE(control, nullptr) << caption.toStdString();
        QTest::mouseClick(control, Qt::LeftButton);
        QTest::mouseClick(control, Qt::LeftButton);
        ASSERT_TRUE(norv::test::pressDialogButton("Dismiss Data Controls"));
        EXPECT_TRUE(norv::test::dialogsClosed());
    };
    // The inspector typed in its editor on the settings page.
    const auto nameInspector = [&](const char* inspector) {
        pole::ui::ContentDialog* dialog = fromSettings("Inspector");
        ASSERT_NE(dialog, nullptr);
        auto* box = dialog->findChild<QLineEdit*>();
        ASSERT_NE(box, nullptr);
        box->clear();
        QTest::keyClicks(box, inspector);
        ASSERT_TRUE(norv::test::pressDialogButton("Save and go back"));
        EXPECT_TRUE(norv::test::dialogsClosed());
        EXPECT_EQ(settingsInForce().inspector, inspector);
        // The page built again keeps the focus on the tile that opened the editor.
        EXPECT_TRUE(norv::test::waitUntil([&] {
            settle();
            QWidget* tile = named("Inspector");
            return tile && tile->window()->focusWidget() == tile;
        }));
    };
    const std::int64_t completed = saved("N-1", true).id;
    struct Case {
        const char* name;
        std::function<void()> thereAndBack;
        bool weatherReset;
        bool warningsCleared;
    };
    const Case cases[] = {
        {"advanced weather", [&] { switchTwice("ADV WEATHER"); }, true, false},
        {"the location check", [&] { switchTwice("VERIFY PLSS"); }, false, true},
        {"grounding", [&] { switchTwice("GROUNDING"); }, false, false},
        {"the inspector",
         [&] {
             nameInspector("Jo Park");
             EXPECT_EQ(newRecordInspector(completed), "Jo Park") << "HOME's new record takes the inspector";
             nameInspector("Pat Lee");
         },
         false, false},
    };
    const TownshipDraft township(saved("T-1", false));
    // The weather runs on a record at a location.
    pole::Inspection located = norv::test::openRecords()->createInspection();
    located.gps = norv::test::gpsAt(45.0, -93.0);
    norv::test::openRecords()->saveInspection(located);
    // Opens the located record and comes back to the window, which
    // refreshes the weather; true when a fetch began since `fetches`.
    const auto fetchedSince = [&](std::size_t fetches) {
        EXPECT_TRUE(norv::test::openForEditing(located.id));
        norv::test::returnToWindow(mainWindow());
        return norv::test::weatherRequests(fakes) > fetches;
    };
    norv::test::applyChanged(app, [](DeviceSettings& s) {
        s.gpsEnabled = true;
        s.advancedWeatherData = true;
        s.checkGpsCadastral = true;
    });
    ASSERT_TRUE(fetchedSince(0)) << "the weather fetches on the located record";
    // Its fetch failed a moment ago.
    ASSERT_FALSE(fetchedSince(norv::test::weatherRequests(fakes))) << "the failed fetch's delay holds";
    ASSERT_TRUE(township.warnsOnCompletion()) << "shown the first time";
    ASSERT_FALSE(township.warnsOnCompletion()) << "shown once";
    for (const Case& c : cases) {
        const std::size_t fetches = norv::test::weatherRequests(fakes);
        c.thereAndBack();
        EXPECT_EQ(openDialog(), nullptr) << c.name;
        EXPECT_EQ(status(), "Settings saved to settings.xml. New records will use this inspector and time zone.")
            << c.name;
        EXPECT_EQ(fetchedSince(fetches), c.weatherReset) << c.name;
        EXPECT_EQ(township.warnsOnCompletion(), c.warningsCleared) << c.name;
    }
}

TEST_F(SettingsActionsTest, KeyboardIsOnOnlyInTheHandheldLayout) {
    // A draft for the tablet form to show.
    saved("N-1", false);
    for (const char* mode : {"Handheld", "Tablet"}) {
        norv::test::applyChanged(app, [mode](DeviceSettings& s) {
            s.mode = mode;
            s.virtualKeyboardEnabled = true;
        });
        // A text box is tapped: on HEADER, opened from HOME, in the handheld
        // layout; on the record form of the tablet layout.
        if (std::string(mode) == "Handheld") {
            showHome();
            ASSERT_TRUE(norv::test::headerFromHome()) << "HEADER opens from HOME";
        }
        settle();
        QLineEdit* box = nullptr;
        if (std::string(mode) == "Handheld") {
            box = norv::test::contentPanel()->findChild<QLineEdit*>();
        } else {
            // The form's location cell opens its text box in an editor.
            QWidget* cell = nullptr;
            for (QWidget* part : mainWindow()->findChildren<QWidget*>()) {
                if (part->accessibleName().startsWith("location ") && part->isVisibleTo(mainWindow())) cell = part;
            }
            ASSERT_NE(cell, nullptr) << "the tablet form shows the draft's location";
            QTest::mouseClick(cell, Qt::LeftButton);
            pole::ui::ContentDialog* editor = norv::test::waitForDialog();
            ASSERT_NE(editor, nullptr) << "the location's editor opens";
            // The draft is edited once asked.
            if (norv::test::titleOf(editor) == "Edit Record?") {
                ASSERT_TRUE(norv::test::pressDialogButton("YES"));
                QTest::mouseClick(cell, Qt::LeftButton);
            }
            ASSERT_TRUE(norv::test::waitUntil([&] {
                for (QLineEdit* edit : mainWindow()->findChildren<QLineEdit*>()) {
                    if (edit->isVisible()) box = edit;
                }
                return box != nullptr;
            })) << "the location's text box opens";
        }
        ASSERT_NE(box, nullptr) << mode;
        QTest::mouseClick(box, Qt::LeftButton);
        QWidget* keyboard = norv::test::windowPart("virtualKeyboard");
        ASSERT_NE(keyboard, nullptr);
        EXPECT_EQ(keyboard->isVisibleTo(mainWindow()), std::string(mode) == "Handheld") << mode;
        if (pole::ui::ContentDialog* editor = openDialog()) editor->reject();
        EXPECT_TRUE(norv::test::dialogsClosed());
    }
}

TEST_F(SettingsActionsTest, RefreshRebuildsOnlyTheHandheldSettingsScreen) {
    openSettings();
    // The GPS tile asks for the rebuild once its change is applied.
    QPointer<QWidget> first = named("GPS on");
    ASSERT_NE(first, nullptr);
    first->setFocus();
    QTest::mouseClick(named("GPS on"), Qt::LeftButton);
    EXPECT_NE(named("GPS on"), nullptr) << "not rebuilt while the sending handler runs";
    ASSERT_TRUE(norv::test::waitUntil([&] {
        settle();
        return first.isNull();
    }));
    EXPECT_TRUE(showing<pole::ui::SettingsPage>());
    // The switch keeps the focus in its new state.
    QWidget* off = named("GPS off");
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(norv::test::waitUntil([&] { return off->window()->focusWidget() == off; }));

    QTest::mouseClick(named("GPS off"), Qt::LeftButton);
    showHome();
    settle();
    EXPECT_TRUE(showing<pole::HomeScreen>()) << "the screen changed first: nothing is rebuilt";
}

// The window form of the page in the main window: see
// SettingsRoomAloneTest.WindowWordsOfThePageInTheMainWindowDoNothing.
TEST_F(SettingsActionsTest, WordsOfTheSettingsWindowWaitForItToClose) {
    // While the settings window is open, a word closes it and runs once it has closed.
    norv::test::applyChanged(app, [](DeviceSettings& s) { s.mode = "Tablet"; });
    ASSERT_TRUE(norv::test::chooseOnRibbon("settings")) << "the ribbon offers the settings";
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

// While busy, see SettingsRoomAloneTest.ReportLayoutOpensNothingWhileBusy.
TEST_F(SettingsActionsTest, ReportLayoutChoiceIsSavedAtOnce) {
    // The choices as the dialog shows them when it opens: from the settings in force.
    // The report layout is a tile of the tablet settings window.
    norv::test::applyChanged(app, [](DeviceSettings& s) { s.mode = "Tablet"; });
    const auto openLayout = [&] {
        if (!settingsWindow()) {
            EXPECT_TRUE(norv::test::chooseOnRibbon("settings"));
        }
        EXPECT_TRUE(norv::test::waitUntil([&] { return settingsWindow() != nullptr; })) << "the settings window opens";
        EXPECT_TRUE(norv::test::pressInWindow(settingsWindow(), "Report Layout"));
        return norv::test::waitForDialog();
    };
    pole::ui::ContentDialog* dialog = openLayout();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Report Layout");
    QRadioButton* legacy = nullptr;
    QRadioButton* partial = nullptr;
    const auto findChoices = [&] {
        legacy = partial = nullptr;
        for (auto* choice : openDialog()->findChildren<QRadioButton*>()) {
            if (choice->accessibleName() == "Legacy") legacy = choice;
            if (choice->accessibleName() == "w/ PARTIAL") partial = choice;
        }
        return legacy && partial;
    };
    const auto reopen = [&] {
        EXPECT_TRUE(norv::test::pressDialogButton("Dismiss"));
        EXPECT_TRUE(norv::test::dialogsClosed());
        openLayout();
        return dialogShown() && findChoices();
    };
    ASSERT_TRUE(findChoices());
    EXPECT_TRUE(legacy->isChecked());
    EXPECT_FALSE(partial->isChecked());

    // The whole row takes the tap, far right of the caption too.
    QTest::mouseClick(partial, Qt::LeftButton, {}, QPoint(partial->width() - 4, partial->height() / 2));
    EXPECT_NE(settingsFile().find("<ReportLayout>WRZN</ReportLayout>"), std::string::npos);
    EXPECT_TRUE(wellFormed());
    ASSERT_TRUE(reopen());
    EXPECT_TRUE(partial->isChecked()) << "WRZN is in force";

    // A refused change shows the choice unchecked again.
    {
        // The save fails as on a full disk.
        const norv::test::FileSizeLimit full(16);
        QTest::mouseClick(legacy, Qt::LeftButton, {}, QPoint(legacy->width() - 4, legacy->height() / 2));
    }
    EXPECT_FALSE(legacy->isChecked());
    EXPECT_EQ(status(), "Settings were not saved: Cannot write settings.xml.");
    ASSERT_TRUE(reopen());
    EXPECT_TRUE(partial->isChecked()) << "WRZN is still in force";
    EXPECT_FALSE(legacy->isChecked());

    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss"));
    EXPECT_TRUE(norv::test::waitUntil([] { return openDialog() == nullptr; }));
    EXPECT_NE(settingsFile().find("<ReportLayout>WRZN</ReportLayout>"), std::string::npos);
    ASSERT_TRUE(norv::test::waitUntil([&] { return settingsWindow() != nullptr; })) << "the window opens again";
    settingsWindow()->close();
    EXPECT_TRUE(norv::test::waitUntil([&] { return settingsWindow() == nullptr; }));
}

TEST_F(SettingsActionsTest, SettingsFromTheHomeScreenSaveAndGoBack) {
    showHome();
    QTest::mouseClick(named("Settings"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(showing<pole::ui::SettingsPage>());
    EXPECT_EQ(mainWindow()->windowTitle(), "DWKS NORV - SETTINGS");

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
    EXPECT_TRUE(showing<pole::HomeScreen>());
}

// The settings room alone over a window of the test's own, for what no
// person reaches in the program: a change the settings page cannot make, the
// window form of the page shown in the main window, a word while busy.
class SettingsRoomAloneTest : public norv::test::ScreenTest {
protected:
    SettingsRoomAloneTest() {
        DeviceSettings given;
        given.inspector = "Pat Lee";
        given.timeZone = "Eastern Standard Time";
        given.save(pole::settingsPath());
    }
    static std::string settingsFile() { return readFile(pole::settingsPath()); }

    norv::test::AppFakes fakes;
};

TEST_F(SettingsRoomAloneTest, InvalidPortLeavesFileDefaultsAndLiveSettingsAlone) {
    norv::test::SettingsRoomAlone own(fakes);
    const std::string bytes = settingsFile();
    const DeviceSettings live = own.context().inForce().settings();
    DeviceSettings changed = live;
    changed.gpsComPort = "COM0";
    changed.inspector = "Jo Park";
    own.room().applySettings(changed);

    EXPECT_EQ(settingsFile(), bytes);
    EXPECT_EQ(runCommand("xmllint --noout " + shellQuote(pole::settingsPath().string()) + " 2>&1").exitCode, 0);
    EXPECT_EQ(own.status(), "Settings were not saved: Select valid serial GPS port and baud settings.");
    pole::ui::ContentDialog* message = openDialog();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(norv::test::titleOf(message), "Settings were not saved");
    const auto texts = message->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QLabel* label) {
        return label->text() == "Select valid serial GPS port and baud settings.";
    }));
    message->reject();
    ASSERT_TRUE(norv::test::dialogsClosed());
    EXPECT_EQ(own.context().inForce().settings(), live) << "the settings in force are kept";
    EXPECT_EQ(own.counts().weatherChanges(), 0);
    EXPECT_EQ(own.counts().warningsStale(), 0);
    EXPECT_EQ(own.counts().keyboardApplied(), 0);
    EXPECT_EQ(own.context().openDatabase().get()->createInspection().header.inspector, "Pat Lee")
        << "new records keep the inspector";
}

TEST_F(SettingsRoomAloneTest, WindowWordsOfThePageInTheMainWindowDoNothing) {
    norv::test::SettingsRoomAlone own(fakes);
    // The window form of the page in the main window: its window word does nothing there.
    own.room().showSettings(true);
    norv::test::statusLabel()->setText("before");
    norv::test::settle();
    QAbstractButton* source = norv::test::shownButton(QStringLiteral("GPS Source"));
    ASSERT_NE(source, nullptr);
    QTest::mouseClick(source, Qt::LeftButton);
    norv::test::settle();
    EXPECT_EQ(own.status(), "before");
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(SettingsRoomAloneTest, ReportLayoutOpensNothingWhileBusy) {
    norv::test::SettingsRoomAlone own(fakes);
    // The report layout is a tile of the window form of the page.
    own.room().showSettings(true);
    norv::test::statusLabel()->setText("before");
    {
        const auto busy = norv::test::busyOf(own.context()).hold();
        ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Report Layout")));
        EXPECT_EQ(openDialog(), nullptr) << "nothing opens while busy";
        EXPECT_EQ(own.status(), "before");
    }
    EXPECT_TRUE(norv::test::tileOpens(QStringLiteral("Report Layout"), QStringLiteral("Report Layout")))
        << "free again, it opens";
}

}  // namespace

namespace {

// The settings page with a sync server in "sync.ini" that accepts the
// login and names the user "Dana Whitfield".
class AuthenticationTest : public SettingsInForceTest {
protected:
    AuthenticationTest()
        : SettingsInForceTest([](norv::test::AppFakes& fakes) {
              norv::test::inForce(fakes);
              norv::test::FakeHttpsTransport::Reply accepted;
              accepted.body = pole::sync::formatSyncMessage(
                  {{"token", "0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0"},
                   {"realName", "Dana Whitfield"}});
              fakes.transport->replies = {accepted};
          },
                              {},
                              [] {
                                  norv::test::writeFile(pole::dataDirectory() / "sync.ini",
                                                        "Endpoint=https://sync.example/norv\r\nApiKey=" +
                                                            std::string(64, '7') + "\r\n");
                              }) {
        completed = saved("N-1", true).id;
        openSettings();
    }
    static QAction* syncItem() { return norv::test::ribbonItem("sync"); }
    // Whether the settings page shows `text` on one of its labels.
    bool pageShows(const QString& text) const {
        for (QLabel* label : norv::test::contentPanel()->findChildren<QLabel*>()) {
            if (label->text() == text && shown(label)) return true;
        }
        return false;
    }

    // A completed record whose HOME offers a new inspection.
    std::int64_t completed = 0;
};

TEST_F(AuthenticationTest, TileOpensTheLoginWhoseSuccessNamesTheInspector) {
    QAbstractButton* tile = named("Authentication");
    ASSERT_NE(tile, nullptr);
    {
        // The inspector's editor open over the page.
        QTest::mouseClick(named("Inspector"), Qt::LeftButton);
        pole::ui::ContentDialog* layout = norv::test::waitForDialog();
        ASSERT_NE(layout, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
        settle();
        EXPECT_EQ(openDialog(), layout) << "nothing opens over a dialog";
        layout->reject();
        ASSERT_TRUE(norv::test::dialogsClosed());
        settle();
    }
    EXPECT_EQ(openDialog(), nullptr) << "nor once it has closed";
    // The page was built again.
    tile = named("Authentication");
    ASSERT_NE(tile, nullptr);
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
    // The server answers once the test lets it.
    std::atomic<bool> answering{false};
    std::atomic<bool> asked{false};
    fakes.transport->onRequest = [&](const norv::test::FakeHttpsTransport::Request&) {
        asked = true;
        while (!answering) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    const auto answer = qScopeGuard([&] { answering = true; });
    QTest::mouseClick(accept, Qt::LeftButton);
    ASSERT_TRUE(norv::test::waitUntil([&] { return asked.load(); }));
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(openDialog(), nullptr) << "nothing opens while the login is exchanged";
    answering = true;

    ASSERT_TRUE(norv::test::waitUntil([] { return settingsInForce().inspector == "Dana Whitfield"; }, 20000));
    EXPECT_NE(readFile(pole::settingsPath()).find("Dana Whitfield"), std::string::npos);
    ASSERT_EQ(fakes.transport->requests.size(), 1U);
    EXPECT_EQ(fakes.transport->requests[0].target, "/norv?op=authenticate");
    EXPECT_TRUE(syncItem()->isEnabled()) << "the ribbon follows the stored login";
    EXPECT_TRUE(norv::test::waitUntil([this] { return pageShows("Dana Whitfield"); })) << "the page is rebuilt";
    EXPECT_TRUE(savedNext()) << "the login has ended";
    EXPECT_EQ(newRecordInspector(completed), "Dana Whitfield");
}

}  // namespace
