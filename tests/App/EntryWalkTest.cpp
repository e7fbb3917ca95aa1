#include "App/ui/HeaderScreen.h"
#include "EntryFixture.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <fmt/format.h>

#include <string>

namespace {

using norv::test::EntryTest;
using norv::test::showing;
using norv::test::waitUntil;

class EntryWalkTest : public EntryTest {
protected:
    // Opens the keypad of the field button, presses the keys and waits
    // until the keypad is gone and its value taken.
    void keypad(const QString& button, std::initializer_list<const char*> keys) {
        ASSERT_NE(named(button), nullptr) << button.toStdString();
        QTest::mouseClick(named(button), Qt::LeftButton);
        const QPointer<pole::ui::ContentDialog> dialog = norv::test::waitForDialog();
        ASSERT_NE(dialog, nullptr) << button.toStdString();
        for (const char* key : keys) ASSERT_TRUE(norv::test::pressDialogButton(QString::fromUtf8(key))) << key;
        ASSERT_TRUE(waitUntil([&dialog] { return dialog.isNull(); }));
        settle();
    }
    std::string poleNumberShown() const {
        auto* number = named<QLineEdit>("Pole #");
        return number ? number->text().toStdString() : "(no pole number box)";
    }
    // The newest record's id.
    std::int64_t newestId() const { return std::stoll(query("SELECT max(id) FROM inspections;")); }
    std::string row(std::int64_t id, const std::string& columns) const {
        return query(fmt::format("SELECT {} FROM inspections WHERE id={};", columns, id));
    }
};

// A crew's walk through a new inspection on a fresh data folder: home,
// HEADER, the header filled in, CONTINUE, the pole data, NEXT (the check
// and the save), then back home where the draft can be continued.
TEST_F(EntryWalkTest, ANewInspectionFromHomeToTheCheckedAndSavedRecord) {
    settle();
    EXPECT_FALSE(shown(named("New inspection"))) << "nothing saved yet: the way in is HEADER";
    QTest::mouseClick(named("Header information"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(showing<pole::HeaderScreen>());
    ASSERT_EQ(query("SELECT count(*) FROM inspections;"), "1\n");
    const std::int64_t id = newestId();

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

    // The pole data through the form's box, keypads, lists and method menu.
    type("Pole #", "P-100");
    EXPECT_EQ(row(id, "pole_number"), "P-100\n");
    keypad("Date Set Date", {"7", "5", "Accept"});
    choose("Species", "SP");
    choose("Orig Treat", "CCA");
    choose("Class", "4");
    choose("Height", "40");
    keypad("Circumference ", {"4", "1", "Accept"});
    auto* methods = named<QPushButton>("Inspection method");
    ASSERT_TRUE(methods && methods->menu());
    for (QAction* method : methods->menu()->actions())
        if (method->text() == "Sound && Bore") method->trigger();
    settle();
    installCircumferenceReference();
    QTest::mouseClick(named("Continue to Notes"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return notesShown(); }));
    EXPECT_EQ(norv::test::openDialog(), nullptr) << "a sound record passes without a dialog";

    EXPECT_EQ(row(id, "id, status, customer, inspector, job_number, weather, map_number, township, township_direction, "
                      "range_number, range_direction, section, side, header_township, header_range, header_section"),
              fmt::format("{}|Draft|Alder Power|Pat Lee|WR-0417|Overcast|Feeder 12|14|N|35|E|12|NW|14n|35e|12\n", id));
    EXPECT_EQ(row(id, "pole_number, vintage, species, preservative, class, height, original, inspection_methods"),
              "P-100|1975|SP|CCA|4|40|41|Sound & Bore\n");

    showHome();
    QAbstractButton* resume = named("Continue inspection");
    ASSERT_TRUE(shown(resume));
    QTest::mouseClick(resume, Qt::LeftButton);
    settle();
    EXPECT_TRUE(poleShown());
    EXPECT_EQ(poleNumberShown(), "P-100") << "continuing keeps the draft";
    EXPECT_EQ(query("SELECT count(*) FROM inspections;"), "1\n");
}

TEST_F(EntryWalkTest, EditOpensTheShownRecordAndAnIncompleteHeaderStartsFromTheHeader) {
    const pole::Inspection done = saved("M-1", true);
    showHome(done.id);
    QTest::mouseClick(named("Edit record"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(poleShown());
    EXPECT_EQ(poleNumberShown(), "P-M-1") << "the shown record is the one opened";

    // From a completed record, start makes a new draft with its header.
    norv::test::statusLabel()->clear();
    showHome();
    QTest::mouseClick(named("New inspection"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(poleShown());
    const std::int64_t draft = newestId();
    EXPECT_NE(draft, done.id);
    EXPECT_EQ(poleNumberShown(), "") << "the new draft is the one shown";
    EXPECT_EQ(row(draft, "status, job_number"), "Draft|A-1\n");

    // A draft whose header lost its job number goes back to the header.
    openHeader();
    type("Job Number", "");
    EXPECT_EQ(row(draft, "job_number"), "\n");
    showHome();
    QAbstractButton* start = named("Continue inspection");
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(shown(start));
    start->click();  // its action, should a click reach it
    settle();
    EXPECT_TRUE(showing<pole::HeaderScreen>());
    EXPECT_EQ(query("SELECT count(*) FROM inspections;"), "2\n") << "no record is created for it";
}

}  // namespace
