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

#include <functional>
#include <optional>

namespace {

using norv::test::waitUntil;

// A record on NOTES with GPS on and a serial receiver on a pseudo-terminal at COM100.
class GpsScreenTest : public norv::test::RecordFlowTest {
protected:
    GpsScreenTest() {
        norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) {
            s.gpsEnabled = true;
            s.gpsAdvancedMode = true;
            s.gpsComPort = "COM100";
            s.gpsBaudRate = 4800;
        });
        receiver.linkAs(fakes.devices->path(), "ttyUSB0");
        app.showDocumentation();
        settle();
    }
    ~GpsScreenTest() override {
        if (auto view = features().recordFlow.gpsView) {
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
        return features().recordFlow.gpsView && features().recordFlow.gpsView->latestFix().has_value();
    }

    norv::test::PtyReceiver receiver{4800};
};

TEST_F(GpsScreenTest, NothingOpensWithoutAStoredRecordGpsOrTheHandheldLayout) {
    struct Case {
        const char* what;
        std::function<void(pole::App&, std::optional<norv::test::HeldDialog>&)> change;
    };
    using Held = std::optional<norv::test::HeldDialog>;
    const Case cases[] = {
        {"record never stored", [](pole::App& a, Held&) { a.context().current().id = 0; }},
        {"dialog open", [](pole::App& a, Held& held) { held.emplace(a.context()); }},
        {"busy", [](pole::App& a, Held&) { a.context().setBusy(true); }},
        {"tablet layout", [](pole::App& a, Held&) { norv::test::useLayout(a.context(), pole::Mode::Tablet); }},
        {"GPS off",
         [](pole::App& a, Held&) {
             norv::test::changeSettings(a.context(), [](pole::DeviceSettings& s) { s.gpsEnabled = false; });
         }},
    };
    for (const Case& c : cases) {
        const pole::Inspection saved = app.context().current();
        const pole::DeviceSettings settings = app.context().settings();
        Held held;
        c.change(app, held);
        app.showGpsScreen();
        EXPECT_EQ(app.context().screens().current(), pole::ScreenId::Documentation) << c.what;
        EXPECT_EQ(features().recordFlow.gpsView, nullptr) << c.what;
        app.context().setCurrent(saved);
        app.context().useSettings(settings);
        held.reset();
        app.context().setBusy(false);
    }
}

TEST_F(GpsScreenTest, AcceptedReadingsReachTheRecordAndBackGoesToNotes) {
    acquireScreen();
    EXPECT_EQ(app.context().screens().current(), pole::ScreenId::Gps);
    EXPECT_TRUE(app.context().busy());
    EXPECT_FALSE(statusShown());
    EXPECT_EQ(features().recordFlow.drawing->drawing(), nullptr);  // NOTES' canvas was dropped
    ASSERT_TRUE(waitUntil([this] { return fixReady(); }, 10000));

    press("Acquire GPS");
    shoot("gps");
    ASSERT_TRUE(app.context().current().gps.has_value());
    EXPECT_EQ(stored("latitude IS NOT NULL AND longitude IS NOT NULL"), "1\n");
    EXPECT_TRUE(features().recordFlow.lastFix.present);
    EXPECT_EQ(features().recordFlow.lastFix.jobNumber, "A-1");
    EXPECT_DOUBLE_EQ(features().recordFlow.lastFix.latitude, app.context().current().gps->latitude);
    press("Acquire GPS");  // a second reading is stored as well
    EXPECT_TRUE(features().recordFlow.gpsView->statusMessage().empty());

    press("Save and go back");
    EXPECT_TRUE(waitUntil([this] { return app.context().screens().current() == pole::ScreenId::Documentation; }, 5000));
    EXPECT_FALSE(app.context().busy());
    EXPECT_EQ(features().recordFlow.gpsView, nullptr);
    EXPECT_EQ(labelText("latitude").toStdString(), pole::latitudeLine(app.context().current().gps));
    settle();
    EXPECT_NE(widget("Decay diagram"), nullptr);
}

TEST_F(GpsScreenTest, ReadingForARecordNoLongerCurrentIsRefused) {
    const pole::Inspection opened = app.context().current();
    acquireScreen();
    ASSERT_TRUE(waitUntil([this] { return fixReady(); }, 10000));
    app.context().setCurrent(app.context().database()->createInspection());
    press("Acquire GPS");
    EXPECT_EQ(features().recordFlow.gpsView->statusMessage(),
              "The active record or GPS settings changed. Coordinates were not saved.");
    EXPECT_FALSE(app.context().current().gps.has_value());
    EXPECT_FALSE(features().recordFlow.lastFix.present);
    EXPECT_EQ(query(fmt::format("SELECT latitude IS NULL FROM inspections WHERE id={};", opened.id)), "1\n");
}

TEST_F(GpsScreenTest, ClosingTheWindowStopsTheCaptureThenCloses) {
    acquireScreen();
    ASSERT_NE(features().recordFlow.gpsView, nullptr);
    EXPECT_FALSE(app.context().window()->close());  // held back while the capture stops
    EXPECT_TRUE(waitUntil([this] { return app.context().screens().current() == pole::ScreenId::GpsExit; }, 5000));
    EXPECT_TRUE(waitUntil([this] { return !app.context().window()->isVisible(); }, 5000));
    EXPECT_FALSE(app.context().busy());
    EXPECT_EQ(features().recordFlow.gpsView, nullptr);
}

// The handheld screen asks its serial receiver whatever the source setting
// says; the location service is the tablet's choice only.
TEST_F(GpsScreenTest, CaptureAsksTheSerialReceiverWhateverTheSourceSetting) {
    fakes.locationSource->fix =
        pole::platform::LocationFix{45.5, -93.5, 8.0, 1710092730900, pole::platform::LocationMethod::WiFi};
    for (const bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "serial chosen" : "location service chosen");
        norv::test::changeSettings(app.context(), [advanced](pole::DeviceSettings& s) { s.gpsAdvancedMode = advanced; });
        acquireScreen();
        ASSERT_EQ(app.context().screens().current(), pole::ScreenId::Gps);
        ASSERT_TRUE(waitUntil([this] { return fixReady(); }, 10000));
        press("Acquire GPS");
        ASSERT_TRUE(app.context().current().gps.has_value());
        EXPECT_EQ(app.context().current().gps->sourceDetail, "COM100");
        EXPECT_EQ(fakes.locationSource->requests, 0);
        press("Save and go back");
        ASSERT_TRUE(waitUntil([this] { return app.context().screens().current() == pole::ScreenId::Documentation; }, 5000));
        settle();
    }
}

}  // namespace
