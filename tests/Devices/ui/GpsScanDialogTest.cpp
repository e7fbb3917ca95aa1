/*
 * Drives the GPS port scan dialog with simulated clicks while helper processes probe
 * pseudo-terminal receivers. The fixture links a receiver into a temporary device folder and
 * limits the scan to the matching COM name. The scan runs in the background, so the tests click,
 * wait for a button or status to change, and then look at the rows, the selection and the
 * processes left over. Without an icon folder the dialog scans at once; with one it waits for
 * Start. The tests also cover stopping, closing in the middle of a scan and a helper that cannot
 * be started.
 */
#include "Devices/ui/GpsScanDialog.h"

#include "Configuration/Folders.h"
#include "Platform/KnownFolders.h"
#include "PtyReceiver.h"
#include "ScreenTest.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using pole::GpsPortScanResult;
using pole::ui::GpsScanDialog;
using norv::test::waitUntil;

// Children of this process that still run (zombies waiting to be reaped are done).
std::vector<int> probeChildren() {
    // Walks /proc and reads the first four fields of each process's stat file: id, command, state
    // and parent. Probes are recognised by their parent being this test process, so other children
    // of the test would be counted as well.
    std::vector<int> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Process folders have purely numeric names; entries such as "self" or "meminfo" are
        // passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string pid, command, state;
        int parent = 0;
        // A process can end between the listing and the read, so a stat file that cannot be read
        // is skipped and is no error.
        if (!(stat >> pid >> command >> state >> parent) || parent != getpid() || state == "Z") continue;
        found.push_back(std::stoi(pid));
    }
    return found;
}

// The shown and enabled button named `name`, or null.
QAbstractButton* usableButton(QWidget* root, const QString& name) {
    // Visibility is judged relative to root, so the search also works in a dialog that was never
    // opened itself, as in the last test.
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == name && button->isVisibleTo(root) && button->isEnabled()) return button;
    }
    return nullptr;
}

class GpsScanDialogTest : public norv::test::ScreenTest {
protected:
    GpsScanDialogTest() {
        receiver.linkAs(devices.path(), "ttyUSB0");
        // The scan must report 38400, the rate the receiver is built with, and neither the 9600
        // set here nor the 4800 given to initialize.
        receiver.setRate(9600);
        setup.helper = pole::platform::programFolder() / "NORV";
        setup.folders.devices = devices.path();
        // Naming the ports keeps the scan to this one entry. COM100 stands for ttyUSB0 in the
        // device folder, and COM101 for ttyUSB1.
        setup.ports = std::vector<std::string>{"COM100"};
        window.resize(390, 844);
        window.show();
    }

    // An empty icon path gives the plain look, any other path used here the handheld one. Changes
    // to setup must be made before this call. In the plain look initialize already starts the
    // scan, before the dialog is opened.
    std::shared_ptr<GpsScanDialog> open(fs::path icons) {
        auto scan = std::make_shared<GpsScanDialog>(&window, std::move(icons), setup);
        scan->initialize(4800);
        scan->dialog().open();
        return scan;
    }

    static QString status(GpsScanDialog& scan) {
        return scan.dialog().findChild<QLabel*>("statusLine")->text();
    }

    // A receiver that answers at no rate the probe tries, so its probe runs long.
    void useSilentPort() {
        silent.linkAs(devices.path(), "ttyUSB1");
        setup.ports = std::vector<std::string>{"COM101"};
    }

    norv::test::TempDir devices;
    norv::test::PtyReceiver receiver{38400};
    // Exists in every test, but no scan can reach it until useSilentPort links it into the device
    // folder.
    norv::test::PtyReceiver silent{1200};
    pole::GpsPortScanSetup setup;
    // Declared last and so destroyed first, while the device folder and the receivers still exist.
    QWidget window;
};

TEST_F(GpsScanDialogTest, PlainLookScansAtOnceAndOffersTheReceiver) {
    auto scan = open({});
    EXPECT_EQ(norv::test::titleOf(&scan->dialog()), "SCAN GPS PORTS");
    // The stop button offers itself while the scan runs and greys out when it has ended.
    EXPECT_TRUE(usableButton(&scan->dialog(), "STOP SCAN"));
    // The limit is generous because the probing happens in separate processes and goes through
    // several rates; the wait ends as soon as the button is disabled.
    ASSERT_TRUE(waitUntil([&] { return !usableButton(&scan->dialog(), "STOP SCAN"); }, 30000));
    auto* list = scan->dialog().findChild<QComboBox*>();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), "COM100 - NMEA, 38400 baud");
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(status(*scan), "Likely GPS ports found. Select a port, then use TEST to check reception. "
                             "NMEA alone does not confirm a position fix.");
    ASSERT_TRUE(scan->dialog().primaryButton()->isEnabled());
    // QCoro tasks start at once, so the result is already awaited when the click comes. The dialog
    // is passed as a parameter and not captured, because the lambda object is gone after this
    // statement while the coroutine lives on.
    auto closed = [](pole::ui::ContentDialog& dialog) -> QCoro::Task<pole::ui::ContentDialogResult> {
        co_return co_await dialog.closed();
    }(scan->dialog());
    QTest::mouseClick(scan->dialog().primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !scan->dialog().isVisible(); }));
    EXPECT_EQ(QCoro::waitFor(closed), pole::ui::ContentDialogResult::Primary);
    EXPECT_EQ(scan->selectedPort(), (GpsPortScanResult{"COM100", 38400}));
    // The helper processes may need a moment to disappear after the dialog has closed, so this is
    // polled.
    EXPECT_TRUE(waitUntil([] { return probeChildren().empty(); }, 2000));
}

TEST_F(GpsScanDialogTest, HandheldLookScansOnStartAndEachScanStartsAfresh) {
    auto scan = open(pole::assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized");
    norv::test::screenshot(QStringLiteral("gps-scan-handheld"));
    auto* list = scan->dialog().findChild<QComboBox*>();
    QTest::mouseClick(usableButton(&scan->dialog(), "Start port scan"), Qt::LeftButton);
    // Start comes back once the scan has ended.
    ASSERT_TRUE(waitUntil([&] { return usableButton(&scan->dialog(), "Start port scan") != nullptr; }, 30000));
    EXPECT_EQ(status(*scan), "Scan complete.");
    ASSERT_EQ(list->count(), 1);
    ASSERT_TRUE(usableButton(&scan->dialog(), "Use selected GPS port"));
    norv::test::screenshot(QStringLiteral("gps-scan-handheld-found"));

    QTest::mouseClick(usableButton(&scan->dialog(), "Start port scan"), Qt::LeftButton);
    // Checked right after the click without waiting: the old row, the selection and the use button
    // must be gone before the click returns, not when the new scan finds something.
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(scan->selectedPort());
    EXPECT_FALSE(usableButton(&scan->dialog(), "Use selected GPS port"));
    ASSERT_TRUE(waitUntil([&] { return usableButton(&scan->dialog(), "Start port scan") != nullptr; }, 30000));
    ASSERT_EQ(list->count(), 1);
    QTest::mouseClick(usableButton(&scan->dialog(), "Use selected GPS port"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !scan->dialog().isVisible(); }));
    // Becomes true through the use button; after a dismissed scan the next test expects false.
    EXPECT_TRUE(scan->useSelected());
    EXPECT_EQ(scan->selectedPort(), (GpsPortScanResult{"COM100", 38400}));
}

TEST_F(GpsScanDialogTest, ClosingDuringAScanWaitsUntilItHasEnded) {
    useSilentPort();
    // The device folder holds no images, but a path that is not empty is enough to get the look
    // that waits for Start.
    auto scan = open(devices.path());
    EXPECT_EQ(norv::test::titleOf(&scan->dialog()), "PORT SCAN UTILITY");
    EXPECT_EQ(status(*scan), "Press Start to scan available COM ports.");
    QTest::mouseClick(usableButton(&scan->dialog(), "Start port scan"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return status(*scan) == "Scanning COM101 (1/1)"; }, 5000));
    // The status alone does not prove that a helper is running. Waiting for the process makes sure
    // that closing interrupts a live probe.
    ASSERT_TRUE(waitUntil([&] { return !probeChildren().empty(); }, 5000));
    EXPECT_FALSE(usableButton(&scan->dialog(), "Start port scan"));

    QString statusWhenClosed;
    // Records the status at the moment the dialog finishes. Reading it only afterwards could not
    // show whether the scan had ended before the dialog closed.
    QObject::connect(&scan->dialog(), &QDialog::finished, &window, [&] { statusWhenClosed = status(*scan); });
    QTest::mouseClick(usableButton(&scan->dialog(), "Dismiss port scan"), Qt::LeftButton);
    // The dialog stays until the scan is idle, and closes only then.
    EXPECT_TRUE(scan->dialog().isVisible());
    ASSERT_TRUE(waitUntil([&] { return !scan->dialog().isVisible(); }, 10000));
    EXPECT_EQ(statusWhenClosed, "Scan stopped.");
    // Killed children may take a moment to finish dying.
    EXPECT_TRUE(waitUntil([] { return probeChildren().empty(); }, 2000));
    EXPECT_EQ(status(*scan), "Scan stopped.");
    EXPECT_FALSE(scan->useSelected());
    EXPECT_FALSE(scan->selectedPort());
}

TEST_F(GpsScanDialogTest, StopKeepsTheDialogAndAFailedScanSaysWhy) {
    useSilentPort();
    auto scan = open(devices.path());
    QTest::mouseClick(usableButton(&scan->dialog(), "Start port scan"), Qt::LeftButton);
    // Stop is clicked once a probe process exists, so the test covers ending a running helper.
    ASSERT_TRUE(waitUntil([&] { return !probeChildren().empty(); }, 5000));
    QTest::mouseClick(usableButton(&scan->dialog(), "Stop port scan"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return usableButton(&scan->dialog(), "Start port scan") != nullptr; }, 10000));
    EXPECT_EQ(status(*scan), "Scan stopped.");
    EXPECT_TRUE(scan->dialog().isVisible());
    EXPECT_FALSE(usableButton(&scan->dialog(), "Use selected GPS port"));  // disabled without rows

    // The helper path now leads nowhere, so starting it fails with system error 2, which is ENOENT
    // on Linux.
    setup.helper = devices.path() / "missing";
    auto failing = std::make_shared<GpsScanDialog>(&window, fs::path(), setup);
    // This dialog is never opened; initialize alone starts the scan and brings the failure into
    // the status line.
    failing->initialize(4800);
    ASSERT_TRUE(waitUntil([&] { return !usableButton(&failing->dialog(), "STOP SCAN"); }, 5000));
    EXPECT_EQ(status(*failing), "Cannot start isolated GPS scan helper (system error 2).");
    // This scan has already been stopped, so the dialog has nothing left to wait for.
    scan->dialog().reject();
    ASSERT_TRUE(waitUntil([&] { return !scan->dialog().isVisible(); }));
}

}  // namespace
