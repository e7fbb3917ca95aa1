#include "EntryFixture.h"
#include "RecordFields.h"

namespace {

using norv::test::fieldOf;
using norv::test::openDialog;

using norv::test::EntryTest;
using norv::test::pressDialogButton;
using norv::test::waitForDialog;
using norv::test::waitUntil;

class RecordCheckTest : public EntryTest {
protected:
    explicit RecordCheckTest(const Adjust& adjust = norv::test::inForce) : EntryTest(adjust) {
        installCircumferenceReference();
        app.context().setCurrent(saved("M-1", false));
    }

    // The text of the open dialog's content.
    static QString dialogText(pole::ui::ContentDialog* dialog) {
        auto* label = qobject_cast<QLabel*>(dialog->content());
        return label ? label->text() : QString();
    }
    // The titles of the dialogs the check shows, each dismissed in turn,
    // until it leaves the pole screen or stops. The check starts from the
    // pole screen, as NEXT does.
    QStringList runCheck() {
        QStringList titles;
        app.context().navigator().showPole();
        norv::test::statusLine(app.context())->clear();
        app.context().actions().checkRecord();
        for (;;) {
            if (notesShown()) break;
            pole::ui::ContentDialog* dialog = waitForDialog(500);
            if (!dialog) break;
            titles << norv::test::titleOf(dialog);
            EXPECT_TRUE(pressDialogButton("Dismiss"));
            waitUntil([this] { return !app.context().dialogOpen(); });
        }
        return titles;
    }
    std::string rowSnapshot() const { return query("SELECT * FROM inspections;"); }
};

TEST_F(RecordCheckTest, APassingRecordIsSavedAndNotesShown) {
    app.context().current().notes = "checked";
    EXPECT_EQ(runCheck(), QStringList());
    EXPECT_TRUE(notesShown());
    EXPECT_EQ(stored("notes"), "checked\n");
}

TEST_F(RecordCheckTest, EveryRefusalIsListedInOneDialogAndNothingIsSaved) {
    app.context().current().header.job_number.clear();
    app.context().current().header.location.clear();
    app.context().current().header.map_number.clear();
    app.context().current().fields.erase("species");
    app.context().current().inspection_methods.clear();
    const std::string before = rowSnapshot();

    app.context().actions().checkRecord();
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Required fields and validation");
    EXPECT_EQ(dialogText(dialog).toStdString(),
              "Job Number is required (up to 16 letters, digits, or hyphens). "
              "Enter a map number, a location, or a complete township/range/section group. "
              "species is required.\nInspection method is required.\n");
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    ASSERT_TRUE(waitUntil([this] { return !app.context().dialogOpen(); }));
    EXPECT_EQ(waitForDialog(300), nullptr) << "one dialog only";
    EXPECT_FALSE(notesShown());
    EXPECT_EQ(rowSnapshot(), before);
}

TEST_F(RecordCheckTest, OnlyTheFirstFailingCustomFieldIsListed) {
    activateConfiguration({{"extension-fields.tsv",
                            "NORV-EXT-1\n0\t3\t0\t1\tCrossarm\t\t\t\n1\t4\t0\t1\tGuy count\t0\t5\t\n"}});
    app.context().actions().checkRecord();
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialogText(dialog), "Crossarm is required.\n");
}

TEST_F(RecordCheckTest, WarningsShowOnceForEachCombinationOfTheirValues) {
    app.context().current().fields["effective"] = "18";
    EXPECT_EQ(runCheck(), QStringList{"Inspection warning \u2014 may continue"});
    EXPECT_TRUE(notesShown());
    const std::string acknowledged = pole::inspectionFieldText(app.context().current(), "warning_ack");
    EXPECT_EQ(acknowledged, "40|18||||SP|4|40|50Dimensional validation unavailable: no verified groundline measurement "
                            "reference installed.");
    EXPECT_EQ(stored("effective"), "18\n");

    app.context().navigator().showHome();
    EXPECT_EQ(runCheck(), QStringList()) << "nothing changed since it was seen";

    app.context().current().fields["height"] = "45";
    EXPECT_EQ(runCheck(), (QStringList{"Inspection warning \u2014 may continue", "Circumference check unavailable"}));
    app.context().current().fields["height"] = "40";
    EXPECT_EQ(runCheck(), QStringList{"Inspection warning \u2014 may continue"}) << "the earlier values again";
    norv::test::changeSettings(app.context(),
                               [&](pole::DeviceSettings& s) { s.effectiveCircumferenceWarningPercent = 60; });
    EXPECT_EQ(runCheck(), QStringList{"Inspection warning \u2014 may continue"}) << "a new percent";
}

TEST_F(RecordCheckTest, ARecordWithoutWarningsLeavesItsAcknowledgementAlone) {
    EXPECT_EQ(runCheck(), QStringList());
    EXPECT_EQ(fieldOf(app.context().current().fields, "warning_ack"), std::nullopt);
    app.context().current().fields["warning_ack"] = "older";
    EXPECT_EQ(runCheck(), QStringList());
    EXPECT_EQ(pole::inspectionFieldText(app.context().current(), "warning_ack"), "older");
}

TEST_F(RecordCheckTest, CircumferenceScreeningInformsButNeverStops) {
    app.context().current().fields["original"] = "60";
    app.context().actions().checkRecord();
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Circumference out of range");
    EXPECT_TRUE(dialogText(dialog).startsWith("Circumference entered is out of range")) << dialogText(dialog).toStdString();
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    ASSERT_TRUE(waitUntil([this] { return notesShown(); }));
    EXPECT_EQ(stored("original"), "60\n");
}

// A start-up whose program folder has no circumference reference file.
class MissingReferenceCheckTest : public RecordCheckTest {
protected:
    MissingReferenceCheckTest()
        : RecordCheckTest(norv::test::inForceWithProgram([](const std::filesystem::path& program) {
              std::filesystem::remove(program / "reference-data" / "circumference-v1.csv");
          })) {}
};

TEST_F(MissingReferenceCheckTest, NoReferenceNamesTheStartUpLoadingFailure) {
    norv::test::writeFile(pole::settingsPath(), pole::settingsDocument(app.context().settings()));
    app.loadData();
    app.context().setCurrent(saved("M-1", false));
    app.context().current().fields["species"] = "WC";
    app.context().actions().checkRecord();
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Circumference check unavailable") << dialogText(dialog).toStdString();
    EXPECT_TRUE(dialogText(dialog).endsWith(" Reference loading: Cannot open circumference reference CSV."))
        << dialogText(dialog).toStdString();
}

TEST_F(RecordCheckTest, AFailedSaveStaysOnThePoleDataWithTheReason) {
    query("CREATE TRIGGER no_update BEFORE UPDATE ON inspections BEGIN SELECT RAISE(ABORT, 'database is locked'); "
          "END;");
    EXPECT_EQ(runCheck(), QStringList());
    EXPECT_FALSE(notesShown());
    EXPECT_EQ(status(), "Save failed: database is locked");
}

}  // namespace
