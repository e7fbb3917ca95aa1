#include "App/ui/HeaderScreen.h"
#include "App/ui/TabletWorkspace.h"
#include "EntryFixture.h"
#include "GpsReadings.h"
#include "WeatherChecks.h"
#include "Weather/ObservationCache.h"

#include <QLabel>

namespace {

using norv::test::EntryTest;
using norv::test::gpsAt;
using norv::test::openDialog;
using norv::test::waitUntil;
using namespace pole::weather;

const Point here{45.0, -93.0};

// A tablet page on one record, editing it or not.
class RecordWorkspace : public pole::ui::TabletWorkspace {
public:
    void render() override {}
    pole::Inspection currentOrNewRecord() const override { return record; }
    std::optional<pole::Inspection> currentRecord() const override {
        return chosen ? std::optional(record) : std::nullopt;
    }
    bool isEditing() const override { return editing; }
    void requestLeave(std::string) override {}

    pole::Inspection record;
    bool editing = false;
    bool chosen = true;  // the record is open or selected, not just the page's first
};

// The application with GPS and advanced weather data on and an observation
// of "Rain" (6.2 mph from SSW, 51.4 °F) made a minute ago at `here`, cached
// in the data folder before the weather starts.
class WeatherTest : public EntryTest {
protected:
    WeatherTest() {
        norv::test::changeSettings(context(), [&](pole::DeviceSettings& s) {
            s.gpsEnabled = true;
            s.advancedWeatherData = true;
        });
        Observation rain;
        rain.stationId = "KONE";
        rain.station = here;
        rain.location = here;
        rain.observedAt = nowTicks() - 60 * ticksPerSecond;
        rain.condition = "Rain";
        rain.windMph = 6.2;
        rain.windText = "SSW";
        rain.temperatureF = 51.4;
        std::filesystem::create_directories(pole::dataDirectory());
        writeObservationCache(pole::dataDirectory() / observationCacheName, rain);

        // The program starts on these settings and its own records, the
        // crew's attention on another window.
        context().settings().save(pole::settingsPath());
        app.loadData();
        file = pole::dataDirectory() / "inspections.sqlite3";
        elsewhere.show();
        elsewhere.activateWindow();
        EXPECT_TRUE(waitUntil([this] { return elsewhere.isActiveWindow(); }));
        settle();
    }

    // A saved draft at `here` whose crew chose `weather`.
    pole::Inspection draftAtHere(const std::string& weather) {
        pole::Inspection record = saved("M-1", false);
        record.header.weather = weather;
        record.gps = gpsAt(here.latitude, here.longitude);
        context().database()->saveInspection(record);
        return context().database()->loadInspection(record.id);
    }

    // The crew comes back to the program's window.
    void activateWindow() {
        context().window()->activateWindow();
        EXPECT_TRUE(waitUntil([this] { return context().window()->isActiveWindow(); }));
        settle();
    }
    QString weatherLine() const {
        auto* line = context().screens().content()->findChild<QLabel*>("weatherLine");
        return line ? line->text() : QString();
    }

    QWidget elsewhere;
};

TEST_F(WeatherTest, TheHandheldRecordTakesTheObservedWeather) {
    context().setCurrent(draftAtHere("Sunny"));
    activateWindow();
    EXPECT_EQ(stored("weather"), "Rain 6mph-SSW 51F\n");
    openHeader();
    EXPECT_EQ(weatherLine(), "Weather: Rain");
    EXPECT_EQ(context().current().header.weather, "Rain 6mph-SSW 51F");
    EXPECT_EQ(openDialog(), nullptr) << "never the advisory in the handheld layout";

    // Not on the custom fields screen, and nothing is written while other
    // work or a sync holds the database.
    const std::string crew = "Sunny";
    for (const char* when : {"extensions", "busy", "sync"}) {
        context().current().header.weather = crew;
        context().database()->saveInspection(context().current());
        context().setBusy(std::string(when) == "busy");
        context().setSyncRunning(std::string(when) == "sync");
        if (std::string(when) == "extensions") app.context().navigator().showExtensionFields();
        else openHeader();
        settle();
        actions().refreshWeather();
        EXPECT_EQ(stored("weather"), crew + "\n") << when;
        context().setBusy(false);
        context().setSyncRunning(false);
    }
}

TEST_F(WeatherTest, CompletingARecordRefreshesItsWeatherFirst) {
    context().setCurrent(draftAtHere("Sunny"));
    // The window is not active: no refresh has run.
    EXPECT_EQ(stored("weather"), "Sunny\n");
    app.context().actions().completeInspection();
    waitUntil([this] { return context().screens().current() == pole::ScreenId::Home; });
    EXPECT_EQ(stored("weather, status"), "Rain 6mph-SSW 51F|Completed\n");
}

TEST_F(WeatherTest, TheTabletAdvisoryShowsOnceWhereTheCrewIsNotEditing) {
    norv::test::useLayout(context(), pole::Mode::Tablet);
    norv::test::changeSettings(context(), [&](pole::DeviceSettings& s) { s.mode = "Tablet"; });
    auto workspace = std::make_shared<RecordWorkspace>();
    workspace->record = draftAtHere("Sunny 3mph-N 70F");
    features().tabletWorkspace = workspace;
    app.showTablet();
    settle();

    // Only the page's first row, none open or selected: no location, no advisory.
    workspace->chosen = false;
    activateWindow();
    EXPECT_EQ(openDialog(), nullptr) << "no record chosen";
    EXPECT_EQ(norv::test::weatherRequests(fakes), 0U) << "no location: no fetch began";
    workspace->chosen = true;

    workspace->editing = true;
    actions().refreshWeather();
    EXPECT_EQ(openDialog(), nullptr) << "not while a record is being edited";
    workspace->editing = false;
    context().setBusy(true);
    actions().refreshWeather();
    EXPECT_EQ(openDialog(), nullptr) << "not while busy";
    context().setBusy(false);

    actions().refreshWeather();
    pole::ui::ContentDialog* advisory = norv::test::waitForDialog();
    ASSERT_NE(advisory, nullptr);
    EXPECT_EQ(advisory->title(), "Weather Advisory");
    EXPECT_EQ(advisory->closeButtonText(), "OKAY");
    auto* text = advisory->findChild<QLabel*>("weatherAdvisoryText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Online weather services indicate review of current weather selection (Sunny) maybe "
                            "warranted.");
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(query(fmt::format("SELECT weather FROM inspections WHERE id={};", workspace->record.id)),
              "Sunny 3mph-N 70F\n")
        << "the tablet record is left to the crew";
    ASSERT_TRUE(norv::test::pressDialogButton("OKAY"));
    waitUntil([this] { return !context().dialogOpen(); });

    actions().refreshWeather();
    EXPECT_EQ(openDialog(), nullptr) << "the same disagreement is shown once";
}

TEST_F(WeatherTest, ANewRecordOfTheSameJobGetsTheObservedWindAndTemperature) {
    norv::test::useLayout(context(), pole::Mode::Tablet);
    auto workspace = std::make_shared<RecordWorkspace>();
    workspace->record = draftAtHere("Sunny");
    features().tabletWorkspace = workspace;

    EXPECT_EQ(context().database()->createInspection().header.weather, "Sunny 6mph-SSW 51F")
        << "the crew's condition with the observed wind and temperature";
    pole::Inspection other = draftAtHere("Cloudy 5mph 40F");
    other.header.job_number = "B-2";
    context().database()->saveInspection(other);
    EXPECT_EQ(context().database()->createInspection().header.weather, "Cloudy") << "another job keeps the condition";
}

}  // namespace
