/*
 * Presses NEXT on the pole screen of a running application and checks three results: which dialogs
 * come up, whether NOTES is reached, and what the database row holds afterwards. The fixture saves
 * one record and opens it for editing, and each test then spoils the record, the row or the
 * configuration before running the check. Several tests make the row differ from the record the
 * application holds, so that the stored value tells whether the check saved. The tests that need a
 * dialog's text call pressNext themselves, while the others let runCheck dismiss the dialogs and
 * return their titles.
 */
#include "EntryFixture.h"
#include "OutsideSteps.h"
#include "RecordSteps.h"

#include <fmt/format.h>

#include <cstdint>
#include <functional>

namespace {

using norv::test::findButton;
using norv::test::openDialog;

using norv::test::EntryTest;
using norv::test::pressDialogButton;
using norv::test::waitForDialog;
using norv::test::waitUntil;

// A saved draft that passes every rule, open on POLE.
class RecordCheckTest : public EntryTest {
protected:
    explicit RecordCheckTest(const Adjust& adjust = norv::test::inForce) : EntryTest(adjust) {
        installCircumferenceReference();
        id = saved("M-1", false).id;
        // EXPECT is used because an ASSERT returns from its function, which a constructor does not
        // allow. A failure here is reported, but the test body still runs.
        EXPECT_TRUE(norv::test::freshHome() && norv::test::openForEditing(id));
    }

    // Opens the record again with `change` made to it in the records file.
    void reopen(const std::function<void(pole::Inspection&)>& change) {
        // The change goes through the fixture's own database object, so the application sees it
        // only after the record is opened again below. An ASSERT that fails in this helper leaves
        // the helper, not the calling test.
        pole::Inspection record = own->loadInspection(id);
        change(record);
        own->saveInspection(record);
        ASSERT_TRUE(norv::test::freshHome() && norv::test::openForEditing(id));
    }
    // Changes the record's row behind the application's back: the record
    // the application holds is written again only by a save of its own.
    void changeRow(const std::string& assignments) {
        // The assignments are pasted into the SQL as they are, so text values must bring their own
        // quotes, as in notes='elsewhere'.
        query(fmt::format("UPDATE inspections SET {} WHERE id={};", assignments, id));
    }
    std::string stored(const std::string& columns) const {
        return query(fmt::format("SELECT {} FROM inspections WHERE id={};", columns, id));
    }
    // Sets Eff Circ to two digits on POLE's keypad, as the crew does.
    void enterEffective(const char* tens, const char* ones) {
        ASSERT_TRUE(backToPole());
        QAbstractButton* field = nullptr;
        // Matches on the beginning of the accessible name, and the last match wins.
        for (QAbstractButton* button : norv::test::contentPanel()->findChildren<QAbstractButton*>())
            if (button->accessibleName().startsWith("Eff Circ")) field = button;
        ASSERT_NE(field, nullptr);
        field->click();
        pole::ui::ContentDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        // Clear comes first so that digits already in the field do not join the new ones: "1" and
        // "8" press Clear, 1, 8, Accept and give 18.
        for (const char* key : {"Clear", tens, ones, "Accept"}) {
            QAbstractButton* pressed = findButton(dialog, QString::fromUtf8(key));
            ASSERT_NE(pressed, nullptr) << key;
            pressed->click();
        }
        ASSERT_TRUE(norv::test::dialogsClosed());
        settle();
    }

    // The text of the open dialog's content.
    static QString dialogText(pole::ui::ContentDialog* dialog) {
        // Content that is not a label gives an empty string. The dialog itself must not be null,
        // so callers assert that first.
        auto* label = qobject_cast<QLabel*>(dialog->content());
        return label ? label->text() : QString();
    }
    // The titles of the dialogs the check shows, each dismissed in turn,
    // until it leaves the pole screen or stops. The check starts from the
    // pole screen, as NEXT does.
    QStringList runCheck() {
        QStringList titles;
        EXPECT_TRUE(backToPole());
        // Emptied so that a status read after the check cannot be a message left from before it.
        norv::test::statusLabel()->clear();
        EXPECT_TRUE(pressNext());
        // Ends when NOTES is showing or when no further dialog comes within the wait. An empty
        // list therefore means either a silent pass or a stop without a dialog, and a test must
        // ask notesShown to tell them apart.
        for (;;) {
            if (notesShown()) break;
            pole::ui::ContentDialog* dialog = waitForDialog(500);
            if (!dialog) break;
            titles << norv::test::titleOf(dialog);
            EXPECT_TRUE(pressDialogButton("Dismiss"));
            norv::test::dialogsClosed();
        }
        return titles;
    }
    // POLE of the record as the crew gets back to it: BACK from NOTES, HOME's
    // start button on the record held, or (after a start) EDIT on its card.
    bool backToPole() {
        // The ways back are tried in order, each only if those before it failed. Opening the
        // record by its id is the last resort.
        settle();
        if (norv::test::showing<pole::PoleScreen>()) return true;
        if (norv::test::pressShown(QStringLiteral("Back to Pole Info")) && norv::test::showing<pole::PoleScreen>())
            return true;
        if (norv::test::showing<pole::HomeScreen>() && norv::test::continueFromHome()) return true;
        return norv::test::freshHome() && norv::test::openForEditing(id);
    }
    // NEXT of the pole screen: the record check, as the crew starts it.
    static bool pressNext() { return norv::test::pressShown(QStringLiteral("Continue to Notes")); }
    // Takes whole rows of the whole table, so an added row shows up in a comparison as well as a
    // changed column.
    std::string rowSnapshot() const { return query("SELECT * FROM inspections;"); }

    // Initialised after the EntryTest constructor and before this class's constructor body, so it
    // can use the inherited file.
    std::unique_ptr<pole::Database> own = std::make_unique<pole::Database>(file, "Pat Lee", "Eastern Standard Time", true);
    std::int64_t id = 0;
};

TEST_F(RecordCheckTest, APassingRecordIsSavedAndNotesShown) {
    reopen([](pole::Inspection& record) { record.notes = "checked"; });
    // The application still holds "checked", so finding that in the row again proves that the
    // check wrote it.
    changeRow("notes='elsewhere'");
    EXPECT_EQ(runCheck(), QStringList());
    EXPECT_TRUE(notesShown());
    EXPECT_EQ(stored("notes"), "checked\n");
}

TEST_F(RecordCheckTest, EveryRefusalIsListedInOneDialogAndNothingIsSaved) {
    reopen([](pole::Inspection& record) {
        record.header.job_number.clear();
        record.header.location.clear();
        record.header.map_number.clear();
        record.fields.erase("species");
        record.inspection_methods.clear();
    });
    changeRow("notes='elsewhere'");
    // Taken after the row was changed, so a save of the held record would put its own notes back
    // and break the comparison.
    const std::string before = rowSnapshot();

    ASSERT_TRUE(pressNext());
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Required fields and validation");
    // Map number and location are both empty but give a single message, since either one would
    // satisfy the rule.
    EXPECT_EQ(dialogText(dialog).toStdString(),
              "Job Number is required (up to 16 letters, digits, or hyphens). "
              "Enter a map number, a location, or a complete township/range/section group. "
              "species is required.\nInspection method is required.\n");
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    ASSERT_TRUE(norv::test::dialogsClosed());
    EXPECT_EQ(waitForDialog(300), nullptr) << "one dialog only";
    EXPECT_FALSE(notesShown());
    EXPECT_EQ(rowSnapshot(), before);
}

TEST_F(RecordCheckTest, OnlyTheFirstFailingCustomFieldIsListed) {
    activateConfiguration({{"extension-fields.tsv",
                            "NORV-EXT-1\n0\t3\t0\t1\tCrossarm\t\t\t\n1\t4\t0\t1\tGuy count\t0\t5\t\n"}});
    ASSERT_TRUE(pressNext());
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    // The text is compared whole, so a further line for Guy count would fail the test.
    EXPECT_EQ(dialogText(dialog), "Crossarm is required.\n");
}

TEST_F(RecordCheckTest, WarningsShowOnceForEachCombinationOfTheirValues) {
    reopen([](pole::Inspection& record) { record.fields["effective"] = "18"; });
    changeRow("effective='17'");
    EXPECT_EQ(runCheck(), QStringList{"Inspection warning \u2014 may continue"});
    EXPECT_TRUE(notesShown());
    EXPECT_EQ(stored("effective"), "18\n");

    showHome();
    EXPECT_EQ(runCheck(), QStringList()) << "nothing changed since it was seen";

    ASSERT_TRUE(backToPole());
    choose("Height", "45");
    // Height 45 makes a new combination, so the warning returns although the effective
    // circumference is still 18.
    EXPECT_EQ(runCheck(), (QStringList{"Inspection warning \u2014 may continue", "Circumference check unavailable"}));
    ASSERT_TRUE(backToPole());
    choose("Height", "40");
    // Only the latest combination seen counts: 18 with height 45 replaced 18 with height 40, so
    // going back to 40 warns again.
    EXPECT_EQ(runCheck(), QStringList{"Inspection warning \u2014 may continue"}) << "the earlier values again";
    norv::test::applyChanged(app, [&](pole::DeviceSettings& s) { s.effectiveCircumferenceWarningPercent = 60; });
    EXPECT_EQ(runCheck(), QStringList{"Inspection warning \u2014 may continue"}) << "a new percent";
}

TEST_F(RecordCheckTest, ARecordWithoutWarningsLeavesItsAcknowledgementAlone) {
    EXPECT_EQ(runCheck(), QStringList());
    // A warning seen, then a check with nothing to warn about: the warning
    // seen is still known when its values come back.
    enterEffective("1", "8");
    EXPECT_EQ(runCheck(), QStringList{"Inspection warning \u2014 may continue"});
    // With 40 there is nothing to warn about, so the acknowledgement of 18 is not replaced and the
    // next check with 18 stays silent.
    enterEffective("4", "0");
    EXPECT_EQ(runCheck(), QStringList());
    enterEffective("1", "8");
    EXPECT_EQ(runCheck(), QStringList()) << "the acknowledgement was kept";
}

TEST_F(RecordCheckTest, CircumferenceScreeningInformsButNeverStops) {
    reopen([](pole::Inspection& record) { record.fields["original"] = "60"; });
    changeRow("original='61'");
    ASSERT_TRUE(pressNext());
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Circumference out of range");
    EXPECT_TRUE(dialogText(dialog).startsWith("Circumference entered is out of range")) << dialogText(dialog).toStdString();
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    // NOTES may appear some time after the dialog is dismissed, so the test waits for it before
    // reading the row.
    ASSERT_TRUE(waitUntil([this] { return notesShown(); }));
    EXPECT_EQ(stored("original"), "60\n");
}

// A start-up whose program folder has no circumference reference file.
class MissingReferenceCheckTest : public RecordCheckTest {
protected:
    // The adjustment is handed down to EntryTest, ahead of the constructor body that opens the
    // record. Removing a file that is not there returns false and is no error.
    MissingReferenceCheckTest()
        : RecordCheckTest(norv::test::inForceWithProgram([](const std::filesystem::path& program) {
              std::filesystem::remove(program / "reference-data" / "circumference-v1.csv");
          })) {}
};

TEST_F(MissingReferenceCheckTest, NoReferenceNamesTheStartUpLoadingFailure) {
    norv::test::applyChanged(app, [](pole::DeviceSettings&) {});
    // The settings change above alters nothing; the restart sends the application through start-up
    // again, and the dialog must end with the reason loading failed there.
    restart();
    const auto records = norv::test::openRecords();
    pole::Inspection record = records->loadInspection(saved("M-1", false).id);
    record.fields["species"] = "WC";
    records->saveInspection(record);
    ASSERT_TRUE(norv::test::freshHome() && norv::test::openForEditing(record.id));
    ASSERT_TRUE(pressNext());
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Circumference check unavailable") << dialogText(dialog).toStdString();
    EXPECT_TRUE(dialogText(dialog).endsWith(" Reference loading: Cannot open circumference reference CSV."))
        << dialogText(dialog).toStdString();
}

TEST_F(RecordCheckTest, AFailedSaveStaysOnThePoleDataWithTheReason) {
    // Created after the fixture has saved its record, so only later updates fail. ABORT undoes the
    // statement and passes its message on as the error text, which the status shows after "Save
    // failed: ".
    query("CREATE TRIGGER no_update BEFORE UPDATE ON inspections BEGIN SELECT RAISE(ABORT, 'database is locked'); "
          "END;");
    EXPECT_EQ(runCheck(), QStringList());
    EXPECT_FALSE(notesShown());
    EXPECT_EQ(status(), "Save failed: database is locked");
}

}  // namespace
