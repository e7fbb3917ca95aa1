#include "RecordFlowFixture.h"

#include "App/ui/DocumentationScreen.h"
#include "App/ui/GpsScreen.h"
#include "App/ui/PoleScreen.h"
#include "Entry/NotesText.h"
#include "Occupying.h"
#include "Platform/TermiosSerialPort.h"
#include "PtyReceiver.h"
#include "WeatherChecks.h"

#include <fmt/format.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <filesystem>
#include <functional>
#include <optional>

namespace {
using norv::test::applyChanged;
using norv::test::contentPanel;
using norv::test::showing;
using norv::test::waitUntil;

// A record on NOTES with GPS on and a serial receiver on a pseudo-terminal at COM100.
class GpsScreenTest : public norv::test::RecordFlowTest {
protected:
    GpsScreenTest() {
        applyChanged(app, [](pole::DeviceSettings& s) {
            s.gpsEnabled = true;
            s.gpsAdvancedMode = true;
            s.gpsComPort = "COM100";
            s.gpsBaudRate = 4800;
        });
        receiver.linkAs(fakes.devices->path(), "ttyUSB0");
        app->showDocumentation();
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
        for (const QLabel* label : contentPanel()->findChildren<QLabel*>())
            if (shown(label) && label->text().startsWith("COM100 | Baud:")) return label->text();
        return {};
    }
    std::int64_t recordId() const { return std::stoll(query("SELECT min(id) FROM inspections;")); }
    // The position stored with the record.
    std::optional<pole::GpsReading> storedReading() const {
        return norv::test::openRecords()->loadInspection(recordId()).gps;
    }
    // The program starts on these settings and records, its weather with them.
    void startProgram() {
        restart();
        app->showDocumentation();
        settle();
    }
    // Other work is held off: EXPORT asks to wait for the current operation
    // instead of offering the export. Either dialog is closed again.
    bool holdsOtherWorkOff() {
        app->exportPdfReport();
        pole::ui::ContentDialog* dialog = norv::test::waitForDialog();
        if (!dialog) {
            ADD_FAILURE() << "EXPORT shows a dialog";
            return false;
        }
        const bool waiting = norv::test::titleOf(dialog) == "Export report";
        dialog->reject();
        EXPECT_TRUE(norv::test::dialogsClosed());
        return waiting;
    }
    // Where a refresh fetches the weather of a record of job A-1 without a
    // position of its own: the fetch's target, empty for none. That record
    // is left the one the screens work on.
    std::string sameJobWeatherTarget() {
        std::int64_t other = 0;
        {
            const auto records = norv::test::openRecords();
            pole::Inspection made = records->createInspection();
            made.header.job_number = "A-1";
            records->saveInspection(made);
            other = made.id;
        }
        app->showHome(other);
        settle();
        QTest::mouseClick(widget<QAbstractButton>("Edit record"), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([] { return showing<pole::PoleScreen>(); }));
        const std::size_t before = norv::test::weatherRequests(fakes);
        applyChanged(app, [](pole::DeviceSettings& s) {
            s.gpsEnabled = true;
            s.mode = std::string(pole::modeText(pole::Mode::Handheld));
            s.advancedWeatherData = true;
        });
        norv::test::returnToWindow(norv::test::mainWindow());
        app->refreshWeather();
        const auto& requests = std::static_pointer_cast<norv::test::FakeHttpsTransport>(fakes.weather.transport)->requests;
        return norv::test::weatherRequests(fakes) > before ? requests[before].target : std::string();
    }
    // CLEAR reaches a drawing only while its canvas is open: it then marks
    // the calculator layer off, which the saved record shows.
    bool canvasOpen() {
        app->clearDrawing();
        app->saveCurrentInspection();
        return stored("calculator_layer") == "0\n";
    }

    norv::test::PtyReceiver receiver{4800};
};

TEST_F(GpsScreenTest, NothingOpensWithoutAStoredRecordGpsOrTheHandheldLayout) {
    using Held = std::optional<norv::test::Engagement>;
    struct Case {
        const char* what;
        std::function<void(pole::App&, Held&)> change;
    };
    const Case cases[] = {
        {"dialog open", [this](pole::App& a, Held& held) { held.emplace(a, fileChooser, norv::test::Engaged::Dialog); }},
        // IMAGES waiting for the file of a photo.
        {"busy", [this](pole::App& a, Held& held) { held.emplace(a, fileChooser, norv::test::Engaged::Busy); }},
        {"tablet layout",
         [](pole::App& a, Held&) {
             applyChanged(a, [](pole::DeviceSettings& s) { s.mode = std::string(pole::modeText(pole::Mode::Tablet)); });
         }},
        {"GPS off", [](pole::App& a, Held&) { applyChanged(a, [](pole::DeviceSettings& s) { s.gpsEnabled = false; }); }},
        // Last: the program starts on an empty records file, on a new record.
        {"record never stored",
         [this](pole::App&, Held&) {
             query("DELETE FROM inspections;");
             restart();
             app->showDocumentation();
             settle();
         }},
    };
    const pole::DeviceSettings settings = norv::test::settingsInForce();
    for (const Case& c : cases) {
        leaveGpsScreen();  // where a case before opened it
        app->showDocumentation();
        settle();
        Held held;
        c.change(app, held);
        const QString screen = norv::test::mainWindow()->windowTitle();
        app->showGpsScreen();
        settle();
        EXPECT_EQ(norv::test::mainWindow()->windowTitle(), screen) << c.what;
        EXPECT_FALSE(showing<pole::GpsScreen>()) << c.what;
        EXPECT_FALSE(captureShown()) << c.what;
        held.reset();
        app->applySettings(settings);
    }
}

TEST_F(GpsScreenTest, AcceptedReadingsReachTheRecordAndBackGoesToNotes) {
    startProgram();
    acquireScreen();
    EXPECT_TRUE(showing<pole::GpsScreen>());
    EXPECT_TRUE(holdsOtherWorkOff()) << "busy while the capture runs";
    EXPECT_FALSE(statusShown());
    EXPECT_FALSE(canvasOpen()) << "NOTES' canvas was dropped";
    ASSERT_TRUE(waitUntil([this] { return fixReady(); }, 10000));

    press("Acquire GPS");
    shoot("gps");
    EXPECT_EQ(stored("latitude IS NOT NULL AND longitude IS NOT NULL"), "1\n");
    query(fmt::format("UPDATE inspections SET latitude=NULL, longitude=NULL WHERE id={};", recordId()));
    press("Acquire GPS");  // a second reading is stored as well
    EXPECT_EQ(stored("latitude IS NOT NULL AND longitude IS NOT NULL"), "1\n");

    press("Save and go back");
    EXPECT_TRUE(waitUntil([] { return showing<pole::DocumentationScreen>(); }, 5000));
    EXPECT_FALSE(captureShown());
    EXPECT_FALSE(holdsOtherWorkOff()) << "no longer busy";
    const std::optional<pole::GpsReading> reading = storedReading();
    ASSERT_TRUE(reading.has_value());
    // NOTES shows the reading of the record it works on.
    EXPECT_EQ(labelText("latitude").toStdString(), pole::latitudeLine(reading));
    settle();
    EXPECT_NE(widget("Decay diagram"), nullptr);
    // The fix is kept for the weather of the job's other records.
    EXPECT_NE(sameJobWeatherTarget().find(fmt::format("/points/{:.4f},{:.4f}", reading->latitude, reading->longitude)),
              std::string::npos);
}

// The settings a capture was opened with are checked again when a reading
// is accepted: a reading after GPS was switched off is not stored.
TEST_F(GpsScreenTest, ReadingAfterTheGpsSettingsChangedIsRefused) {
    startProgram();
    acquireScreen();
    ASSERT_TRUE(waitUntil([this] { return fixReady(); }, 10000));
    applyChanged(app, [](pole::DeviceSettings& s) { s.gpsEnabled = false; });
    press("Acquire GPS");
    EXPECT_TRUE(waitUntil([this] {
        return details().contains("\nThe active record or GPS settings changed. Coordinates were not saved.\n");
    }));
    // Back on NOTES with GPS on again, the record it works on has no position.
    applyChanged(app, [](pole::DeviceSettings& s) { s.gpsEnabled = true; });
    leaveGpsScreen();
    ASSERT_TRUE(showing<pole::DocumentationScreen>());
    EXPECT_EQ(labelText("latitude"), "Latitude: ?");
    EXPECT_EQ(sameJobWeatherTarget(), "") << "no fix is kept";
    EXPECT_EQ(query(fmt::format("SELECT latitude IS NULL FROM inspections WHERE id={};", recordId())), "1\n");
}

// A receiver plugged in after the screen opened: the listener stopped on the
// missing port, and Acquire says why and starts it again.
TEST_F(GpsScreenTest, AcquireStartsAStoppedListenerAgain) {
    query("UPDATE inspections SET latitude=NULL, longitude=NULL;");
    std::filesystem::remove(fakes.devices->path() / "ttyUSB0");
    acquireScreen();
    ASSERT_TRUE(waitUntil([this] { return details().contains("\nStopped: "); }, 5000)) << details().toStdString();
    receiver.linkAs(fakes.devices->path(), "ttyUSB0");
    press("Acquire GPS");
    EXPECT_TRUE(waitUntil([this] { return details().contains("could not be opened: no such port on this machine."); }));
    EXPECT_EQ(stored("latitude IS NULL"), "1\n");
    ASSERT_TRUE(waitUntil([this] { return fixReady(); }, 10000)) << details().toStdString();
    press("Acquire GPS");
    EXPECT_EQ(stored("printf('%.6f %.6f', latitude, longitude)"), "48.117300 11.516667\n");
}

TEST_F(GpsScreenTest, ClosingTheWindowStopsTheCaptureThenCloses) {
    acquireScreen();
    ASSERT_TRUE(captureShown());
    EXPECT_FALSE(norv::test::mainWindow()->close());  // held back while the capture stops
    // What is left while the window closes: the frame of GPS without the capture.
    EXPECT_TRUE(waitUntil([this] { return showing<pole::GpsExitScreen>() && !captureShown(); }, 5000));
    EXPECT_TRUE(waitUntil([] { return !norv::test::mainWindow()->isVisible(); }, 5000));
    EXPECT_FALSE(captureShown());
    // No longer busy: finishing the inspection is not asked to wait.
    app->completeInspection();
    settle();
    EXPECT_NE(norv::test::statusText(), "Wait for GPS or camera operation to finish.");
}

// The handheld screen asks its serial receiver whatever the source setting
// says; the location service is the tablet's choice only.
TEST_F(GpsScreenTest, CaptureAsksTheSerialReceiverWhateverTheSourceSetting) {
    fakes.locationSource->fix =
        pole::platform::LocationFix{45.5, -93.5, 8.0, 1710092730900, pole::platform::LocationMethod::WiFi};
    for (const bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "serial chosen" : "location service chosen");
        applyChanged(app, [advanced](pole::DeviceSettings& s) { s.gpsAdvancedMode = advanced; });
        query("UPDATE inspections SET latitude=NULL, longitude=NULL;");
        acquireScreen();
        ASSERT_TRUE(showing<pole::GpsScreen>());
        ASSERT_TRUE(waitUntil([this] { return fixReady(); }, 10000));
        press("Acquire GPS");
        // The receiver's position (48 07.038 N, 11 31.000 E), not the location service's.
        EXPECT_EQ(stored("printf('%.6f %.6f', latitude, longitude)"), "48.117300 11.516667\n");
        EXPECT_EQ(fakes.locationSource->requests, 0);
        press("Save and go back");
        ASSERT_TRUE(waitUntil([] { return showing<pole::DocumentationScreen>(); }, 5000));
        settle();
    }
}

}  // namespace
