#include "RecordFlowFixture.h"

#include "App/ui/GpsScreen.h"
#include "Entry/NotesText.h"
#include "Platform/TermiosSerialPort.h"
#include "PtyReceiver.h"
#include "WeatherChecks.h"

#include <fmt/format.h>

#include <QAbstractButton>
#include <QLabel>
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
        app.context().navigator().showDocumentation();
        settle();
    }
    ~GpsScreenTest() override { leaveGpsScreen(); }
    void acquireScreen() {
        QTest::mouseClick(widget<QAbstractButton>("Acquire GPS"), Qt::LeftButton);
        settle();
    }
    void press(const QString& name) {
        QAbstractButton* button = widget<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    bool fixReady() const { return gpsFixShown(); }
    bool captureShown() const { return widget("Dismiss GPS") || widget("Save and go back"); }
    // The capture's details as the screen shows them.
    QString details() const {
        for (const QLabel* label : app.context().screens().content()->findChildren<QLabel*>())
            if (shown(label) && label->text().startsWith("COM100 | Baud:")) return label->text();
        return {};
    }
    // The program starts on these settings and records, its weather with them.
    void startProgram() {
        app.context().settings().save(pole::settingsPath());
        app.loadData();
        app.context().navigator().showDocumentation();
        settle();
    }
    // Where a refresh fetches the weather of a record of job A-1 without a
    // position of its own: the fetch's target, empty for none.
    std::string sameJobWeatherTarget() {
        const pole::Inspection shown = app.context().current();
        const pole::DeviceSettings live = app.context().settings();
        pole::Inspection other = app.context().database()->createInspection();
        other.header.job_number = "A-1";
        app.context().setCurrent(other);
        norv::test::changeSettings(app.context(), [](pole::DeviceSettings& s) { s.advancedWeatherData = true; });
        const std::size_t before = norv::test::weatherRequests(fakes);
        norv::test::returnToWindow(app.context().window());
        app.context().actions().refreshWeather();
        const auto& requests = std::static_pointer_cast<norv::test::FakeHttpsTransport>(fakes.weather.transport)->requests;
        const std::string target = norv::test::weatherRequests(fakes) > before ? requests[before].target : std::string();
        app.context().useSettings(live);
        app.context().setCurrent(shown);
        return target;
    }
    // CLEAR reaches a drawing only while its canvas is open.
    bool canvasOpen() {
        app.context().current().fields.erase("calculator_layer");
        app.context().actions().clearDrawing();
        const bool cleared = pole::inspectionFieldText(app.context().current(), "calculator_layer") == "0";
        app.context().current().fields.erase("calculator_layer");
        return cleared;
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
        app.context().navigator().showGpsScreen();
        EXPECT_EQ(app.context().screens().current(), pole::ScreenId::Documentation) << c.what;
        EXPECT_FALSE(captureShown()) << c.what;
        app.context().setCurrent(saved);
        app.context().useSettings(settings);
        held.reset();
        app.context().setBusy(false);
    }
}

TEST_F(GpsScreenTest, AcceptedReadingsReachTheRecordAndBackGoesToNotes) {
    startProgram();
    acquireScreen();
    EXPECT_EQ(app.context().screens().current(), pole::ScreenId::Gps);
    EXPECT_TRUE(app.context().busy());
    EXPECT_FALSE(statusShown());
    EXPECT_FALSE(canvasOpen()) << "NOTES' canvas was dropped";
    ASSERT_TRUE(waitUntil([this] { return fixReady(); }, 10000));

    press("Acquire GPS");
    shoot("gps");
    ASSERT_TRUE(app.context().current().gps.has_value());
    EXPECT_EQ(stored("latitude IS NOT NULL AND longitude IS NOT NULL"), "1\n");
    app.context().current().gps.reset();
    press("Acquire GPS");  // a second reading is stored as well
    EXPECT_TRUE(app.context().current().gps.has_value());

    press("Save and go back");
    EXPECT_TRUE(waitUntil([this] { return app.context().screens().current() == pole::ScreenId::Documentation; }, 5000));
    EXPECT_FALSE(app.context().busy());
    EXPECT_FALSE(captureShown());
    EXPECT_EQ(labelText("latitude").toStdString(), pole::latitudeLine(app.context().current().gps));
    // The fix is kept for the weather of the job's other records.
    EXPECT_NE(sameJobWeatherTarget().find(fmt::format("/points/{:.4f},{:.4f}", app.context().current().gps->latitude,
                                                      app.context().current().gps->longitude)),
              std::string::npos);
    settle();
    EXPECT_NE(widget("Decay diagram"), nullptr);
}

TEST_F(GpsScreenTest, ReadingForARecordNoLongerCurrentIsRefused) {
    const pole::Inspection opened = app.context().current();
    startProgram();
    acquireScreen();
    ASSERT_TRUE(waitUntil([this] { return fixReady(); }, 10000));
    app.context().setCurrent(app.context().database()->createInspection());
    press("Acquire GPS");
    EXPECT_TRUE(waitUntil([this] {
        return details().contains("\nThe active record or GPS settings changed. Coordinates were not saved.\n");
    }));
    EXPECT_FALSE(app.context().current().gps.has_value());
    EXPECT_EQ(sameJobWeatherTarget(), "") << "no fix is kept";
    EXPECT_EQ(query(fmt::format("SELECT latitude IS NULL FROM inspections WHERE id={};", opened.id)), "1\n");
}

TEST_F(GpsScreenTest, ClosingTheWindowStopsTheCaptureThenCloses) {
    acquireScreen();
    ASSERT_TRUE(captureShown());
    EXPECT_FALSE(app.context().window()->close());  // held back while the capture stops
    EXPECT_TRUE(waitUntil([this] { return app.context().screens().current() == pole::ScreenId::GpsExit; }, 5000));
    EXPECT_TRUE(waitUntil([this] { return !app.context().window()->isVisible(); }, 5000));
    EXPECT_FALSE(app.context().busy());
    EXPECT_FALSE(captureShown());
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
