#include "RecordFlowFixture.h"

#include "Documentation/ui/Drawing.h"
#include "Documentation/ui/RecordDrawing.h"

#include "App/ui/GpsScreen.h"
#include "Entry/NotesText.h"
#include "Devices/ui/GpsCaptureView.h"
#include "Platform/TermiosSerialPort.h"
#include "PtyReceiver.h"

#include <QAbstractButton>
#include <QTest>

namespace {

using norv::test::waitUntil;

// A record on NOTES with GPS on and a receiver on a pseudo-terminal at COM100.
class GpsScreenTest : public norv::test::RecordFlowTest {
protected:
    GpsScreenTest() {
        app.settings.gpsEnabled = true;
        app.settings.gpsComPort = "COM100";
        app.settings.gpsBaudRate = 4800;
        receiver.linkAs(devices.path(), "ttyUSB0");
        app.gpsActions.serialPorts = std::make_shared<pole::platform::TermiosSerialPorts>(devices.path());
        app.showDocumentation();
        settle();
    }
    ~GpsScreenTest() override {
        if (auto view = app.recordFlow.gpsView) {
            bool closed = false;
            [](std::shared_ptr<pole::ui::GpsCaptureView> v, bool& done) -> QCoro::Task<> {
                co_await v->close();
                done = true;
            }(view, closed);
            waitUntil([&] { return closed; }, 5000);
        }
    }
    void acquireScreen() {
        QTest::mouseClick(widget<QAbstractButton>("Acquire GPS"), Qt::LeftButton);
        settle();
    }
    void press(const QString& name) {
        QAbstractButton* button = widget<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    bool fixReady() const {
        return app.recordFlow.gpsView && app.recordFlow.gpsView->latestFix().has_value();
    }

    norv::test::TempDir devices;
    norv::test::PtyReceiver receiver{4800};
};

TEST_F(GpsScreenTest, NothingOpensWithoutAStoredRecordGpsOrTheHandheldLayout) {
    struct Case {
        const char* what;
        std::function<void(pole::App&)> change;
    };
    const Case cases[] = {
        {"record never stored", [](pole::App& a) { a.current.id = 0; }},
        {"dialog open", [](pole::App& a) { a.dialogOpen = true; }},
        {"busy", [](pole::App& a) { a.busy = true; }},
        {"tablet layout", [](pole::App& a) { a.mode = pole::Mode::Tablet; }},
        {"GPS off", [](pole::App& a) { a.settings.gpsEnabled = false; }},
    };
    for (const Case& c : cases) {
        const pole::Inspection saved = app.current;
        const pole::DeviceSettings settings = app.settings;
        c.change(app);
        app.showGpsScreen();
        EXPECT_EQ(app.screens.current(), pole::ScreenId::Documentation) << c.what;
        EXPECT_EQ(app.recordFlow.gpsView, nullptr) << c.what;
        app.current = saved;
        app.settings = settings;
        app.mode = pole::Mode::Handheld;
        app.dialogOpen = false;
        app.busy = false;
    }
}

TEST_F(GpsScreenTest, AcceptedReadingsReachTheRecordAndBackGoesToNotes) {
    acquireScreen();
    EXPECT_EQ(app.screens.current(), pole::ScreenId::Gps);
    EXPECT_TRUE(app.busy);
    EXPECT_FALSE(statusShown());
    EXPECT_EQ(app.recordFlow.drawing->drawing(), nullptr);  // NOTES' canvas was dropped
    ASSERT_TRUE(waitUntil([this] { return fixReady(); }, 10000));

    press("Acquire GPS");
    shoot("gps");
    ASSERT_TRUE(app.current.gps.has_value());
    EXPECT_EQ(stored("latitude IS NOT NULL AND longitude IS NOT NULL"), "1\n");
    EXPECT_TRUE(app.recordFlow.lastFix.present);
    EXPECT_EQ(app.recordFlow.lastFix.jobNumber, "A-1");
    EXPECT_DOUBLE_EQ(app.recordFlow.lastFix.latitude, app.current.gps->latitude);
    press("Acquire GPS");  // a second reading is stored as well
    EXPECT_TRUE(app.recordFlow.gpsView->statusMessage().empty());

    press("Save and go back");
    EXPECT_TRUE(waitUntil([this] { return app.screens.current() == pole::ScreenId::Documentation; }, 5000));
    EXPECT_FALSE(app.busy);
    EXPECT_EQ(app.recordFlow.gpsView, nullptr);
    EXPECT_EQ(labelText("latitude").toStdString(), pole::latitudeLine(app.current.gps));
    settle();
    EXPECT_NE(widget("Decay diagram"), nullptr);
}

TEST_F(GpsScreenTest, ReadingForARecordNoLongerCurrentIsRefused) {
    const pole::Inspection opened = app.current;
    acquireScreen();
    ASSERT_TRUE(waitUntil([this] { return fixReady(); }, 10000));
    app.current = app.database->createInspection();
    press("Acquire GPS");
    EXPECT_EQ(app.recordFlow.gpsView->statusMessage(),
              "The active record or GPS settings changed. Coordinates were not saved.");
    EXPECT_FALSE(app.current.gps.has_value());
    EXPECT_FALSE(app.recordFlow.lastFix.present);
    EXPECT_EQ(query(fmt::format("SELECT latitude IS NULL FROM inspections WHERE id={};", opened.id)), "1\n");
}

TEST_F(GpsScreenTest, ClosingTheWindowStopsTheCaptureThenCloses) {
    acquireScreen();
    ASSERT_NE(app.recordFlow.gpsView, nullptr);
    EXPECT_FALSE(app.window->close());  // held back while the capture stops
    EXPECT_TRUE(waitUntil([this] { return app.screens.current() == pole::ScreenId::GpsExit; }, 5000));
    EXPECT_TRUE(waitUntil([this] { return !app.window->isVisible(); }, 5000));
    EXPECT_FALSE(app.busy);
    EXPECT_EQ(app.recordFlow.gpsView, nullptr);
}

}  // namespace
