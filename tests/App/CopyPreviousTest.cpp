#include "EntryFixture.h"
#include "RecordFields.h"

#include <QPushButton>

namespace {

using norv::test::fieldOf;
using norv::test::openDialog;

using norv::test::EntryTest;
using norv::test::pressDialogButton;
using norv::test::waitForDialog;
using norv::test::waitUntil;

class CopyPreviousTest : public EntryTest {
protected:
    // The previous record, then a fresh draft after it with its own header.
    CopyPreviousTest() {
        previous = saved("M-1", true);
        previous.fields["effective"] = "33";
        previous.header.location = "Elm St & 3rd";
        previous.pole_number = "P-17";
        app.context().database()->saveInspection(previous);
        app.context().setCurrent(app.context().database()->createInspection());
        app.context().current().header.job_number = "J-2";
        app.context().current().header.map_number = "M-2";
        app.context().current().header.location.clear();
        app.context().current().header.weather = "Rain";
        app.context().current().pole_number.clear();
        app.context().current().fields.clear();
        app.context().current().notes = "mine";
        app.context().database()->saveInspection(app.context().current());
    }

    std::string copiedColumns() const {
        return stored("pole_number, location, vintage, preservative, original, species, class, height, effective, "
                      "job_number, map_number, weather, notes");
    }

    pole::Inspection previous;
};

TEST_F(CopyPreviousTest, AnEmptyRecordIsFilledAtOnceWithExactlyTheListedFields) {
    app.context().actions().copyPrevious();
    ASSERT_TRUE(waitUntil([this] { return poleShown(); }));
    EXPECT_EQ(openDialog(), nullptr) << "nothing to overwrite, nothing asked";
    EXPECT_EQ(copiedColumns(), "P-17|Elm St & 3rd|1975|CCA|40|SP|4|40||J-2|M-2|Rain|mine\n");
}

TEST_F(CopyPreviousTest, ARecordWithDataAsksFirstAndCancelLeavesItUnchanged) {
    app.context().current().fields["height"] = "35";
    app.context().database()->saveInspection(app.context().current());
    const pole::Inspection before = app.context().current();

    app.context().actions().copyPrevious();
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Overwrite pole identification and characteristics?");
    EXPECT_EQ(norv::test::findButton(dialog, "Copy"), dialog->primaryButton());
    EXPECT_EQ(dialog->closeButtonText(), "Cancel");
    // Enter presses no button.
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault()) << button->accessibleName().toStdString();
    }
    ASSERT_TRUE(pressDialogButton("Cancel"));
    ASSERT_TRUE(waitUntil([this] { return !app.context().dialogOpen(); }));
    EXPECT_EQ(app.context().current(), before);
    EXPECT_EQ(stored("height, pole_number"), "35|\n");

    app.context().actions().copyPrevious();
    ASSERT_TRUE(pressDialogButton("Copy"));
    ASSERT_TRUE(waitUntil([this] { return poleShown(); }));
    EXPECT_EQ(stored("height, pole_number"), "40|P-17\n");
}

TEST_F(CopyPreviousTest, AMissingPreviousValueIsCopiedAsEmptyText) {
    previous.fields.erase("vintage");
    app.context().database()->saveInspection(previous);
    app.context().current().fields["vintage"] = "1990";
    app.context().database()->saveInspection(app.context().current());
    app.context().actions().copyPrevious();
    ASSERT_TRUE(pressDialogButton("Copy"));
    ASSERT_TRUE(waitUntil([this] { return poleShown(); }));
    ASSERT_TRUE(fieldOf(app.context().current().fields, "vintage").has_value());
    EXPECT_EQ(fieldOf(app.context().current().fields, "vintage"), "");
    EXPECT_EQ(stored("vintage IS NULL OR vintage=''"), "1\n");
}

TEST_F(CopyPreviousTest, TheFirstRecordHasNothingToCopy) {
    app.context().setCurrent(previous);
    app.context().actions().copyPrevious();
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Copy previous");
    EXPECT_EQ(qobject_cast<QLabel*>(dialog->content())->text(), "No previous record exists.");
}

TEST_F(CopyPreviousTest, AFailedSaveRestoresTheRecordExactly) {
    const pole::Inspection before = app.context().current();
    query("CREATE TRIGGER no_update BEFORE UPDATE ON inspections BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;");
    app.context().actions().copyPrevious();
    ASSERT_TRUE(waitUntil([this] { return status().startsWith("Save failed: "); }));
    EXPECT_EQ(app.context().current(), before);
    EXPECT_FALSE(poleShown());
}

}  // namespace
