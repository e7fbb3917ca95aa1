#include "App/ui/HeaderScreen.h"
#include "EntryFixture.h"

#include <QApplication>
#include <QClipboard>

namespace {

using norv::test::openDialog;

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
        ASSERT_EQ(app.context().screens().current(), pole::ScreenId::Header);
    }
    bool continueShown() const { return shown(named("Continue to Pole Info")); }
};

TEST_F(HeaderScreenTest, HeaderFromHomeCreatesTheRecordWithTheSettingsCustomer) {
    pole::Inspection older = saved("M-1", true);
    older.header.customer = "Birch Rural Electric";
    app.context().database()->saveInspection(older);
    app.context().setCurrent(pole::Inspection{});

    openFromHome();
    EXPECT_EQ(app.context().window()->windowTitle(), "DWKS NORV - HEADER");
    ASSERT_NE(app.context().current().id, 0);
    EXPECT_EQ(stored("customer, job_number, inspector, status"), "Alder Power|A-1|Pat Lee|Draft\n")
        << "the header is copied from the newest record, the customer is the settings' one";
    EXPECT_EQ(query("SELECT count(*) FROM inspections;"), "2\n");
    EXPECT_EQ(list("Customer")->currentText(), "Alder Power");
}

TEST_F(HeaderScreenTest, ABlankInspectorIsFilledFromTheSettingsAndSaved) {
    pole::Inspection draft = saved("M-1", false);
    draft.header.inspector = " ";
    app.context().database()->saveInspection(draft);
    app.context().setCurrent(draft);
    norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) { s.inspector = "Robin Hale"; });
    openHeader();
    EXPECT_EQ(app.context().current().header.inspector, "Robin Hale");
    EXPECT_EQ(stored("inspector"), "Robin Hale\n");
}

TEST_F(HeaderScreenTest, ContinueAppearsOnlyOnceTheHeaderIsFilledIn) {
    app.context().setCurrent(pole::Inspection{});
    openFromHome();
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
    app.context().setCurrent(saved("M-1", false));
    for (const auto& [inspector, zone] : {std::pair{"", "Eastern Standard Time"}, std::pair{"Pat Lee", "UTC"}}) {
        norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) {
            s.inspector = inspector;
            s.timeZone = zone;
        });
        openHeader();
        settle();
        EXPECT_FALSE(continueShown()) << inspector << "/" << zone;
        type("Map number", "M-2");
        EXPECT_FALSE(continueShown()) << inspector << "/" << zone;
    }
}

TEST_F(HeaderScreenTest, JobNumberRefusesWhatItCannotHoldTypedOrPasted) {
    app.context().setCurrent(saved("M-1", false));
    openHeader();
    QLineEdit* job = box("Job Number");
    ASSERT_NE(job, nullptr);
    type("Job Number", QStringLiteral("AB 1/_-2"));
    QTest::sendKeyEvent(QTest::Click, job, Qt::Key_unknown, QStringLiteral("\u00E9"), Qt::NoModifier);
    EXPECT_EQ(job->text(), "AB1-2");
    type("Job Number", QString(20, 'x'));
    EXPECT_EQ(job->text(), QString(16, 'x')) << "a 17th character is refused";

    for (const QString& pasted : {QStringLiteral("P Q"), QStringLiteral("ＡＢ"), QStringLiteral("a\nb"), QStringLiteral("a\x01b"),
                                  QStringLiteral("1'; DROP TABLE inspections;--")}) {
        job->selectAll();
        QApplication::clipboard()->setText(pasted);
        job->paste();
        EXPECT_EQ(job->text(), QString(16, 'x')) << pasted.toStdString();
    }
    job->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("PASTED-42"));
    job->paste();
    EXPECT_EQ(job->text(), "PASTED-42");
    EXPECT_EQ(stored("job_number"), "PASTED-42\n");
}

TEST_F(HeaderScreenTest, TownshipRangeAndSectionKeepWhatWasTypedAndDriveSide) {
    app.context().setCurrent(saved("M-1", false));
    openHeader();
    QComboBox* side = list("Side");
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(items("Side"), (QStringList{"", "S", "N", "W", "E", "NW", "NE", "SW", "SE"}));
    EXPECT_FALSE(side->isEnabled());

    type("Township (e.g. 14N)", "14n");
    type("Range (e.g. 35E)", "35E");
    EXPECT_FALSE(side->isEnabled());
    type("Section", "07");
    EXPECT_TRUE(side->isEnabled());
    choose("Side", "NW");
    EXPECT_EQ(stored("township, township_direction, header_township, range_number, range_direction, section, "
                     "header_section, side"),
              "14|N|14n|35|E|7|07|NW\n");
    EXPECT_TRUE(shown(named("Continue to Pole Info")));

    type("Township (e.g. 14N)", "N14");
    EXPECT_EQ(status(), "Use a number followed by a direction, such as 14N or 35E.");
    EXPECT_FALSE(side->isEnabled());
    EXPECT_EQ(side->currentIndex(), 0);
    EXPECT_EQ(stored("township, header_township, side"), "|N14|\n");
    EXPECT_FALSE(shown(named("Continue to Pole Info"))) << "a half group keeps CONTINUE hidden";

    type("Township (e.g. 14N)", "14N");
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
    pole::Inspection record = saved("M-1", false);
    record.header.township = 5;
    record.header.township_direction = "S";
    record.header.range_number = 3;
    record.header.range_direction = "W";
    record.header.section = 7;
    record.header.side = "NE";
    app.context().database()->completeInspection(record);
    app.context().setCurrent(app.context().database()->loadInspection(record.id));
    openHeader();
    EXPECT_EQ(box("Township (e.g. 14N)")->text(), "05S");
    EXPECT_EQ(box("Range (e.g. 35E)")->text(), "03W");
    EXPECT_EQ(box("Section")->text(), "7");
    EXPECT_TRUE(list("Side")->isEnabled());
    EXPECT_EQ(list("Side")->currentText(), "NE");
}

TEST_F(HeaderScreenTest, CustomersComeFromTheFileInForceWithTheRecordsOwnLast) {
    activateConfiguration({{"Customers.xml",
                            "<Customers version=\"1\"><Customer name=\"Birch Rural Electric\"/>"
                            "<Customer name=\"Cedar Co-op\"/></Customers>"}});
    pole::Inspection record = saved("M-1", false);
    record.header.customer = "Retired Utility";
    app.context().database()->saveInspection(record);
    app.context().setCurrent(record);
    openHeader();
    EXPECT_EQ(items("Customer"),
              (QStringList{"Birch Rural Electric", "Cedar Co-op", "Alder Power", "Retired Utility"}));
    EXPECT_EQ(list("Customer")->currentText(), "Retired Utility");
    choose("Customer", "Cedar Co-op");
    EXPECT_EQ(stored("customer"), "Cedar Co-op\n");
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(HeaderScreenTest, AnUnreadableCustomerFileIsReportedAndTheSettingsCustomerOffered) {
    activateConfiguration({{"Customers.xml", "<Customers version=\"1\"><Customer name=\"\"/></Customers>"}});
    app.context().setCurrent(saved("M-1", false));
    app.context().current().header.customer = "Alder Power";
    openHeader();
    auto* dialog = norv::test::waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Customer list unavailable");
    EXPECT_EQ(items("Customer"), QStringList{"Alder Power"});
}

TEST_F(HeaderScreenTest, WeatherChoiceReplacesOnlyTheCondition) {
    pole::Inspection record = saved("M-1", false);
    record.header.weather = "Cloudy 12mph-NW 45F";
    app.context().database()->saveInspection(record);
    app.context().setCurrent(record);
    openHeader();
    EXPECT_EQ(list("Weather")->currentText(), "Cloudy");
    choose("Weather", "Clear");
    EXPECT_EQ(stored("weather"), "Clear 12mph-NW 45F\n");
}

TEST_F(HeaderScreenTest, AdvancedWeatherShowsTheWeatherLineInPlaceOfTheChoice) {
    norv::test::changeSettings(app.context(), [&](pole::DeviceSettings& s) {
        s.gpsEnabled = true;
        s.advancedWeatherData = true;
    });
    pole::Inspection record = saved("M-1", false);
    record.header.weather.clear();
    app.context().database()->saveInspection(record);
    app.context().setCurrent(record);
    openHeader();
    EXPECT_EQ(list("Weather"), nullptr);
    auto* line = app.context().screens().content()->findChild<QLabel*>("weatherLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Weather: Unavailable");
    EXPECT_TRUE(line->accessibleName().isEmpty()) << "a screen reader reads the line's own text";
    EXPECT_EQ(stored("weather"), "Unavailable\n");
    EXPECT_TRUE(shown(named("Continue to Pole Info")));

    app.context().current().header.weather = "Rain 5mph 50F";
    openHeader();
    EXPECT_EQ(app.context().screens().content()->findChild<QLabel*>("weatherLine")->text(), "Weather: Rain");
}

TEST_F(HeaderScreenTest, BackReturnsHomeAndLosesNothing) {
    app.context().setCurrent(saved("M-1", false));
    openHeader();
    type("Map number", "Map 9 / east");
    QTest::mouseClick(named("Back to Home"), Qt::LeftButton);
    settle();
    EXPECT_EQ(app.context().screens().current(), pole::ScreenId::Home);
    EXPECT_EQ(stored("map_number"), "Map 9 / east\n");
}

TEST_F(HeaderScreenTest, AFailedCreateStaysOnTheScreenWithTheReason) {
    showHome();
    app.context().setCurrent(pole::Inspection{});
    query("CREATE TRIGGER no_insert BEFORE INSERT ON inspections BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    openHeader();
    EXPECT_EQ(app.context().screens().current(), pole::ScreenId::Home);
    EXPECT_EQ(status(), "disk is full");
    EXPECT_EQ(app.context().current().id, 0);
}

TEST_F(HeaderScreenTest, EveryControlIsNamedAndTallEnoughToTouch) {
    pole::Inspection record = saved("M-1", false);
    record.header.job_number = "WR-2026-0417";
    record.header.map_number = "Feeder 12 / Sheet 4B";
    record.header.weather = "Light Rain 8mph-NW 52F";
    record.fields = {{"header_township", "14N"}, {"header_range", "35E"}, {"header_section", "12"}};
    record.header.township = 14;
    record.header.range_number = 35;
    record.header.range_direction = "E";
    record.header.section = 12;
    record.header.side = "NW";
    app.context().database()->saveInspection(record);
    app.context().setCurrent(record);
    openHeader();
    // NORV_SCREENSHOT_DIR keeps a picture of the screen for a person to look at.
    norv::test::screenshot(QStringLiteral("header-screen"));
    for (const char* name : {"Job Number", "Customer", "Weather", "Map number", "Township (e.g. 14N)",
                             "Range (e.g. 35E)", "Section", "Side", "Back to Home", "Continue to Pole Info"}) {
        QWidget* control = named<QWidget>(QString::fromUtf8(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_GE(control->height(), 48) << name;
        EXPECT_LE(control->mapTo(app.context().window(), QPoint(control->width(), 0)).x(), 390)
            << name << " is clipped";
    }
}

}  // namespace
