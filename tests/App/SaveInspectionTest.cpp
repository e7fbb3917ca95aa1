#include "EntryFixture.h"
#include "RecordSteps.h"

#include <fmt/format.h>

#include <functional>
#include <memory>

namespace {

using norv::test::continueFromHeader;
using norv::test::continueFromHome;
using norv::test::headerFromHome;
using norv::test::openDialog;

using norv::test::EntryTest;
using norv::test::waitForDialog;

// A saved draft made current as a person makes it: its card on HOME, then EDIT.
class SaveInspectionTest : public EntryTest {
protected:
    SaveInspectionTest() : record(saved("M-1", false).id) {}

    // Saves `change` to the draft in the records, then opens it with EDIT:
    // the application holds the draft as changed.
    void open(const std::function<void(pole::Inspection&)>& change) {
        pole::Inspection changed = records->loadInspection(record);
        change(changed);
        records->saveInspection(changed);
        showHome(record);
        QTest::mouseClick(named("Edit record"), Qt::LeftButton);
        settle();
        ASSERT_TRUE(poleShown());
    }
    // Empties the draft's row behind the application, so that what a save
    // leaves there is only what the application holds.
    void emptyTheRow() {
        const pole::Inspection held = records->loadInspection(record);
        pole::Inspection empty;
        empty.id = held.id;
        empty.uuid = held.uuid;
        empty.created_local = held.created_local;
        empty.header.customer.clear();
        records->saveInspection(empty);
    }
    void blockUpdates() {
        query("CREATE TRIGGER no_update BEFORE UPDATE ON inspections BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    }
    // Retypes the pole number the pole screen shows, as a person correcting
    // it does: each change saves the whole record and says so in the status
    // line.
    void retypePoleNumber() {
        QLineEdit* number = box("Pole #");
        ASSERT_NE(number, nullptr);
        type("Pole #", number->text());
    }
    // Saves the current record as HOME's start button does: true when its
    // pole screen follows.
    bool saveFromHome() {
        showHome();
        return continueFromHome();
    }
    std::string stored(const std::string& columns) const {
        return query(fmt::format("SELECT {} FROM inspections WHERE id={};", columns, record));
    }

    std::unique_ptr<pole::Database> records = norv::test::openRecords();
    const std::int64_t record;
};

TEST_F(SaveInspectionTest, EveryColumnOfTheRecordIsStored) {
    open([](pole::Inspection& r) {
        r.header = {"Cedar Co-op", "Pat Lee", "Clear 5mph 50F", "Map 12", "Elm St & 3rd", "JOB-9",
                    14,            35,        7,                "S",      "E",            "NW"};
        r.pole_number = "P-100";
        r.notes = "Woodpecker holes, \"quoted\" and 'single'";
        r.fields = {{"vintage", "1975"},  {"species", "SP"},     {"preservative", "CCA"}, {"class", "4"},
                    {"height", "40"},     {"original", "41"},    {"effective", "38"},     {"decay_this", "1.5"},
                    {"decay_last", "2"},  {"disposition", "REJECT"}, {"header_section", "07"}};
    });
    emptyTheRow();
    ASSERT_EQ(stored("customer, pole_number, notes, vintage, header_section"), "||||\n");
    retypePoleNumber();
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
        pole::FieldMap fields;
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
        open([&c](pole::Inspection& r) { r.fields = c.fields; });
        retypePoleNumber();
        EXPECT_EQ(status(), c.text);
    }
}

TEST_F(SaveInspectionTest, AFailureIsReportedAndTheRecordKept) {
    open([](pole::Inspection& r) { r.pole_number = "P-2"; });
    const pole::Inspection before = records->loadInspection(record);
    // The row goes back behind the application: only what it holds has "P-2".
    pole::Inspection older = before;
    older.pole_number = "P-M-1";
    records->saveInspection(older);
    blockUpdates();
    showHome();
    ASSERT_TRUE(headerFromHome());
    EXPECT_FALSE(continueFromHeader());
    EXPECT_EQ(status(), "Save failed: disk is full");
    EXPECT_EQ(waitForDialog(300), nullptr) << "away from home only the status line says it";

    EXPECT_FALSE(saveFromHome());
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Save failed");
    EXPECT_EQ(qobject_cast<QLabel*>(dialog->content())->text(), "disk is full");
    dialog->reject();

    query("DROP TRIGGER no_update;");
    EXPECT_TRUE(saveFromHome());
    EXPECT_EQ(records->loadInspection(record), before) << "the record is kept as it was";
}

}  // namespace
