#include "EntryFixture.h"

namespace {

using norv::test::openDialog;

using norv::test::EntryTest;
using norv::test::waitForDialog;

class SaveInspectionTest : public EntryTest {
protected:
    SaveInspectionTest() { app.context().setCurrent(saved("M-1", false)); }

    void blockUpdates() {
        query("CREATE TRIGGER no_update BEFORE UPDATE ON inspections BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    }
};

TEST_F(SaveInspectionTest, EveryColumnOfTheRecordIsStored) {
    pole::Inspection& record = app.context().current();
    record.header = {"Cedar Co-op", "Pat Lee", "Clear 5mph 50F", "Map 12", "Elm St & 3rd", "JOB-9",
                     14,            35,        7,                "S",      "E",            "NW"};
    record.pole_number = "P-100";
    record.notes = "Woodpecker holes, \"quoted\" and 'single'";
    record.fields = {{"vintage", "1975"},  {"species", "SP"},     {"preservative", "CCA"}, {"class", "4"},
                     {"height", "40"},     {"original", "41"},    {"effective", "38"},     {"decay_this", "1.5"},
                     {"decay_last", "2"},  {"disposition", "REJECT"}, {"header_section", "07"}};
    ASSERT_TRUE(app.context().actions().saveCurrentInspection());
    EXPECT_EQ(stored("customer, inspector, weather, map_number, location, job_number, township, township_direction, "
                     "range_number, range_direction, section, side"),
              "Cedar Co-op|Pat Lee|Clear 5mph 50F|Map 12|Elm St & 3rd|JOB-9|14|S|35|E|7|NW\n");
    EXPECT_EQ(stored("pole_number, notes"), "P-100|Woodpecker holes, \"quoted\" and 'single'\n");
    EXPECT_EQ(stored("vintage, species, preservative, class, height, original, effective, decay_this, decay_last, "
                     "disposition, header_section, status"),
              "1975|SP|CCA|4|40|41|38|1.5|2|REJECT|07|Draft\n");
    EXPECT_EQ(status(), "Saved locally. Expected effective circumference: 37.50 inches.");
}

TEST_F(SaveInspectionTest, StatusLineSaysWhatWasSaved) {
    struct Case {
        std::map<std::string, std::string> fields;
        const char* text;
    };
    const Case cases[] = {
        {{{"original", "40"}, {"decay_last", "2.5"}}, "Saved locally. Expected effective circumference: 37.50 inches."},
        {{{"original", "40"}}, "Saved locally. Expected effective circumference: 40 inches."},
        {{{"original", "3"}, {"decay_this", "5.5"}}, "Saved locally. Expected effective circumference: -2.50 inches."},
        {{{"original", ""}}, "Saved locally."},
        {{{"original", "40"},
          {"effective", "33"},
          {"effective_basis", "disposition-assigned"},
          {"calculator_signature", "40|33|"}},
         "Saved locally. Effective circumference basis: disposition-assigned"},
    };
    for (const Case& c : cases) {
        app.context().current().fields = c.fields;
        EXPECT_TRUE(app.context().actions().saveCurrentInspection());
        EXPECT_EQ(status(), c.text);
    }
}

TEST_F(SaveInspectionTest, AFailureIsReportedAndTheRecordKept) {
    blockUpdates();
    app.context().current().pole_number = "P-2";
    const pole::Inspection before = app.context().current();
    app.context().navigator().showHeader();
    EXPECT_FALSE(app.context().actions().saveCurrentInspection());
    EXPECT_EQ(status(), "Save failed: disk is full");
    EXPECT_EQ(app.context().current(), before);
    EXPECT_EQ(waitForDialog(300), nullptr) << "away from home only the status line says it";

    showHome();
    EXPECT_FALSE(app.context().actions().saveCurrentInspection());
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Save failed");
    EXPECT_EQ(qobject_cast<QLabel*>(dialog->content())->text(), "disk is full");
}

}  // namespace
