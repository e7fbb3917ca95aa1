#include "App/ui/HeaderScreen.h"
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
    // The tablet screen at tablet size on the records saved so far.
    void openTablet() {
        resizeWindow(QSize(1280, 800));
        context().navigator().showTablet();
        settle();
    }
    // Taps the form cell with this accessible name once it shows.
    bool tap(const QString& name) {
        QAbstractButton* found = nullptr;
        waitUntil([&] {
            found = named(name);
            return found && found->isVisible();
        });
        if (!found) return false;
        found->click();
        return true;
    }
    // Answers the open dialog and waits until the presenter has let it go.
    bool answer(const QString& button) {
        if (!norv::test::pressDialogButton(button)) return false;
        return waitUntil([this] { return openDialog() == nullptr && !context().dialogOpen(); });
    }
    static QString recordCell(const char* key, const pole::Inspection& record) {
        return QString::fromStdString(std::string(key) + " record " + std::to_string(record.id));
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
    const pole::Inspection record = draftAtHere("Sunny 3mph-N 70F");
    openTablet();

    // Only the page's first row, none open or selected: no location, no advisory.
    activateWindow();
    EXPECT_EQ(openDialog(), nullptr) << "no record chosen";
    EXPECT_EQ(norv::test::weatherRequests(fakes), 0U) << "no location: no fetch began";
    ASSERT_TRUE(tap(recordCell("select \u25CF", record)));
    settle();

    ASSERT_TRUE(tap(recordCell(("pole " + record.pole_number).c_str(), record)));
    ASSERT_NE(norv::test::waitForDialog(), nullptr);
    ASSERT_TRUE(answer("YES"));
    ASSERT_TRUE(waitUntil([&] { return tabletPage().isEditing(); }));
    activateWindow();
    actions().refreshWeather();
    EXPECT_EQ(openDialog(), nullptr) << "not while a record is being edited";
    ASSERT_TRUE(tap("Cancel Edit"));
    ASSERT_NE(norv::test::waitForDialog(), nullptr);
    ASSERT_TRUE(answer("Discard"));
    ASSERT_TRUE(waitUntil([&] { return !tabletPage().isEditing(); }));
    ASSERT_TRUE(tabletPage().currentRecord()) << "the record stays selected";
    context().setBusy(true);
    activateWindow();
    actions().refreshWeather();
    EXPECT_EQ(openDialog(), nullptr) << "not while busy";
    context().setBusy(false);

    actions().refreshWeather();
    pole::ui::ContentDialog* advisory = norv::test::waitForDialog();
    ASSERT_NE(advisory, nullptr);
    EXPECT_EQ(norv::test::titleOf(advisory), "Weather Advisory");
    EXPECT_EQ(advisory->closeButtonText(), "OKAY");
    auto* text = advisory->findChild<QLabel*>("weatherAdvisoryText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Online weather services indicate review of current weather selection (Sunny) maybe "
                            "warranted.");
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(query(fmt::format("SELECT weather FROM inspections WHERE id={};", record.id)),
              "Sunny 3mph-N 70F\n")
        << "the tablet record is left to the crew";
    ASSERT_TRUE(norv::test::pressDialogButton("OKAY"));
    waitUntil([this] { return !context().dialogOpen(); });

    actions().refreshWeather();
    EXPECT_EQ(openDialog(), nullptr) << "the same disagreement is shown once";
}

TEST_F(WeatherTest, ANewRecordOfTheSameJobGetsTheObservedWindAndTemperature) {
    norv::test::useLayout(context(), pole::Mode::Tablet);
    const pole::Inspection record = draftAtHere("Sunny");
    openTablet();
    ASSERT_TRUE(tap(recordCell("select \u25CF", record)));

    EXPECT_EQ(context().database()->createInspection().header.weather, "Sunny 6mph-SSW 51F")
        << "the crew's condition with the observed wind and temperature";
    pole::Inspection other = draftAtHere("Cloudy 5mph 40F");
    other.header.job_number = "B-2";
    context().database()->saveInspection(other);
    EXPECT_EQ(context().database()->createInspection().header.weather, "Cloudy") << "another job keeps the condition";
}

}  // namespace
