#include "AppFixture.h"

#include "Configuration/Folders.h"
#include "Platform/KnownFolders.h"
#include "Platform/TermiosSerialPort.h"
#include "PtyReceiver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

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
    }
    bool settingsShown() const { return app.context().screens().current() == pole::ScreenId::Settings; }
    // A button of the page shown, by its accessible name.
    QAbstractButton* pageButton(const QString& name) const {
        for (auto* button : app.context().screens().content()->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == name) return button;
        }
        return nullptr;
    }

    norv::test::PtyReceiver receiver{38400};
};

TEST_F(GpsActionsTest, RefusedWhileBusyOrWithoutGps) {
    app.context().setBusy(true);
    auto scan = actions().gpsPortScan();
    EXPECT_TRUE(scan.isReady());
    EXPECT_EQ(norv::test::openDialog(), nullptr);

    auto test = actions().gpsTest();
    auto* message = norv::test::waitForDialog();
    ASSERT_TRUE(message);
    EXPECT_EQ(norv::test::titleOf(message), "GPS test");
    bool found = false;
    for (auto* label : message->findChildren<QLabel*>()) found |= label->text() == "Wait for the current operation to finish.";
    EXPECT_TRUE(found);
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss"));
    ASSERT_TRUE(waitUntil([&] { return test.isReady(); }));
    EXPECT_TRUE(app.context().busy());  // not its flag to clear

    app.context().setBusy(false);
    norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) { s.gpsEnabled = false; });
    auto scanOff = actions().gpsPortScan();
    auto testOff = actions().gpsTest();
    EXPECT_TRUE(scanOff.isReady());
    EXPECT_TRUE(testOff.isReady());
    EXPECT_EQ(norv::test::openDialog(), nullptr);
    EXPECT_FALSE(settingsShown());
}

TEST_F(GpsActionsTest, ChosenReceiverBecomesTheSetting) {
    receiver.setRate(9600);
    auto scan = actions().gpsPortScan();
    EXPECT_TRUE(app.context().busy());
    auto* dialog = norv::test::waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(norv::test::titleOf(dialog), "SCAN GPS PORTS");
    auto* list = dialog->findChild<QComboBox*>();
    ASSERT_TRUE(waitUntil([&] { return list->count() == 1; }, 30000));
    ASSERT_TRUE(norv::test::pressDialogButton("USE SELECTED"));
    ASSERT_TRUE(waitUntil([&] { return scan.isReady(); }, 5000));
    const pole::DeviceSettings stored = pole::readSettings(pole::settingsPath());
    EXPECT_EQ(stored, app.context().settings());
    EXPECT_EQ(stored.gpsComPort, "COM100");
    EXPECT_EQ(stored.gpsBaudRate, 38400u);
    EXPECT_FALSE(app.context().busy());
    EXPECT_FALSE(settingsShown());  // tablet: nothing is rebuilt
}

TEST_F(GpsActionsTest, HandheldScanDismissedChangesNothingButRebuildsSettings) {
    norv::test::useLayout(app.context(), pole::Mode::Handheld);
    const pole::DeviceSettings before = app.context().settings();
    const std::string file = norv::test::readFile(pole::settingsPath());
    auto scan = actions().gpsPortScan();
    auto* dialog = norv::test::waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(norv::test::titleOf(dialog), "PORT SCAN UTILITY");
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss port scan"));
    ASSERT_TRUE(waitUntil([&] { return scan.isReady(); }));
    EXPECT_EQ(app.context().settings(), before);
    EXPECT_EQ(norv::test::readFile(pole::settingsPath()), file);
    EXPECT_TRUE(settingsShown());
    EXPECT_FALSE(app.context().busy());
}

TEST_F(GpsActionsTest, TestDialogReleasesThePortWhenClosed) {
    auto test = actions().gpsTest();
    auto* dialog = norv::test::waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(norv::test::titleOf(dialog), "GPS TEST - COM100");
    ASSERT_TRUE(norv::test::pressDialogButton("Start"));
    ASSERT_TRUE(waitUntil([&] { return norv::test::findButton(dialog, "Stop") != nullptr; }, 5000));
    ASSERT_TRUE(norv::test::pressDialogButton("Close"));
    ASSERT_TRUE(waitUntil([&] { return test.isReady(); }, 5000));
    EXPECT_FALSE(app.context().busy());
    EXPECT_NO_THROW(app.context().services().serialPorts->open("COM100"));
    EXPECT_EQ(app.context().settings().gpsComPort, "COM100");
}

TEST_F(GpsActionsTest, SettingsWordsOpenTheDialogs) {
    norv::test::useLayout(app.context(), pole::Mode::Handheld);
    navigator().showSettings(false);
    QPointer<QAbstractButton> scanTile = pageButton("Port scan utility");
    ASSERT_NE(scanTile, nullptr);
    QTest::mouseClick(scanTile, Qt::LeftButton);
    auto* scan = norv::test::waitForDialog();
    ASSERT_TRUE(scan);
    EXPECT_EQ(norv::test::titleOf(scan), "PORT SCAN UTILITY");
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss port scan"));
    ASSERT_TRUE(waitUntil(
        [&] { return !app.context().busy() && norv::test::openDialog() == nullptr; }, 5000));
    EXPECT_TRUE(scanTile.isNull() && settingsShown()) << "the settings page is rebuilt";

    // The list layout's TEST button; the handheld test dialog has no title.
    norv::test::changeSettings(app.context(), [](pole::DeviceSettings& s) { s.gpsAdvancedMode = true; });
    norv::test::useLayout(app.context(), pole::Mode::Tablet);
    navigator().showSettings(false);
    QAbstractButton* testButton = pageButton("TEST");
    ASSERT_NE(testButton, nullptr);
    QTest::mouseClick(testButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] {
        auto* test = norv::test::openDialog();
        return test && norv::test::titleOf(test) == "GPS TEST - COM100";
    }));
    ASSERT_TRUE(norv::test::pressDialogButton("Close"));
    EXPECT_TRUE(waitUntil([&] { return !app.context().busy() && norv::test::openDialog() == nullptr; }, 5000));
}

}  // namespace
