#include "AppFixture.h"

#include "Platform/KnownFolders.h"
#include "Platform/TermiosSerialPort.h"
#include "PtyReceiver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <gtest/gtest.h>

namespace {

using norv::test::waitUntil;

class GpsActionsTest : public norv::test::AppTest {
protected:
    GpsActionsTest() : AppTest([](norv::test::AppFakes& fakes) { fakes.portScan.ports = std::vector<std::string>{"COM100"}; }) {
        norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) {
            s.gpsEnabled = true;
            s.gpsComPort = "COM100";
            s.gpsBaudRate = 4800;
        });
        norv::test::useLayout(app.context(), pole::Mode::Tablet);
        receiver.linkAs(fakes.devices->path(), "ttyUSB0");
        features().gpsActions.applySettings = [this](pole::DeviceSettings s) { applied.push_back(std::move(s)); };
        features().gpsActions.showSettings = [this] { ++settingsShown; };
    }

    norv::test::PtyReceiver receiver{38400};
    std::vector<pole::DeviceSettings> applied;
    int settingsShown = 0;
};

TEST_F(GpsActionsTest, RefusedWhileBusyOrWithoutGps) {
    app.context().setBusy(true);
    auto scan = app.gpsPortScan();
    EXPECT_TRUE(scan.isReady());
    EXPECT_EQ(norv::test::openDialog(), nullptr);

    auto test = app.gpsTest();
    auto* message = norv::test::waitForDialog();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->title(), "GPS test");
    bool found = false;
    for (auto* label : message->findChildren<QLabel*>()) found |= label->text() == "Wait for the current operation to finish.";
    EXPECT_TRUE(found);
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss"));
    ASSERT_TRUE(waitUntil([&] { return test.isReady(); }));
    EXPECT_TRUE(app.context().busy());  // not its flag to clear

    app.context().setBusy(false);
    norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) { s.gpsEnabled = false; });
    auto scanOff = app.gpsPortScan();
    auto testOff = app.gpsTest();
    EXPECT_TRUE(scanOff.isReady());
    EXPECT_TRUE(testOff.isReady());
    EXPECT_EQ(norv::test::openDialog(), nullptr);
    EXPECT_EQ(settingsShown, 0);
}

TEST_F(GpsActionsTest, ChosenReceiverBecomesTheSetting) {
    receiver.setRate(9600);
    auto scan = app.gpsPortScan();
    EXPECT_TRUE(app.context().busy());
    auto* dialog = norv::test::waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), "SCAN GPS PORTS");
    auto* list = dialog->findChild<QComboBox*>();
    ASSERT_TRUE(waitUntil([&] { return list->count() == 1; }, 30000));
    ASSERT_TRUE(norv::test::pressDialogButton("USE SELECTED"));
    ASSERT_TRUE(waitUntil([&] { return scan.isReady(); }, 5000));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].gpsComPort, "COM100");
    EXPECT_EQ(applied[0].gpsBaudRate, 38400u);
    EXPECT_FALSE(app.context().busy());
    EXPECT_EQ(settingsShown, 0);  // tablet: nothing is rebuilt
}

TEST_F(GpsActionsTest, HandheldScanDismissedChangesNothingButRebuildsSettings) {
    norv::test::useLayout(app.context(), pole::Mode::Handheld);
    auto scan = app.gpsPortScan();
    auto* dialog = norv::test::waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), "PORT SCAN UTILITY");
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss port scan"));
    ASSERT_TRUE(waitUntil([&] { return scan.isReady(); }));
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(settingsShown, 1);
    EXPECT_FALSE(app.context().busy());
}

TEST_F(GpsActionsTest, TestDialogReleasesThePortWhenClosed) {
    auto test = app.gpsTest();
    auto* dialog = norv::test::waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), "GPS TEST - COM100");
    ASSERT_TRUE(norv::test::pressDialogButton("Start"));
    ASSERT_TRUE(waitUntil([&] { return norv::test::findButton(dialog, "Stop") != nullptr; }, 5000));
    ASSERT_TRUE(norv::test::pressDialogButton("Close"));
    ASSERT_TRUE(waitUntil([&] { return test.isReady(); }, 5000));
    EXPECT_FALSE(app.context().busy());
    EXPECT_NO_THROW(features().gpsActions.serialPorts->open("COM100"));
    EXPECT_EQ(app.context().settings().gpsComPort, "COM100");
}

TEST_F(GpsActionsTest, SettingsWordsOpenTheDialogs) {
    norv::test::useLayout(app.context(), pole::Mode::Handheld);
    app.settingsAction("gps-scan");
    auto* scan = norv::test::waitForDialog();
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->title(), "PORT SCAN UTILITY");
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss port scan"));
    ASSERT_TRUE(waitUntil(
        [&] { return settingsShown == 1 && !app.context().busy() && norv::test::openDialog() == nullptr; }, 5000));

    norv::test::useLayout(app.context(), pole::Mode::Tablet);  // the handheld test dialog has no title
    app.settingsAction("gps");
    ASSERT_TRUE(waitUntil([] {
        auto* test = norv::test::openDialog();
        return test && test->title() == "GPS TEST - COM100";
    }));
    ASSERT_TRUE(norv::test::pressDialogButton("Close"));
    EXPECT_TRUE(waitUntil([&] { return !app.context().busy() && norv::test::openDialog() == nullptr; }, 5000));
}

}  // namespace
