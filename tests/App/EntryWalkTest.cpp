#include "EntryFixture.h"

namespace {

using norv::test::EntryTest;
using norv::test::waitUntil;

// A crew's walk through a new inspection on a fresh data folder: home,
// HEADER, the header filled in, CONTINUE, the pole data, NEXT (the check
// and the save), then back home where the draft can be continued.
TEST_F(EntryTest, ANewInspectionFromHomeToTheCheckedAndSavedRecord) {
    app.context().setCurrent(pole::Inspection{});
    showHome();
    EXPECT_FALSE(shown(named("New inspection"))) << "nothing saved yet: the way in is HEADER";
    QTest::mouseClick(named("Header information"), Qt::LeftButton);
    settle();
    ASSERT_EQ(app.context().screens().current(), pole::ScreenId::Header);
    const std::int64_t id = app.context().current().id;
    ASSERT_NE(id, 0);

    type("Job Number", "WR-0417");
    choose("Weather", "Overcast");
    type("Map number", "Feeder 12");
    type("Township (e.g. 14N)", "14n");
    type("Range (e.g. 35E)", "35e");
    type("Section", "12");
    choose("Side", "NW");
    ASSERT_TRUE(shown(named("Continue to Pole Info")));
    QTest::mouseClick(named("Continue to Pole Info"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(poleShown());

    // The pole number typed into the form; the rest of the pole data as the
    // form's keypads and lists leave it in the record.
    type("Pole #", "P-100");
    EXPECT_EQ(app.context().current().pole_number, "P-100");
    app.context().current().fields.insert({{"vintage", "1975"},
                                           {"species", "SP"},
                                           {"preservative", "CCA"},
                                           {"class", "4"},
                                           {"height", "40"},
                                           {"original", "41"}});
    app.context().current().inspection_methods = {"Sound & Bore"};
    installCircumferenceReference();
    QTest::mouseClick(named("Continue to Notes"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return notesShown(); }));
    EXPECT_EQ(norv::test::openDialog(), nullptr) << "a sound record passes without a dialog";

    EXPECT_EQ(stored("id, status, customer, inspector, job_number, weather, map_number, township, township_direction, "
                     "range_number, range_direction, section, side, header_township, header_range, header_section"),
              fmt::format("{}|Draft|Alder Power|Pat Lee|WR-0417|Overcast|Feeder 12|14|N|35|E|12|NW|14n|35e|12\n", id));
    EXPECT_EQ(stored("pole_number, vintage, species, preservative, class, height, original"),
              "P-100|1975|SP|CCA|4|40|41\n");

    showHome();
    QAbstractButton* resume = named("Continue inspection");
    ASSERT_TRUE(shown(resume));
    QTest::mouseClick(resume, Qt::LeftButton);
    settle();
    EXPECT_TRUE(poleShown());
    EXPECT_EQ(app.context().current().id, id) << "continuing keeps the draft";
    EXPECT_EQ(query("SELECT count(*) FROM inspections;"), "1\n");
}

TEST_F(EntryTest, EditOpensTheShownRecordAndAnIncompleteHeaderStartsFromTheHeader) {
    const pole::Inspection done = saved("M-1", true);
    app.context().setCurrent(pole::Inspection{});
    showHome(done.id);
    QTest::mouseClick(named("Edit record"), Qt::LeftButton);
    settle();
    EXPECT_EQ(app.context().current().id, done.id);
    EXPECT_TRUE(poleShown());

    // From a completed record, start makes a new draft with its header.
    norv::test::statusLine(app.context())->clear();
    showHome();
    QTest::mouseClick(named("New inspection"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(poleShown());
    EXPECT_NE(app.context().current().id, done.id);
    EXPECT_EQ(app.context().current().header.job_number, "A-1");

    // A draft whose header lost its job number goes back to the header.
    app.context().current().header.job_number.clear();
    app.context().database()->saveInspection(app.context().current());
    showHome();
    QAbstractButton* start = named("Continue inspection");
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(shown(start));
    start->click();  // its action, should a click reach it
    settle();
    EXPECT_EQ(app.context().screens().current(), pole::ScreenId::Header);
    EXPECT_EQ(query("SELECT count(*) FROM inspections;"), "2\n") << "no record is created for it";
}

}  // namespace
