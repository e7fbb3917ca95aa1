/*
 * Drives the GPS diagnostics dialog against a pseudo-terminal receiver behind COM7 and reads the
 * results back from its labels. The tests press Start, wait until sentences have been decoded, and
 * then end the reader by Stop, by finish or by closing the dialog. After each of these the port
 * must open again through the same ports object, which shows that the reader has let go of it. The
 * last test has no device behind the port and checks how the handheld look reports that.
 */
#include "Devices/ui/GpsTestDialog.h"

#include "Devices/ui/SkyPlot.h"
#include "Platform/TermiosSerialPort.h"
#include "PtyReceiver.h"
#include "Configuration/Folders.h"
#include "ScreenTest.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using pole::ui::GpsTestDialog;
using norv::test::waitUntil;

// Returns disabled buttons too, so a test can tell a greyed out button from a hidden one.
QAbstractButton* visibleButton(QWidget* root, const QString& name) {
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == name && button->isVisibleTo(root)) return button;
    }
    return nullptr;
}

// Finds the summary by its first words. Without such a label it returns an empty string, so a
// check that some text is absent proves little unless another check finds text that is present.
QString summaryOf(GpsTestDialog& test) {
    for (auto* label : test.dialog().findChildren<QLabel*>()) {
        if (label->text().startsWith("Baud: ")) return label->text();
    }
    return {};
}

class GpsTestDialogTest : public norv::test::ScreenTest {
protected:
    GpsTestDialogTest() {
        window.resize(390, 844);
        window.show();
    }

    std::shared_ptr<GpsTestDialog> open(const std::string& port, std::filesystem::path icons = {}) {
        // The dialog gets the same ports object that the tests use to open the port afterwards.
        auto test = std::make_shared<GpsTestDialog>(&window, port, 4800, std::move(icons), ports);
        test->initialize();
        test->dialog().open();
        return test;
    }

    norv::test::TempDir devices;
    // Built from the device folder's path, so it must be declared after devices.
    std::shared_ptr<pole::platform::SerialPorts> ports =
        std::make_shared<pole::platform::TermiosSerialPorts>(devices.path());
    QWidget window;
};

TEST_F(GpsTestDialogTest, ShowsTheReceiverAndReleasesThePortOnClose) {
    norv::test::PtyReceiver receiver(4800);
    // COM7 stands for ttyS6: these names count from 1 and the device files from 0.
    receiver.linkAs(devices.path(), "ttyS6");
    auto test = open("COM7");
    EXPECT_EQ(norv::test::titleOf(&test->dialog()), "GPS TEST - COM7");
    // Before Start the status lacks "(no recent data)", because that remark is meant for a running
    // reader.
    EXPECT_EQ(summaryOf(*test),
              "Baud: Detecting | Bytes: 0\nUTC: Unavailable\nLatitude: Unavailable\nLongitude: Unavailable\n"
              "Status: No current valid fix\nSatellites used: Unavailable | In view: Unavailable\n"
              "Speed: Unavailable km/h | Heading: Unavailable deg\nAltitude: Unavailable m\n"
              "HDOP: Unavailable | PDOP: Unavailable | VDOP: Unavailable\nValid sentences: 0 | Bad checksum: 0");
    // In the plain look Stop is visible but disabled while nothing runs.
    EXPECT_FALSE(visibleButton(&test->dialog(), "Stop")->isEnabled());

    QTest::mouseClick(visibleButton(&test->dialog(), "Start"), Qt::LeftButton);
    // Running without data yet: flagged at once.
    EXPECT_TRUE(summaryOf(*test).contains("Status: No current valid fix (no recent data)"));
    // Start only sets the reader going. The rate has to be settled and a whole sentence received
    // before a position appears, hence the long limit.
    ASSERT_TRUE(waitUntil([&] { return summaryOf(*test).contains("Latitude: 48.1173000"); }, 10000));
    EXPECT_TRUE(summaryOf(*test).startsWith("Baud: 4800 | Bytes: "));
    EXPECT_FALSE(summaryOf(*test).contains("(no recent data)"));
    EXPECT_TRUE(test->dialog().findChild<QLabel*>("statusLine")->text().startsWith("Receiving NMEA on COM7"));

    // Closing while the reader runs keeps the dialog until the port is free.
    test->dialog().reject();
    ASSERT_TRUE(waitUntil([&] { return !test->dialog().isVisible(); }, 3000));
    // The result is not kept, so the test itself does not hold on to the port.
    EXPECT_NO_THROW(ports->open("COM7"));
}

TEST_F(GpsTestDialogTest, StopThenStartReopensThePort) {
    norv::test::PtyReceiver receiver(4800);
    receiver.linkAs(devices.path(), "ttyS6");
    auto test = open("COM7");
    QTest::mouseClick(visibleButton(&test->dialog(), "Start"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return summaryOf(*test).contains("Latitude: 48.1173000"); }, 10000));
    QTest::mouseClick(visibleButton(&test->dialog(), "Stop"), Qt::LeftButton);
    // Start becomes available again when the reader has ended, which is why the port can be tried
    // directly afterwards.
    ASSERT_TRUE(waitUntil([&] { return visibleButton(&test->dialog(), "Start")->isEnabled(); }));
    EXPECT_FALSE(summaryOf(*test).contains("(no recent data)"));  // stopped: no longer flagged
    EXPECT_NO_THROW(ports->open("COM7"));
    QTest::mouseClick(visibleButton(&test->dialog(), "Start"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !visibleButton(&test->dialog(), "Start")->isEnabled(); }));
    // The line break after the zero makes the check match a count of exactly 0. The first
    // condition guards against an empty summary, which would pass the second.
    ASSERT_TRUE(waitUntil([&] { return summaryOf(*test).contains("Bytes: ") && !summaryOf(*test).contains("Bytes: 0\n"); },
                          10000));
    // Runs the event loop until the reader has ended, so the port must be free on the next line
    // without further waiting.
    QCoro::waitFor(test->finish());
    EXPECT_NO_THROW(ports->open("COM7"));
}

TEST_F(GpsTestDialogTest, HandheldLookShowsOnlyTheFailureReason) {
    // No device behind COM7; the shipped images.
    auto test = open("COM7", pole::assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized");
    // With the shipped images the dialog has no title text.
    EXPECT_EQ(norv::test::titleOf(&test->dialog()), "");
    norv::test::screenshot(QStringLiteral("gps-test-handheld"));
    QTest::mouseClick(visibleButton(&test->dialog(), "Start GPS diagnostics"), Qt::LeftButton);
    auto* status = test->dialog().findChild<QLabel*>("statusLine");
    ASSERT_TRUE(waitUntil([&] { return status->text().startsWith("Cannot open COM7."); }, 5000));
    EXPECT_TRUE(status->isVisible());
    norv::test::screenshot(QStringLiteral("gps-test-handheld-failed"));
    // In this look Start and Stop take turns being visible instead of being greyed out. After the
    // failure Start is back, so the user can try again.
    EXPECT_TRUE(visibleButton(&test->dialog(), "Start GPS diagnostics"));
    EXPECT_FALSE(visibleButton(&test->dialog(), "Stop GPS diagnostics"));
    QTest::mouseClick(visibleButton(&test->dialog(), "Close GPS diagnostics"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !test->dialog().isVisible(); }));
}

}  // namespace
