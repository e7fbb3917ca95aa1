#include "App/ui/SettingsPage.h"
#include "App/ui/SettingsRoom.h"
#include "HomeFixture.h"
#include "OutsideSteps.h"
#include "OwnContext.h"
#include "SettingsRoomSteps.h"

#include "Configuration/Folders.h"
#include "Platform/KnownFolders.h"
#include "Platform/TermiosSerialPort.h"
#include "PtyReceiver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <string>

namespace {

using norv::test::waitUntil;

// GPS on at COM100, 4800 baud; the port scan finds COM100.
void gpsAtCom100(pole::DeviceSettings& s) {
    s.gpsEnabled = true;
    s.gpsComPort = "COM100";
    s.gpsBaudRate = 4800;
}
void scanFindsCom100(norv::test::AppFakes& fakes) { fakes.portScan.ports = std::vector<std::string>{"COM100"}; }

bool settingsShown() { return norv::test::showing<pole::ui::SettingsPage>(); }

// A button of the page shown, by its accessible name.
QAbstractButton* pageButton(const QString& name) {
    for (auto* button : norv::test::contentPanel()->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == name) return button;
    }
    return nullptr;
}

// The settings room alone over a window of the test's own, in the tablet
// layout, with the settings file's GPS at COM100 and a receiver answering
// at 38400 on a pseudo-terminal there. In the tablet layout the page shown
// in the main window is the list, with its TEST and SCAN buttons.
class OwnGpsActionsTest : public norv::test::ScreenTest {
protected:
    OwnGpsActionsTest() { receiver.linkAs(fakes.devices->path(), "ttyUSB0"); }

    // Whether the room holds the application busy.
    bool busy() { return norv::test::busyOf(own.context()).busy(); }
    void useMode(const char* mode) {
        pole::DeviceSettings changed = own.context().inForce().settings();
        changed.mode = mode;
        own.context().inForce().use(std::move(changed));
    }
    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The operation the button began has ended: its dialog is closed and
    // the busy state is let go.
    bool ended() {
        return waitUntil([this] { return !norv::test::dialogShown() && !busy(); }, 5000);
    }
    // The rate the GPS test of COM100 (the list's TEST) first sets the
    // receiver's line to, which is the one in force; the line stands at
    // 9600 before.
    unsigned rateTestedAt() {
        receiver.setRate(9600);
        const std::size_t seen = receiver.rates().size();
        QAbstractButton* test = pageButton("TEST");
        if (!test) return 0;
        QTest::mouseClick(test, Qt::LeftButton);
        pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
        if (!dialog) return 0;
        EXPECT_EQ(norv::test::titleOf(dialog), "GPS TEST - COM100");
        if (!norv::test::pressDialogButton("Start")) return 0;
        EXPECT_TRUE(waitUntil([&] { return receiver.rates().size() > seen; }, 5000));
        const std::vector<unsigned> rates = receiver.rates();
        const unsigned rate = rates.size() > seen ? rates[seen] : 0;
        EXPECT_TRUE(norv::test::pressDialogButton("Close"));
        EXPECT_TRUE(ended());
        return rate;
    }

    norv::test::AppFakes fakes = made();
    norv::test::OwnContext own{fakes, pole::Mode::Tablet};
    pole::SettingsRoom room{own.context().partsFor<pole::SettingsRoom::Parts>(), calls()};
    norv::test::PtyReceiver receiver{38400};

private:
    // The fakes, and the settings file the room's context reads.
    static norv::test::AppFakes made() {
        norv::test::AppFakes chosen;
        scanFindsCom100(chosen);
        pole::DeviceSettings settings;
        gpsAtCom100(settings);
        settings.save(pole::settingsPath());
        return chosen;
    }
    static pole::SettingsRoom::Calls calls() {
        return {.weatherChanged = [] {},
                .gpsWarningsStale = [] {},
                .isSyncConfigured = [] { return false; },
                .isSyncDisabled = [] { return false; },
                .applyKeyboardSetting = [] {},
                .showHome = [] {},
                .installConfiguration = []() -> QCoro::Task<> { co_return; },
                .authenticationDialog = []() -> QCoro::Task<> { co_return; }};
    }
};

TEST_F(OwnGpsActionsTest, RefusedWhileBusyOrWithoutGps) {
    room.showSettings(false);
    const QPointer<QAbstractButton> scan = pageButton("SCAN");
    const QPointer<QAbstractButton> test = pageButton("TEST");
    {
        const auto held = norv::test::busyOf(own.context()).hold();
        click(scan);
        norv::test::settle();
        EXPECT_EQ(norv::test::openDialog(), nullptr);

        click(test);
        auto* message = norv::test::waitForDialog();
        ASSERT_TRUE(message);
        EXPECT_EQ(norv::test::titleOf(message), "GPS test");
        bool found = false;
        for (auto* label : message->findChildren<QLabel*>())
            found |= label->text() == "Wait for the current operation to finish.";
        EXPECT_TRUE(found);
        ASSERT_TRUE(norv::test::pressDialogButton("Dismiss"));
        ASSERT_TRUE(norv::test::dialogsClosed());
        EXPECT_TRUE(busy());  // not its flag to clear
    }
    EXPECT_FALSE(busy());

    // GPS switched off while the page still shows the buttons.
    pole::DeviceSettings off = own.context().inForce().settings();
    off.gpsEnabled = false;
    own.context().inForce().use(std::move(off));
    click(scan);
    click(test);
    norv::test::settle();
    EXPECT_EQ(norv::test::openDialog(), nullptr);
    EXPECT_FALSE(busy());
    EXPECT_TRUE(scan && test) << "the page is not rebuilt";
}

TEST_F(OwnGpsActionsTest, ChosenReceiverBecomesTheSetting) {
    room.showSettings(false);
    const QPointer<QAbstractButton> scan = pageButton("SCAN");
    receiver.setRate(9600);
    click(scan);
    EXPECT_TRUE(busy());
    auto* dialog = norv::test::waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(norv::test::titleOf(dialog), "SCAN GPS PORTS");
    auto* list = dialog->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return list->count() == 1; }, 30000));
    ASSERT_TRUE(norv::test::pressDialogButton("USE SELECTED"));
    ASSERT_TRUE(ended());
    const pole::DeviceSettings stored = pole::readSettings(pole::settingsPath());
    EXPECT_EQ(stored.gpsComPort, "COM100");
    EXPECT_EQ(stored.gpsBaudRate, 38400u);
    EXPECT_FALSE(busy());
    EXPECT_FALSE(scan.isNull()) << "tablet: nothing is rebuilt";
    // In force too: the test dialog names the port and opens it at that rate.
    EXPECT_EQ(rateTestedAt(), 38400u);
}

TEST_F(OwnGpsActionsTest, HandheldScanDismissedChangesNothingButRebuildsSettings) {
    useMode("Handheld");
    const std::string file = norv::test::readFile(pole::settingsPath());
    room.showSettings(false);
    const QPointer<QAbstractButton> scanTile = pageButton("Port scan utility");
    click(scanTile);
    auto* dialog = norv::test::waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(norv::test::titleOf(dialog), "PORT SCAN UTILITY");
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss port scan"));
    ASSERT_TRUE(ended());
    EXPECT_EQ(norv::test::readFile(pole::settingsPath()), file);
    EXPECT_TRUE(waitUntil([&] { return scanTile.isNull() && settingsShown(); })) << "the settings page is rebuilt";
    EXPECT_FALSE(busy());
    // The rate in force is still the one before.
    useMode("Tablet");
    room.showSettings(false);
    EXPECT_EQ(rateTestedAt(), 4800u);
}

TEST_F(OwnGpsActionsTest, TestDialogReleasesThePortWhenClosed) {
    room.showSettings(false);
    click(pageButton("TEST"));
    auto* dialog = norv::test::waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(norv::test::titleOf(dialog), "GPS TEST - COM100");
    ASSERT_TRUE(norv::test::pressDialogButton("Start"));
    ASSERT_TRUE(waitUntil([&] { return norv::test::findButton(dialog, "Stop") != nullptr; }, 5000));
    EXPECT_TRUE(busy());
    ASSERT_TRUE(norv::test::pressDialogButton("Close"));
    ASSERT_TRUE(ended());
    EXPECT_NO_THROW(pole::platform::TermiosSerialPorts(fakes.devices->path()).open("COM100"));
    EXPECT_EQ(own.context().inForce().settings().gpsComPort, "COM100");
    EXPECT_EQ(norv::test::settingsInForce().gpsComPort, "COM100");
}

// The handheld layout with GPS on at COM100, as the crew uses the program.
class GpsActionsTest : public norv::test::HomeTest {
protected:
    GpsActionsTest() : HomeTest(scanFindsCom100, gpsAtCom100) {
        receiver.linkAs(fakes.devices->path(), "ttyUSB0");
    }
    // Whether the GPS test, pressed by `press`, opens its dialog rather than
    // the notice that the application is busy; its dialog is closed again.
    static bool testOpens(const std::function<bool()>& press) {
        if (!press()) return false;
        pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
        if (!dialog) return false;
        const bool opened = norv::test::titleOf(dialog) != "GPS test";
        dialog->reject();
        EXPECT_TRUE(norv::test::dialogsClosed());
        return opened;
    }

    norv::test::PtyReceiver receiver{38400};
};

TEST_F(GpsActionsTest, SettingsWordsOpenTheDialogs) {
    openSettings();
    ASSERT_TRUE(settingsShown());
    QPointer<QAbstractButton> scanTile = pageButton("Port scan utility");
    ASSERT_NE(scanTile, nullptr);
    QTest::mouseClick(scanTile, Qt::LeftButton);
    auto* scan = norv::test::waitForDialog();
    ASSERT_TRUE(scan);
    EXPECT_EQ(norv::test::titleOf(scan), "PORT SCAN UTILITY");
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss port scan"));
    ASSERT_TRUE(waitUntil([] { return !norv::test::dialogShown(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return scanTile.isNull() && settingsShown(); })) << "the settings page is rebuilt";
    EXPECT_TRUE(testOpens([] { return norv::test::pressShown("GPS diagnostics"); })) << "no longer busy";

    // The tablet settings window's GPS diagnostics.
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) {
        s.gpsAdvancedMode = true;
        s.mode = "Tablet";
    });
    ASSERT_TRUE(norv::test::chooseOnRibbon("settings"));
    ASSERT_TRUE(waitUntil([this] { return settingsWindow() != nullptr; }));
    ASSERT_TRUE(norv::test::pressInWindow(settingsWindow(), "GPS diagnostics"));
    ASSERT_TRUE(waitUntil([] {
        auto* test = norv::test::openDialog();
        return test && norv::test::titleOf(test) == "GPS TEST - COM100";
    }));
    ASSERT_TRUE(norv::test::pressDialogButton("Close"));
    EXPECT_TRUE(waitUntil([] { return !norv::test::dialogShown(); }, 5000));
    // The window opens again, from which the test opens once more.
    EXPECT_TRUE(testOpens([this] {
        return waitUntil([this] { return settingsWindow() != nullptr; }) &&
               norv::test::pressInWindow(settingsWindow(), "GPS diagnostics");
    })) << "no longer busy";
}

// The program closed while the port scan or the GPS test is open (the
// window closed under them) lets both go without touching what is gone,
// and the next start opens them again.
TEST_F(GpsActionsTest, ClosingTheProgramUnderTheGpsDialogsLetsThemGo) {
    for (const char* tile : {"Port scan utility", "GPS diagnostics"}) {
        SCOPED_TRACE(tile);
        openSettings();
        ASSERT_TRUE(settingsShown());
        ASSERT_TRUE(norv::test::pressShown(tile));
        ASSERT_NE(norv::test::waitForDialog(), nullptr);
        app.restart();
        norv::test::settle();
        EXPECT_FALSE(norv::test::dialogShown());
        openSettings();
        EXPECT_TRUE(testOpens([] { return norv::test::pressShown("GPS diagnostics"); }));
    }
}

}  // namespace
