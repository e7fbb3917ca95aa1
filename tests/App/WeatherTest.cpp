#include "App/ui/DocumentationScreen.h"
#include "App/ui/HeaderScreen.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/PoleScreen.h"
#include "EntryFixture.h"
#include "GpsReadings.h"
#include "OutsideSteps.h"
#include "RecordSteps.h"
#include "TabletPage.h"
#include "WeatherChecks.h"

#include <QLabel>

#include <fmt/format.h>

#include <cstdint>
#include <memory>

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
    // The program starts on these settings and its own records, the crew's
    // attention on another window.
    WeatherTest()
        : EntryTest(rainCached, [](pole::DeviceSettings& s) {
              s.gpsEnabled = true;
              s.advancedWeatherData = true;
          }) {
        own = norv::test::openRecords();
        norv::test::lookAway(elsewhere);
    }

    static void rainCached(norv::test::AppFakes& fakes) {
        norv::test::inForce(fakes);
        norv::test::cacheRainAt(here);
    }

    // A saved draft at `here` whose crew chose `weather`; completed when asked.
    pole::Inspection draftAtHere(const std::string& weather, bool complete = false) {
        pole::Inspection record = saved("M-1", complete);
        record.header.weather = weather;
        record.gps = gpsAt(here.latitude, here.longitude);
        own->saveInspection(record);
        return own->loadInspection(record.id);
    }
    // The saved record `id` opened with EDIT on HOME, built afresh so that
    // its cards include the records saved since.
    static bool editSaved(std::int64_t id) { return norv::test::freshHome() && norv::test::openForEditing(id); }
    // The crew's weather of record `id` as the records file has it.
    std::string weatherOf(std::int64_t id) const {
        return query(fmt::format("SELECT weather FROM inspections WHERE id={};", id));
    }

    // The crew turns to another window and back, which refreshes the
    // weather at once.
    void refreshByReturning(int line = __builtin_LINE()) {
        SCOPED_TRACE(line);
        norv::test::returnToWindow(norv::test::mainWindow());
    }
    // The crew comes back to the program's window.
    void activateWindow() {
        norv::test::mainWindow()->activateWindow();
        EXPECT_TRUE(waitUntil([] { return norv::test::mainWindow()->isActiveWindow(); }));
        settle();
    }
    // The tablet screen at tablet size on the records saved so far, as the
    // crew opens it again from the ribbon.
    void openTablet() {
        resizeWindow(QSize(1280, 800));
        // POLE RECORDS is offered away from the tablet screen: by way of TIME SHEET.
        ASSERT_TRUE(norv::test::chooseOnRibbon("timesheet"));
        settle();
        ASSERT_TRUE(norv::test::chooseOnRibbon("records"));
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
        return norv::test::dialogsClosed();
    }
    static QString recordCell(const char* key, const pole::Inspection& record) {
        return QString::fromStdString(std::string(key) + " record " + std::to_string(record.id));
    }
    static QString weatherLine() {
        auto* line = norv::test::contentPanel()->findChild<QLabel*>("weatherLine");
        return line ? line->text() : QString();
    }

    std::unique_ptr<pole::Database> own;
    QWidget elsewhere;
};

TEST_F(WeatherTest, TheHandheldRecordTakesTheObservedWeather) {
    const std::int64_t id = draftAtHere("Sunny").id;
    ASSERT_TRUE(editSaved(id));
    activateWindow();
    EXPECT_EQ(weatherOf(id), "Rain 6mph-SSW 51F\n");
    openHeader();
    EXPECT_EQ(weatherLine(), "Weather: Rain");
    // The record the screens hold has it too: saved again, the row has it back.
    query(fmt::format("UPDATE inspections SET weather='Sunny' WHERE id={};", id));
    ASSERT_TRUE(norv::test::pressShown("Continue to Pole Info"));
    ASSERT_TRUE(norv::test::showing<pole::PoleScreen>()) << "HEADER's CONTINUE saved the record";
    EXPECT_EQ(weatherOf(id), "Rain 6mph-SSW 51F\n");
    EXPECT_EQ(openDialog(), nullptr) << "never the advisory in the handheld layout";

    // Nothing is written while other work holds the database.
    const std::string crew = "Sunny";
    pole::Inspection record = own->loadInspection(id);
    record.header.weather = crew;
    own->saveInspection(record);
    ASSERT_TRUE(editSaved(id));
    {
        // FILE shown, its controls held off while the export runs.
        const norv::test::ExportingToAccess exporting(fakes);
        norv::test::mainWindow()->activateWindow();
        ASSERT_TRUE(waitUntil([] { return norv::test::mainWindow()->isActiveWindow(); }));
        refreshByReturning();
        EXPECT_EQ(weatherOf(id), crew + "\n") << "busy";
    }
}

TEST_F(WeatherTest, CompletingARecordRefreshesItsWeatherFirst) {
    const std::int64_t id = draftAtHere("Sunny").id;
    ASSERT_TRUE(editSaved(id));
    // The window is not active: no refresh has run.
    EXPECT_EQ(weatherOf(id), "Sunny\n");
    ASSERT_NO_FATAL_FAILURE(norv::test::notesPastTheCircumferenceNotice());
    EXPECT_EQ(weatherOf(id), "Sunny\n") << "the window is still not active";
    ASSERT_TRUE(norv::test::pressShown("Finished - save inspection"));
    waitUntil([] { return norv::test::showing<pole::HomeScreen>(); });
    EXPECT_EQ(query(fmt::format("SELECT weather, status FROM inspections WHERE id={};", id)),
              "Rain 6mph-SSW 51F|Completed\n");
}

TEST_F(WeatherTest, TheTabletAdvisoryShowsOnceWhereTheCrewIsNotEditing) {
    norv::test::applyChanged(app, [&](pole::DeviceSettings& s) { s.mode = "Tablet"; });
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
    ASSERT_TRUE(waitUntil([] { return norv::test::editingRecord(); }));
    activateWindow();
    refreshByReturning();
    EXPECT_EQ(openDialog(), nullptr) << "not while a record is being edited";
    ASSERT_TRUE(tap("Cancel Edit"));
    ASSERT_NE(norv::test::waitForDialog(), nullptr);
    ASSERT_TRUE(answer("Discard"));
    ASSERT_TRUE(waitUntil([] { return !norv::test::editingRecord(); }));
    ASSERT_EQ(norv::test::selectedRecord(), record.id) << "the record stays selected";
    {
        const norv::test::ExportingToAccess exporting(fakes);
        activateWindow();
        refreshByReturning();
        EXPECT_EQ(openDialog(), nullptr) << "not while busy";
    }
    // The export's message had the window's attention; the crew comes back
    // to the window, whose next refresh (on activation, at the latest the
    // 10 s one) shows the advisory.
    ASSERT_TRUE(norv::test::dialogsClosed());
    norv::test::mainWindow()->activateWindow();
    pole::ui::ContentDialog* advisory = norv::test::waitForDialog(15000);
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
    norv::test::dialogsClosed();

    refreshByReturning();
    EXPECT_EQ(openDialog(), nullptr) << "the same disagreement is shown once";
}

TEST_F(WeatherTest, ANewRecordOfTheSameJobGetsTheObservedWindAndTemperature) {
    norv::test::applyChanged(app, [&](pole::DeviceSettings& s) { s.mode = "Tablet"; });
    // Completed, so that the page's new row makes a record rather than
    // opening a draft.
    const pole::Inspection record = draftAtHere("Sunny", true);
    openTablet();
    ASSERT_TRUE(tap(recordCell("select \u25CF", record)));
    settle();

    // The page's new row begins a record after the one selected.
    ASSERT_TRUE(tap("new + record 0"));
    ASSERT_TRUE(waitUntil([] { return norv::test::sqlite(pole::dataDirectory() / "inspections.sqlite3",
                                                         "SELECT count(*) FROM inspections;") == "2\n"; }));
    EXPECT_EQ(query("SELECT weather FROM inspections WHERE id=(SELECT max(id) FROM inspections);"),
              "Sunny 6mph-SSW 51F\n")
        << "the crew's condition with the observed wind and temperature";
}

}  // namespace
