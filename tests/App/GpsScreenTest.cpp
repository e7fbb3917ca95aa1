#include "RecordFlowFixture.h"

#include "App/ui/DocumentationScreen.h"
#include "App/ui/GpsScreen.h"
#include "App/ui/PoleScreen.h"
#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"
#include "Entry/NotesText.h"
#include "OwnContext.h"
#include "RecordSteps.h"
#include "Platform/TermiosSerialPort.h"
#include "PtyReceiver.h"
#include "WeatherChecks.h"

#include <fmt/format.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <optional>

namespace {
using norv::test::applyChanged;
using norv::test::contentPanel;
using norv::test::showing;
using norv::test::waitUntil;

// GPS on with a serial receiver at COM100 and 4800 baud.
void gpsAtCom100(pole::DeviceSettings& s) {
    s.gpsEnabled = true;
    s.gpsAdvancedMode = true;
    s.gpsComPort = "COM100";
    s.gpsBaudRate = 4800;
}

bool shownInWindow(const QWidget* widget) { return widget && widget->isVisibleTo(norv::test::mainWindow()); }
// A control of the page shown, by its accessible name; null when none shows.
QWidget* shownControl(const QString& name) {
    for (QWidget* found : contentPanel()->findChildren<QWidget*>())
        if (found->accessibleName() == name && shownInWindow(found)) return found;
    return nullptr;
}
void press(const QString& name) {
    auto* button = qobject_cast<QAbstractButton*>(shownControl(name));
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}
bool captureShown() { return shownControl("Dismiss GPS") || shownControl("Save and go back"); }
// The capture's details as the screen shows them.
QString details() {
    for (const QLabel* label : contentPanel()->findChildren<QLabel*>())
        if (shownInWindow(label) && label->text().startsWith("COM100 | Baud:")) return label->text();
    return {};
}
QString labelText(const char* objectName) {
    auto* label = contentPanel()->findChild<QLabel*>(objectName);
    return label ? label->text() : QString();
}
// ACQUIRE on NOTES opens the capture.
void acquireScreen() {
    press("Acquire GPS");
    norv::test::settle();
}

// A record on NOTES with GPS on and a serial receiver on a pseudo-terminal at COM100.
class GpsScreenTest : public norv::test::RecordFlowTest {
protected:
    GpsScreenTest() {
        applyChanged(app, gpsAtCom100);
        receiver.linkAs(fakes.devices->path(), "ttyUSB0");
        EXPECT_TRUE(toNotes());
    }
    ~GpsScreenTest() override { leaveGpsScreen(); }
    // NOTES of the saved record as the crew opens it: EDIT on its card, then
    // the pole screen's NEXT.
    bool toNotes() { return norv::test::openForEditing(recordId()) && norv::test::notesFromPole(); }
    bool fixReady() const { return gpsFixShown(); }
    std::int64_t recordId() const { return std::stoll(query("SELECT min(id) FROM inspections;")); }
    // The position stored with the record.
    std::optional<pole::GpsReading> storedReading() const {
        return norv::test::openRecords()->loadInspection(recordId()).gps;
    }
    // The program starts on these settings and records, its weather with them.
    void startProgram() {
        restart();
        EXPECT_TRUE(toNotes());
    }
    // Where a refresh fetches the weather of a record of job A-1 without a
    // position of its own: the fetch's target, empty for none. The crew
    // opens that record, then switches ADV WEATHER on in Data Controls,
    // which refreshes the weather. That record is left the one the screens
    // work on.
    std::string sameJobWeatherTarget() {
        std::int64_t other = 0;
        {
            const auto records = norv::test::openRecords();
            pole::Inspection made = records->createInspection();
            made.header.job_number = "A-1";
            records->saveInspection(made);
            other = made.id;
        }
        leaveGpsScreen();
        EXPECT_TRUE(norv::test::openForEditing(other));
        EXPECT_TRUE(norv::test::goHome() && norv::test::pressShown("Settings") && norv::test::pressShown("Data Controls"));
        pole::ui::ContentDialog* controls = norv::test::waitForDialog();
        QAbstractButton* weather = controls ? norv::test::findButton(controls, "ADV WEATHER off") : nullptr;
        EXPECT_NE(weather, nullptr) << "Data Controls offers ADV WEATHER";
        if (!weather) return {};
        norv::test::returnToWindow(norv::test::mainWindow());
        const std::size_t before = norv::test::weatherRequests(fakes);
        QTest::mouseClick(weather, Qt::LeftButton);
        const std::size_t after = norv::test::weatherRequests(fakes);
        EXPECT_TRUE(norv::test::pressDialogButton("Dismiss Data Controls"));
        EXPECT_TRUE(norv::test::dialogsClosed());
        const auto& requests = std::static_pointer_cast<norv::test::FakeHttpsTransport>(fakes.weather.transport)->requests;
        return after > before ? requests[before].target : std::string();
    }

    norv::test::PtyReceiver receiver{4800};
};

TEST_F(GpsScreenTest, AcceptedReadingsReachTheRecordAndBackGoesToNotes) {
    startProgram();
    acquireScreen();
    EXPECT_TRUE(showing<pole::GpsScreen>());
    EXPECT_FALSE(statusShown());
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

// A receiver plugged in after the screen opened: the listener stopped on the
// missing port, and Acquire says why and starts it again.
TEST_F(GpsScreenTest, AcquireStartsAStoppedListenerAgain) {
    query("UPDATE inspections SET latitude=NULL, longitude=NULL;");
    std::filesystem::remove(fakes.devices->path() / "ttyUSB0");
    acquireScreen();
    ASSERT_TRUE(waitUntil([] { return details().contains("\nStopped: "); }, 5000)) << details().toStdString();
    receiver.linkAs(fakes.devices->path(), "ttyUSB0");
    press("Acquire GPS");
    EXPECT_TRUE(waitUntil([] { return details().contains("could not be opened: no such port on this machine."); }));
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
    EXPECT_TRUE(waitUntil([] { return showing<pole::GpsExitScreen>() && !captureShown(); }, 5000));
    EXPECT_TRUE(waitUntil([] { return !norv::test::mainWindow()->isVisible(); }, 5000));
    EXPECT_FALSE(captureShown());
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
        ASSERT_TRUE(toNotes());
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

// Record entry alone over a window of the test's own, on NOTES of a saved
// record that passes every rule, with GPS on and a serial receiver on a
// pseudo-terminal at COM100.
class OwnGpsScreenTest : public norv::test::ScreenTest {
protected:
    OwnGpsScreenTest() {
        receiver.linkAs(fakes.devices->path(), "ttyUSB0");
        saved = own.context().openDatabase().get()->loadInspection(std::stoll(query("SELECT id FROM inspections;")));
        own.context().record().replace(saved);
        entry.showPole();
        EXPECT_TRUE(norv::test::notesFromPole()) << "NOTES opens";
    }
    ~OwnGpsScreenTest() override { norv::test::leaveGpsScreen(); }

    bool busy() { return norv::test::busyOf(own.context()).busy(); }
    static std::string query(const std::string& sql) {
        return norv::test::sqlite(pole::dataDirectory() / "inspections.sqlite3", sql);
    }
    std::string stored(const std::string& columns) const {
        return query(fmt::format("SELECT {} FROM inspections WHERE id={};", columns, saved.id));
    }
    void useSettings(const std::function<void(pole::DeviceSettings&)>& change) {
        pole::DeviceSettings changed = own.context().inForce().settings();
        change(changed);
        own.context().inForce().use(std::move(changed));
    }

    norv::test::AppFakes fakes = made();
    norv::test::OwnContext own{fakes};
    pole::RecordEntry entry{own.context().partsFor<pole::RecordEntry::Parts>(),
                            {.showHome = [](std::optional<std::int64_t>) {},
                             .showWeatherStatus = [] {},
                             .refreshWeather = [] {},
                             .numericDialog = [](const pole::Inspection&, std::string, QString)
                                 -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }}};
    norv::test::PtyReceiver receiver{4800};
    pole::Inspection saved;

private:
    static norv::test::AppFakes made() {
        norv::test::AppFakes chosen;
        norv::test::RecordFlowTest::seedDraft();
        pole::DeviceSettings settings = pole::readSettings(pole::settingsPath());
        gpsAtCom100(settings);
        settings.save(pole::settingsPath());
        return chosen;
    }
};

TEST_F(OwnGpsScreenTest, NothingOpensWithoutAStoredRecordGpsOrTheHandheldLayout) {
    std::optional<pole::BusyHold> held;
    std::optional<QCoro::Task<>> message;
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"dialog open", [&] { message.emplace(own.context().dialogs().showMessage("Held", "Held open.")); }},
        {"busy", [&] { held.emplace(norv::test::busyOf(own.context()).hold()); }},
        {"tablet layout", [&] { useSettings([](pole::DeviceSettings& s) { s.mode = "Tablet"; }); }},
        {"GPS off", [&] { useSettings([](pole::DeviceSettings& s) { s.gpsEnabled = false; }); }},
        {"record never stored", [&] { own.context().record().replace(pole::Inspection()); }},
    };
    const pole::DeviceSettings settings = own.context().inForce().settings();
    for (const Case& c : cases) {
        ASSERT_TRUE(showing<pole::DocumentationScreen>()) << c.what;
        const QPointer<QAbstractButton> acquire = qobject_cast<QAbstractButton*>(shownControl("Acquire GPS"));
        ASSERT_NE(acquire, nullptr) << c.what;
        c.change();
        const QString screen = norv::test::mainWindow()->windowTitle();
        QTest::mouseClick(acquire, Qt::LeftButton);
        norv::test::settle();
        EXPECT_EQ(norv::test::mainWindow()->windowTitle(), screen) << c.what;
        EXPECT_FALSE(showing<pole::GpsScreen>()) << c.what;
        EXPECT_FALSE(captureShown()) << c.what;
        // Nor a message: only the dialog the case holds open shows.
        const pole::ui::ContentDialog* shown = norv::test::openDialog();
        EXPECT_EQ(shown ? norv::test::titleOf(shown) : QString(), message ? QStringLiteral("Held") : QString()) << c.what;
        norv::test::leaveGpsScreen();  // where the case opened it
        held.reset();
        if (pole::ui::ContentDialog* dialog = norv::test::openDialog()) dialog->reject();
        EXPECT_TRUE(norv::test::dialogsClosed());
        message.reset();
        own.context().inForce().use(settings);
        own.context().record().replace(saved);
        if (!showing<pole::DocumentationScreen>() || !shownControl("Acquire GPS")) {
            entry.showPole();
            EXPECT_TRUE(norv::test::notesFromPole()) << "NOTES opens again";
        }
    }
    // As it was, ACQUIRE opens the capture.
    acquireScreen();
    EXPECT_TRUE(showing<pole::GpsScreen>());
    EXPECT_TRUE(captureShown());
}

TEST_F(OwnGpsScreenTest, CaptureHoldsOtherWorkOff) {
    EXPECT_FALSE(busy());
    acquireScreen();
    ASSERT_TRUE(showing<pole::GpsScreen>());
    EXPECT_TRUE(busy()) << "busy while the capture runs";
    norv::test::leaveGpsScreen();
    EXPECT_TRUE(showing<pole::DocumentationScreen>());
    EXPECT_FALSE(busy()) << "no longer busy";
}

// The settings a capture was opened with are checked again when a reading
// is accepted: a reading after GPS was switched off is not stored.
TEST_F(OwnGpsScreenTest, ReadingAfterTheGpsSettingsChangedIsRefused) {
    acquireScreen();
    ASSERT_TRUE(waitUntil([] { return norv::test::gpsFixShown(); }, 10000));
    useSettings([](pole::DeviceSettings& s) { s.gpsEnabled = false; });
    press("Acquire GPS");
    EXPECT_TRUE(waitUntil([] {
        return details().contains("\nThe active record or GPS settings changed. Coordinates were not saved.\n");
    }));
    // Back on NOTES with GPS on again, the record it works on has no position.
    useSettings([](pole::DeviceSettings& s) { s.gpsEnabled = true; });
    norv::test::leaveGpsScreen();
    ASSERT_TRUE(showing<pole::DocumentationScreen>());
    EXPECT_EQ(labelText("latitude"), "Latitude: ?");
    EXPECT_FALSE(entry.lastFix().present) << "no fix is kept";
    EXPECT_EQ(stored("latitude IS NULL"), "1\n");
}

// A close of the window while the capture runs stops it, and the busy
// state goes with it.
TEST_F(OwnGpsScreenTest, ClosingFromTheCaptureLetsGoOfTheBusyState) {
    acquireScreen();
    ASSERT_TRUE(captureShown());
    EXPECT_TRUE(entry.holdCloseForGps());
    EXPECT_TRUE(waitUntil([] { return showing<pole::GpsExitScreen>() && !captureShown(); }, 5000));
    EXPECT_TRUE(waitUntil([] { return !norv::test::mainWindow()->isVisible(); }, 5000));
    EXPECT_FALSE(busy());
}

}  // namespace
