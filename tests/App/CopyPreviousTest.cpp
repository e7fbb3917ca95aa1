#include "EntryFixture.h"
#include "OutsideSteps.h"
#include "RecordSteps.h"

#include <QPointer>
#include <QPushButton>

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace {

using norv::test::openDialog;

using norv::test::EntryTest;
using norv::test::pressDialogButton;
using norv::test::waitForDialog;
using norv::test::waitUntil;

class CopyPreviousTest : public EntryTest {
protected:
    // The previous record, then a fresh draft after it with its own header,
    // the current record, with its pole screen shown.
    CopyPreviousTest() {
        previous = saved("M-1", true);
        previous.fields["effective"] = "33";
        previous.header.location = "Elm St & 3rd";
        previous.pole_number = "P-17";
        own->saveInspection(previous);
        pole::Inspection draft = own->createInspection();
        draft.header.job_number = "J-2";
        draft.header.map_number = "M-2";
        draft.header.location.clear();
        draft.header.weather = "Rain";
        draft.pole_number.clear();
        draft.fields.clear();
        draft.notes = "mine";
        own->saveInspection(draft);
        id = draft.id;
        open(id);
    }

    // Makes record `record` the current one, on its pole screen.
    void open(std::int64_t record) { ASSERT_TRUE(norv::test::openForEditing(record)); }
    // Opens the draft again with `change` made to it in the records file.
    void reopen(const std::function<void(pole::Inspection&)>& change) {
        pole::Inspection draft = own->loadInspection(id);
        change(draft);
        own->saveInspection(draft);
        open(id);
    }
    std::string stored(const std::string& columns) const {
        return query(fmt::format("SELECT {} FROM inspections WHERE id={};", columns, id));
    }
    // The draft's whole row once the application has saved the record it
    // holds, as HEADER's CONTINUE saves it (from the pole screen by way of
    // HOME); the pole screen is shown again.
    std::string savedRow() {
        EXPECT_TRUE(norv::test::pressShown(QStringLiteral("Back to Home")));
        EXPECT_TRUE(norv::test::headerFromHome());
        EXPECT_TRUE(norv::test::continueFromHeader());
        return stored("*");
    }
    // COPY PREV of the pole screen shown.
    void copyPrevious() {
        settle();
        shownBefore = norv::test::shownButton(QStringLiteral("Copy Previous Record"));
        ASSERT_NE(shownBefore, nullptr);
        QTest::mouseClick(shownBefore, Qt::LeftButton);
    }
    // The pole screen has been built again since COPY PREV was pressed.
    bool poleRebuilt() const {
        return poleShown() && (!shownBefore || !shownBefore->isVisible()) &&
               norv::test::shownButton(QStringLiteral("Copy Previous Record"));
    }

    std::string copiedColumns() const {
        return stored("pole_number, location, vintage, preservative, original, species, class, height, effective, "
                      "job_number, map_number, weather, notes");
    }

    std::unique_ptr<pole::Database> own = std::make_unique<pole::Database>(file, "Pat Lee", "Eastern Standard Time", true);
    pole::Inspection previous;
    std::int64_t id = 0;
    QPointer<QAbstractButton> shownBefore;
};

TEST_F(CopyPreviousTest, AnEmptyRecordIsFilledAtOnceWithExactlyTheListedFields) {
    copyPrevious();
    ASSERT_TRUE(waitUntil([this] { return poleRebuilt(); }));
    EXPECT_EQ(openDialog(), nullptr) << "nothing to overwrite, nothing asked";
    EXPECT_EQ(copiedColumns(), "P-17|Elm St & 3rd|1975|CCA|40|SP|4|40||J-2|M-2|Rain|mine\n");
}

TEST_F(CopyPreviousTest, ARecordWithDataAsksFirstAndCancelLeavesItUnchanged) {
    reopen([](pole::Inspection& draft) { draft.fields["height"] = "35"; });
    const std::string before = stored("*");

    copyPrevious();
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Overwrite pole identification and characteristics?");
    EXPECT_EQ(norv::test::findButton(dialog, "Copy"), dialog->primaryButton());
    EXPECT_EQ(dialog->closeButtonText(), "Cancel");
    // Return as it opens cancels: the safe answer is the default.
    EXPECT_EQ(norv::test::returnAsItOpens(dialog), "Cancel");
    ASSERT_TRUE(norv::test::dialogsClosed());
    EXPECT_EQ(stored("height, pole_number"), "35|\n");
    EXPECT_EQ(savedRow(), before) << "the record held is as it was";

    copyPrevious();
    ASSERT_TRUE(pressDialogButton("Copy"));
    ASSERT_TRUE(waitUntil([this] { return poleRebuilt(); }));
    EXPECT_EQ(stored("height, pole_number"), "40|P-17\n");
}

TEST_F(CopyPreviousTest, AMissingPreviousValueIsCopiedAsEmptyText) {
    previous.fields.erase("vintage");
    own->saveInspection(previous);
    reopen([](pole::Inspection& draft) { draft.fields["vintage"] = "1990"; });
    copyPrevious();
    ASSERT_TRUE(pressDialogButton("Copy"));
    ASSERT_TRUE(waitUntil([this] { return poleRebuilt(); }));
    EXPECT_EQ(stored("vintage IS NULL OR vintage=''"), "1\n");
    // Held as an empty text, not as no value: saved as such.
    EXPECT_EQ(stored("quote(vintage)"), "''\n");
}

TEST_F(CopyPreviousTest, TheFirstRecordHasNothingToCopy) {
    open(previous.id);
    copyPrevious();
    pole::ui::ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog), "Copy previous");
    EXPECT_EQ(qobject_cast<QLabel*>(dialog->content())->text(), "No previous record exists.");
}

TEST_F(CopyPreviousTest, AFailedSaveRestoresTheRecordExactly) {
    const std::string before = stored("*");
    query("CREATE TRIGGER no_update BEFORE UPDATE ON inspections BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;");
    copyPrevious();
    ASSERT_TRUE(waitUntil([this] { return status().startsWith("Save failed: "); }));
    EXPECT_FALSE(poleRebuilt());
    query("DROP TRIGGER no_update;");
    EXPECT_EQ(savedRow(), before) << "the record held is as it was";
}

}  // namespace
