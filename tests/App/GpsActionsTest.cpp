#include "AppFixture.h"
#include "App/ui/SettingsPage.h"
#include "OutsideSteps.h"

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
        norv::test::applyChanged(app, [&](pole::DeviceSettings& s) {
            s.gpsEnabled = true;
            s.gpsComPort = "COM100";
            s.gpsBaudRate = 4800;
            s.mode = "Tablet";
        });
        receiver.linkAs(fakes.devices->path(), "ttyUSB0");
    }
    static bool settingsShown() { return norv::test::showing<pole::ui::SettingsPage>(); }
    // A button of the page shown, by its accessible name.
    static QAbstractButton* pageButton(const QString& name) {
        for (auto* button : norv::test::contentPanel()->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == name) return button;
        }
        return nullptr;
    }
    // Whether the application holds itself busy: completing the record is
    // then refused with the wait notice. Otherwise a message about the
    // record may open, which is dismissed, unless another dialog is open.
    bool busy() {
        const bool otherDialog = norv::test::dialogShown();
        norv::test::statusLabel()->clear();
        app->completeInspection();
        const bool refused = norv::test::statusText() == "Wait for GPS or camera operation to finish.";
        if (!otherDialog && norv::test::dialogShown()) {
            EXPECT_TRUE(norv::test::pressDialogButton("Dismiss"));
            EXPECT_TRUE(norv::test::dialogsClosed());
        }
        return refused;
    }
    // The rate the GPS test (tablet layout) of COM100 first sets the
    // receiver's line to, which is the one in force; the line stands at 9600
    // before.
    unsigned rateTestedAt() {
        receiver.setRate(9600);
        const std::size_t seen = receiver.rates().size();
        auto test = app->gpsTest();
        pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
        if (!dialog) return 0;
        EXPECT_EQ(norv::test::titleOf(dialog), "GPS TEST - COM100");
        if (!norv::test::pressDialogButton("Start")) return 0;
        EXPECT_TRUE(waitUntil([&] { return receiver.rates().size() > seen; }, 5000));
        const std::vector<unsigned> rates = receiver.rates();
        const unsigned rate = rates.size() > seen ? rates[seen] : 0;
        EXPECT_TRUE(norv::test::pressDialogButton("Close"));
        EXPECT_TRUE(waitUntil([&] { return test.isReady(); }, 5000));
        return rate;
    }

    norv::test::PtyReceiver receiver{38400};
};

TEST_F(GpsActionsTest, RefusedWhileBusyOrWithoutGps) {
    // Busy exporting the records, one saved.
    norv::test::openRecords()->createInspection();
    {
        const norv::test::ExportingToAccess exporting(app, fakes);
        auto scan = app->gpsPortScan();
        EXPECT_TRUE(scan.isReady());
        EXPECT_EQ(norv::test::openDialog(), nullptr);

        auto test = app->gpsTest();
        auto* message = norv::test::waitForDialog();
        ASSERT_TRUE(message);
        EXPECT_EQ(norv::test::titleOf(message), "GPS test");
        bool found = false;
        for (auto* label : message->findChildren<QLabel*>())
            found |= label->text() == "Wait for the current operation to finish.";
        EXPECT_TRUE(found);
        ASSERT_TRUE(norv::test::pressDialogButton("Dismiss"));
        ASSERT_TRUE(waitUntil([&] { return test.isReady(); }));
        ASSERT_TRUE(norv::test::dialogsClosed());
        EXPECT_TRUE(busy());  // not its flag to clear
    }

    norv::test::applyChanged(app, [&](pole::DeviceSettings& s) { s.gpsEnabled = false; });
    auto scanOff = app->gpsPortScan();
    auto testOff = app->gpsTest();
    EXPECT_TRUE(scanOff.isReady());
    EXPECT_TRUE(testOff.isReady());
    EXPECT_EQ(norv::test::openDialog(), nullptr);
    EXPECT_FALSE(settingsShown());
}

TEST_F(GpsActionsTest, ChosenReceiverBecomesTheSetting) {
    receiver.setRate(9600);
    auto scan = app->gpsPortScan();
    EXPECT_TRUE(busy());
    auto* dialog = norv::test::waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(norv::test::titleOf(dialog), "SCAN GPS PORTS");
    auto* list = dialog->findChild<QComboBox*>();
    ASSERT_TRUE(waitUntil([&] { return list->count() == 1; }, 30000));
    ASSERT_TRUE(norv::test::pressDialogButton("USE SELECTED"));
    ASSERT_TRUE(waitUntil([&] { return scan.isReady(); }, 5000));
    const pole::DeviceSettings stored = pole::readSettings(pole::settingsPath());
    EXPECT_EQ(stored.gpsComPort, "COM100");
    EXPECT_EQ(stored.gpsBaudRate, 38400u);
    EXPECT_FALSE(busy());
    EXPECT_FALSE(settingsShown());  // tablet: nothing is rebuilt
    // In force too: the test dialog names the port and opens it at that rate.
    EXPECT_EQ(rateTestedAt(), 38400u);
}

TEST_F(GpsActionsTest, HandheldScanDismissedChangesNothingButRebuildsSettings) {
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.mode = "Handheld"; });
    const std::string file = norv::test::readFile(pole::settingsPath());
    auto scan = app->gpsPortScan();
    auto* dialog = norv::test::waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(norv::test::titleOf(dialog), "PORT SCAN UTILITY");
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss port scan"));
    ASSERT_TRUE(waitUntil([&] { return scan.isReady(); }));
    EXPECT_EQ(norv::test::readFile(pole::settingsPath()), file);
    EXPECT_TRUE(settingsShown());
    EXPECT_FALSE(busy());
    // The rate in force is still the one before.
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.mode = "Tablet"; });
    EXPECT_EQ(rateTestedAt(), 4800u);
}

TEST_F(GpsActionsTest, TestDialogReleasesThePortWhenClosed) {
    auto test = app->gpsTest();
    auto* dialog = norv::test::waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(norv::test::titleOf(dialog), "GPS TEST - COM100");
    ASSERT_TRUE(norv::test::pressDialogButton("Start"));
    ASSERT_TRUE(waitUntil([&] { return norv::test::findButton(dialog, "Stop") != nullptr; }, 5000));
    ASSERT_TRUE(norv::test::pressDialogButton("Close"));
    ASSERT_TRUE(waitUntil([&] { return test.isReady(); }, 5000));
    EXPECT_FALSE(busy());
    EXPECT_NO_THROW(pole::platform::TermiosSerialPorts(fakes.devices->path()).open("COM100"));
    EXPECT_EQ(norv::test::settingsInForce().gpsComPort, "COM100");
}

TEST_F(GpsActionsTest, SettingsWordsOpenTheDialogs) {
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) { s.mode = "Handheld"; });
    app->showSettings(false);
    QPointer<QAbstractButton> scanTile = pageButton("Port scan utility");
    ASSERT_NE(scanTile, nullptr);
    QTest::mouseClick(scanTile, Qt::LeftButton);
    auto* scan = norv::test::waitForDialog();
    ASSERT_TRUE(scan);
    EXPECT_EQ(norv::test::titleOf(scan), "PORT SCAN UTILITY");
    ASSERT_TRUE(norv::test::pressDialogButton("Dismiss port scan"));
    ASSERT_TRUE(waitUntil([] { return !norv::test::dialogShown(); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return scanTile.isNull() && settingsShown(); })) << "the settings page is rebuilt";
    EXPECT_FALSE(busy());

    // The list layout's TEST button; the handheld test dialog has no title.
    norv::test::applyChanged(app, [](pole::DeviceSettings& s) {
        s.gpsAdvancedMode = true;
        s.mode = "Tablet";
    });
    app->showSettings(false);
    QAbstractButton* testButton = pageButton("TEST");
    ASSERT_NE(testButton, nullptr);
    QTest::mouseClick(testButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] {
        auto* test = norv::test::openDialog();
        return test && norv::test::titleOf(test) == "GPS TEST - COM100";
    }));
    ASSERT_TRUE(norv::test::pressDialogButton("Close"));
    EXPECT_TRUE(waitUntil([] { return !norv::test::dialogShown(); }, 5000));
    EXPECT_TRUE(waitUntil([this] { return !busy(); }, 5000));
}

}  // namespace
