/*
 * Drives the HEADER page with clicks, keys and pastes, then checks both what the page shows and
 * what reached the inspections table. HeaderScreenTest prepares a record through its own database
 * handle, makes it current through HOME, and reads the columns back with plain SQL, so a value
 * that only looks right on the page still fails. The id in `record` ties these steps together: it
 * has to be set before a test reads stored columns or the held record. OwnHeaderTest runs record
 * entry on fakes instead, for a time zone that cannot come from a settings file.
 */
#include "App/ui/HeaderScreen.h"
#include "EntryFixture.h"
#include "OwnRecordEntry.h"
#include "RecordSteps.h"

#include "App/ui/HomeScreen.h"

#include <QApplication>
#include <QClipboard>

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using norv::test::applyChanged;
using norv::test::openDialog;
using norv::test::showing;

using norv::test::EntryTest;

class HeaderScreenTest : public EntryTest {
protected:
    // Opens the header from the home screen like a person.
    void openFromHome() {
        showHome();
        QAbstractButton* header = named("Header information");
        ASSERT_NE(header, nullptr);
        QTest::mouseClick(header, Qt::LeftButton);
        settle();
        // A failed ASSERT here ends only this helper; the test that called it runs on, so later
        // failures may just follow from this one.
        ASSERT_TRUE(showing<pole::HeaderScreen>());
    }
    // Makes the saved record `id` current as a person does, with EDIT on
    // its card on HOME; the test then opens its header.
    void openRecord(std::int64_t id) {
        // Set before any click, so that stored() and held() look at this record even when a later
        // step fails.
        record = id;
        showHome(id);
        QTest::mouseClick(named("Edit record"), Qt::LeftButton);
        settle();
        ASSERT_TRUE(poleShown());
    }
    // Saves `change` to the record in the records, as an earlier session left it.
    void changeRecord(pole::Inspection& kept, const std::function<void(pole::Inspection&)>& change) {
        // Works on the caller's own object, so after the save the test's copy and the row agree
        // and the copy can be changed and saved again.
        change(kept);
        records->saveInspection(kept);
    }
    bool continueShown() const { return shown(named("Continue to Pole Info")); }
    // The number is parsed up to the line end that the query output carries. With no rows max(id)
    // prints an empty line and std::stoll throws, so a record has to exist first.
    std::int64_t newestId() const { return std::stoll(query("SELECT max(id) FROM inspections;")); }
    // The current record as the application holds it: saved by HEADER's
    // CONTINUE, then read back.
    pole::Inspection held() {
        // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in
        // a function that returns one.
        EXPECT_TRUE(norv::test::continueFromHeader());
        return records->loadInspection(record);
    }
    // Columns of the test's record as the real sqlite3 prints them.
    std::string stored(const std::string& columns) const {
        // A row comes back as its columns joined by '|' and a line end. One empty column therefore
        // reads "\n", while an id without a row reads as nothing at all. NULL and empty text print
        // alike.
        return query(fmt::format("SELECT {} FROM inspections WHERE id={};", columns, record));
    }

    std::unique_ptr<pole::Database> records = norv::test::openRecords();
    // The record the test works on.
    std::int64_t record = 0;
};

TEST_F(HeaderScreenTest, HeaderFromHomeCreatesTheRecordWithTheSettingsCustomer) {
    // Started on an empty data folder: no record is current.
    pole::Inspection older = saved("M-1", true);
    // A customer other than the settings' one, so that the check below can tell which of the two
    // sources was used.
    changeRecord(older, [](pole::Inspection& r) { r.header.customer = "Birch Rural Electric"; });

    openFromHome();
    EXPECT_EQ(norv::test::mainWindow()->windowTitle(), "DWKS NORV - HEADER");
    record = newestId();
    ASSERT_NE(record, older.id);
    // The older record was completed, yet the new one is a Draft: the status is not copied along
    // with the header.
    EXPECT_EQ(stored("customer, job_number, inspector, status"), "Alder Power|A-1|Pat Lee|Draft\n")
        << "the header is copied from the newest record, the customer is the settings' one";
    EXPECT_EQ(query("SELECT count(*) FROM inspections;"), "2\n");
    EXPECT_EQ(list("Customer")->currentText(), "Alder Power");
}

TEST_F(HeaderScreenTest, ABlankInspectorIsFilledFromTheSettingsAndSaved) {
    pole::Inspection draft = saved("M-1", false);
    // A single space, not an empty text: an inspector of blanks alone has to count as missing.
    changeRecord(draft, [](pole::Inspection& r) { r.header.inspector = " "; });
    openRecord(draft.id);
    // The name differs from the "Pat Lee" the application started with, and it changes after the
    // record became current, so it can only come from the settings in force when HEADER opens.
    applyChanged(app, [](pole::DeviceSettings& s) { s.inspector = "Robin Hale"; });
    openHeader();
    // Read before held(), which presses CONTINUE and saves by itself. This order shows that
    // opening the page alone already wrote the name.
    EXPECT_EQ(stored("inspector"), "Robin Hale\n");
    EXPECT_EQ(held().header.inspector, "Robin Hale");
}

TEST_F(HeaderScreenTest, ContinueAppearsOnlyOnceTheHeaderIsFilledIn) {
    openFromHome();
    record = newestId();
    // A new database has no record to copy: job number and weather are empty.
    EXPECT_FALSE(continueShown());
    EXPECT_TRUE(shown(named("Back to Home")));

    type("Job Number", "JOB-7");
    EXPECT_FALSE(continueShown()) << "weather still missing";
    choose("Weather", "Clear");
    EXPECT_TRUE(continueShown());
    EXPECT_EQ(stored("job_number, weather, customer"), "JOB-7|Clear|Alder Power\n") << "saved after every edit";
    EXPECT_TRUE(status().startsWith("Saved locally.")) << status().toStdString();

    type("Job Number", "");
    EXPECT_FALSE(continueShown()) << "an emptied job number is kept but cannot go on";
    EXPECT_EQ(stored("job_number"), "\n");
    type("Job Number", "JOB-7");
    EXPECT_TRUE(continueShown());

    QTest::mouseClick(named("Continue to Pole Info"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(poleShown());
}

TEST_F(HeaderScreenTest, ContinueNeverShowsWithoutAnInspectorOrASupportedZone) {
    openRecord(saved("M-1", false).id);
    // No settings file names a zone the program does not support (neither
    // saved nor read): one in force is tried on record entry alone below.
    applyChanged(app, [&](pole::DeviceSettings& s) { s.inspector = ""; });
    openHeader();
    settle();
    EXPECT_FALSE(continueShown());
    // An edit elsewhere on the page makes it save and judge the header again; the button must not
    // come back through that path.
    type("Map number", "M-2");
    EXPECT_FALSE(continueShown());
}

// HEADER of record entry alone, with settings in force that no settings
// file can hold.
class OwnHeaderTest : public norv::test::ScreenTest {
protected:
    norv::test::AppFakes fakes;
    // Declared after `fakes` because it is built from them: members are made in this order and
    // destroyed in reverse.
    norv::test::OwnRecordEntry room{fakes};
};

TEST_F(OwnHeaderTest, ContinueNeverShowsWithoutASupportedZone) {
    pole::Inspection draft = room.context().openDatabase().get()->createInspection();
    draft.header.job_number = "A-1";
    draft.header.inspector = "Pat Lee";
    draft.header.weather = "Sunny";
    draft.header.location = "Elm St";
    room.context().openDatabase().get()->saveInspection(draft);
    room.useRecord(draft.id);
    // Both turns use the same record. The first shows that its header is complete, so the hidden
    // button in the second can only be due to the zone.
    for (const auto& [zone, continues] : {std::pair{"Eastern Standard Time", true}, std::pair{"UTC", false}}) {
        pole::DeviceSettings settings = room.context().inForce().settings();
        settings.inspector = "Pat Lee";
        settings.timeZone = zone;
        // The zone has to be in force before showHeader(), as the first check looks at the page
        // before any edit.
        room.context().inForce().use(settings);
        room.entry().showHeader();
        norv::test::settle();
        ASSERT_TRUE(showing<pole::HeaderScreen>()) << zone;
        EXPECT_EQ(norv::test::shownButton(QStringLiteral("Continue to Pole Info")) != nullptr, continues) << zone;
        QLineEdit* map = nullptr;
        // Searched anew in each turn, so that no pointer to a box of the previous turn's page is
        // used.
        for (QLineEdit* box : norv::test::contentPanel()->findChildren<QLineEdit*>())
            if (box->accessibleName() == "Map number") map = box;
        ASSERT_NE(map, nullptr) << zone;
        map->setFocus();
        map->selectAll();
        // With everything selected one Backspace empties the box, so typing "M-2" is a real edit
        // even if the box already holds it from the first turn.
        QTest::keyClick(map, Qt::Key_Backspace);
        QTest::keyClicks(map, QStringLiteral("M-2"));
        // The same answer is expected after an edit as on opening.
        EXPECT_EQ(norv::test::shownButton(QStringLiteral("Continue to Pole Info")) != nullptr, continues) << zone;
    }
}

TEST_F(HeaderScreenTest, JobNumberRefusesWhatItCannotHoldTypedOrPasted) {
    openRecord(saved("M-1", false).id);
    openHeader();
    QLineEdit* job = box("Job Number");
    ASSERT_NE(job, nullptr);
    // Typing is filtered key by key: the space, slash and underscore are dropped and the rest
    // stays, which gives "AB1-2".
    type("Job Number", QStringLiteral("AB 1/_-2"));
    // Sent as a raw key event carrying its text, since QTest's plain typing is meant for ASCII
    // characters.
    QTest::sendKeyEvent(QTest::Click, job, Qt::Key_unknown, QStringLiteral("\u00E9"), Qt::NoModifier);
    EXPECT_EQ(job->text(), "AB1-2");
    type("Job Number", QString(20, 'x'));
    EXPECT_EQ(job->text(), QString(16, 'x')) << "a 17th character is refused";

    // A paste is refused as a whole, not filtered like typing: "P Q" does not become "PQ". The
    // samples hold a space, full-width letters, a line break, a control character, and SQL text
    // that is also longer than 16.
    for (const QString& pasted : {QStringLiteral("P Q"), QStringLiteral("ＡＢ"), QStringLiteral("a\nb"), QStringLiteral("a\x01b"),
                                  QStringLiteral("1'; DROP TABLE inspections;--")}) {
        // The box is full with 16 characters. Without the selection every paste would be refused
        // for its length alone, and the characters would not be tested.
        job->selectAll();
        QApplication::clipboard()->setText(pasted);
        job->paste();
        EXPECT_EQ(job->text(), QString(16, 'x')) << pasted.toStdString();
    }
    // An allowed paste replaces the selection and is saved, which shows that the refusals above
    // were not just a clipboard that does nothing.
    job->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("PASTED-42"));
    job->paste();
    EXPECT_EQ(job->text(), "PASTED-42");
    EXPECT_EQ(stored("job_number"), "PASTED-42\n");
}

TEST_F(HeaderScreenTest, TownshipRangeAndSectionKeepWhatWasTypedAndDriveSide) {
    openRecord(saved("M-1", false).id);
    openHeader();
    QComboBox* side = list("Side");
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(items("Side"), (QStringList{"", "S", "N", "W", "E", "NW", "NE", "SW", "SE"}));
    EXPECT_FALSE(side->isEnabled());

    // The small letter is deliberate: the text is kept as typed while the direction is stored as a
    // capital.
    type("Township (e.g. 14N)", "14n");
    type("Range (e.g. 35E)", "35E");
    // Two of the three parts are not enough; Side opens only when township, range and section can
    // all be read.
    EXPECT_FALSE(side->isEnabled());
    type("Section", "07");
    EXPECT_TRUE(side->isEnabled());
    choose("Side", "NW");
    // Each part is stored twice, as parsed values and as typed: "14n" gives 14, N and 14n, and
    // "07" gives 7 and 07.
    EXPECT_EQ(stored("township, township_direction, header_township, range_number, range_direction, section, "
                     "header_section, side"),
              "14|N|14n|35|E|7|07|NW\n");
    EXPECT_TRUE(shown(named("Continue to Pole Info")));

    // Direction before number cannot be parsed. The typed text is still saved, but the parsed
    // township is emptied and the side chosen earlier is cleared, in the list and in the record.
    type("Township (e.g. 14N)", "N14");
    EXPECT_EQ(status(), "Use a number followed by a direction, such as 14N or 35E.");
    EXPECT_FALSE(side->isEnabled());
    EXPECT_EQ(side->currentIndex(), 0);
    EXPECT_EQ(stored("township, header_township, side"), "|N14|\n");
    EXPECT_FALSE(shown(named("Continue to Pole Info"))) << "a half group keeps CONTINUE hidden";

    type("Township (e.g. 14N)", "14N");
    // One past the highest section: the parsed number is emptied and the typed 37 kept, so the
    // person can see and correct it.
    type("Section", "37");
    EXPECT_EQ(status(), "Section must be a whole number from 1 to 36.");
    EXPECT_EQ(stored("section, header_section"), "|37\n");
    type("Section", "");
    EXPECT_EQ(stored("section, header_section"), "|\n") << "an emptied section says nothing";
    EXPECT_FALSE(side->isEnabled());

    // Coming back shows what was typed, and the numbers where nothing was.
    openHeader();
    EXPECT_EQ(box("Township (e.g. 14N)")->text(), "14N");
    EXPECT_EQ(box("Range (e.g. 35E)")->text(), "35E");
    EXPECT_EQ(box("Section")->text(), "");
    EXPECT_EQ(box("Township (e.g. 14N)")->maxLength(), 4);
    EXPECT_EQ(box("Section")->maxLength(), 2);
    EXPECT_EQ(box("Map number")->maxLength(), 55);
}

TEST_F(HeaderScreenTest, StoredNumbersWithoutTypedTextShowInTheirOwnFormat) {
    pole::Inspection numbered = saved("M-1", false);
    numbered.header.township = 5;
    numbered.header.township_direction = "S";
    numbered.header.range_number = 3;
    numbered.header.range_direction = "W";
    numbered.header.section = 7;
    numbered.header.side = "NE";
    records->completeInspection(numbered);
    openRecord(numbered.id);
    openHeader();
    // No typed text was stored, so the boxes are built from the numbers. Township and range are
    // padded to two digits, 5 and S giving "05S", while section 7 stays "7".
    EXPECT_EQ(box("Township (e.g. 14N)")->text(), "05S");
    EXPECT_EQ(box("Range (e.g. 35E)")->text(), "03W");
    EXPECT_EQ(box("Section")->text(), "7");
    // All three parts are there on opening, so Side is enabled at once and keeps its stored choice
    // without any edit.
    EXPECT_TRUE(list("Side")->isEnabled());
    EXPECT_EQ(list("Side")->currentText(), "NE");
}

TEST_F(HeaderScreenTest, CustomersComeFromTheFileInForceWithTheRecordsOwnLast) {
    activateConfiguration({{"Customers.xml",
                            "<Customers version=\"1\"><Customer name=\"Birch Rural Electric\"/>"
                            "<Customer name=\"Cedar Co-op\"/></Customers>"}});
    pole::Inspection retired = saved("M-1", false);
    changeRecord(retired, [](pole::Inspection& r) { r.header.customer = "Retired Utility"; });
    openRecord(retired.id);
    openHeader();
    // The file's customers come first in file order, then the settings' customer, then the one
    // only this record has. A customer dropped from the file therefore stays selected and is not
    // replaced unnoticed.
    EXPECT_EQ(items("Customer"),
              (QStringList{"Birch Rural Electric", "Cedar Co-op", "Alder Power", "Retired Utility"}));
    EXPECT_EQ(list("Customer")->currentText(), "Retired Utility");
    choose("Customer", "Cedar Co-op");
    EXPECT_EQ(stored("customer"), "Cedar Co-op\n");
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(HeaderScreenTest, AnUnreadableCustomerFileIsReportedAndTheSettingsCustomerOffered) {
    // One customer with an empty name is enough to make the whole list count as unreadable.
    activateConfiguration({{"Customers.xml", "<Customers version=\"1\"><Customer name=\"\"/></Customers>"}});
    pole::Inspection draft = saved("M-1", false);
    // The same customer as in the settings, so the list below has one entry; any other name would
    // be expected as a second one.
    changeRecord(draft, [](pole::Inspection& r) { r.header.customer = "Alder Power"; });
    openRecord(draft.id);
    openHeader();
    auto* dialog = norv::test::waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Customer list unavailable");
    EXPECT_EQ(items("Customer"), QStringList{"Alder Power"});
}

TEST_F(HeaderScreenTest, WeatherChoiceReplacesOnlyTheCondition) {
    pole::Inspection cloudy = saved("M-1", false);
    // The condition comes first, followed by wind and temperature. The list shows the condition
    // alone, and a new choice swaps just that part of the text.
    changeRecord(cloudy, [](pole::Inspection& r) { r.header.weather = "Cloudy 12mph-NW 45F"; });
    openRecord(cloudy.id);
    openHeader();
    EXPECT_EQ(list("Weather")->currentText(), "Cloudy");
    choose("Weather", "Clear");
    EXPECT_EQ(stored("weather"), "Clear 12mph-NW 45F\n");
}

TEST_F(HeaderScreenTest, AdvancedWeatherShowsTheWeatherLineInPlaceOfTheChoice) {
    applyChanged(app, [](pole::DeviceSettings& s) {
        s.gpsEnabled = true;
        s.advancedWeatherData = true;
    });
    pole::Inspection draft = saved("M-1", false);
    // Starts without weather, so the "Unavailable" found below was written by opening the page. It
    // counts as filled in, since CONTINUE shows.
    changeRecord(draft, [](pole::Inspection& r) { r.header.weather.clear(); });
    openRecord(draft.id);
    openHeader();
    EXPECT_EQ(list("Weather"), nullptr);
    auto* line = norv::test::contentPanel()->findChild<QLabel*>("weatherLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Weather: Unavailable");
    EXPECT_TRUE(line->accessibleName().isEmpty()) << "a screen reader reads the line's own text";
    EXPECT_EQ(stored("weather"), "Unavailable\n");
    EXPECT_TRUE(shown(named("Continue to Pole Info")));

    // The page has written to the row since `draft` was saved. Loading it again keeps the next
    // save from putting old values back.
    draft = records->loadInspection(draft.id);
    changeRecord(draft, [](pole::Inspection& r) { r.header.weather = "Rain 5mph 50F"; });
    openRecord(draft.id);
    openHeader();
    // Looked up again because HEADER was opened anew and the earlier pointer may belong to a page
    // that is gone.
    line = norv::test::contentPanel()->findChild<QLabel*>("weatherLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Weather: Rain");
}

TEST_F(HeaderScreenTest, BackReturnsHomeAndLosesNothing) {
    openRecord(saved("M-1", false).id);
    openHeader();
    // No save is pressed before leaving. Unlike the job number, the map number takes spaces and a
    // slash.
    type("Map number", "Map 9 / east");
    QTest::mouseClick(named("Back to Home"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(showing<pole::HomeScreen>());
    EXPECT_EQ(stored("map_number"), "Map 9 / east\n");
}

TEST_F(HeaderScreenTest, AFailedCreateStaysOnTheScreenWithTheReason) {
    // Started on an empty data folder: no record is current.
    query("CREATE TRIGGER no_insert BEFORE INSERT ON inspections BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    openHeader();
    EXPECT_TRUE(showing<pole::HomeScreen>());
    // The text given to RAISE reaches the status line unchanged, and ABORT undoes the insert, so
    // the count stays at 0.
    EXPECT_EQ(status(), "disk is full");
    EXPECT_EQ(query("SELECT count(*) FROM inspections;"), "0\n");

    // Still no record is current: once a record can be made, HEADER makes one.
    query("DROP TRIGGER no_insert;");
    openHeader();
    EXPECT_TRUE(showing<pole::HeaderScreen>());
    EXPECT_EQ(query("SELECT count(*) FROM inspections;"), "1\n");
}

TEST_F(HeaderScreenTest, EveryControlIsNamedAndTallEnoughToTouch) {
    pole::Inspection filled = saved("M-1", false);
    filled.header.job_number = "WR-2026-0417";
    filled.header.map_number = "Feeder 12 / Sheet 4B";
    filled.header.weather = "Light Rain 8mph-NW 52F";
    // Replaces the whole field map, including the pole fields that saved() put there, with the
    // typed texts for the three boxes.
    filled.fields = {{"header_township", "14N"}, {"header_range", "35E"}, {"header_section", "12"}};
    filled.header.township = 14;
    filled.header.range_number = 35;
    filled.header.range_direction = "E";
    filled.header.section = 12;
    filled.header.side = "NW";
    records->saveInspection(filled);
    openRecord(filled.id);
    openHeader();
    // NORV_SCREENSHOT_DIR keeps a picture of the screen for a person to look at.
    norv::test::screenshot(QStringLiteral("header-screen"));
    for (const char* name : {"Job Number", "Customer", "Weather", "Map number", "Township (e.g. 14N)",
                             "Range (e.g. 35E)", "Section", "Side", "Back to Home", "Continue to Pole Info"}) {
        // Asked for as QWidget because the names cover text boxes, lists and buttons; the default
        // type would find buttons only.
        QWidget* control = named<QWidget>(QString::fromUtf8(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_GE(control->height(), 48) << name;
        // The control's right edge in window coordinates: one that starts at x = 20 may be at most
        // 370 wide.
        EXPECT_LE(control->mapTo(norv::test::mainWindow(), QPoint(control->width(), 0)).x(), 390)
            << name << " is clipped";
    }
}

}  // namespace
