// The tablet workspace's records without a window: what a tap opens, and
// what saving, discarding and deleting leave in the database.
#include "Configuration/DeviceSettings.h"
#include "PassingRecord.h"
#include "Records/Database.h"
#include "Tablet/WorkspaceModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using pole::ui::WorkspaceModel;

class WorkspaceModelTest : public testing::Test {
protected:
    WorkspaceModelTest() { settings.inspector = "Pat Lee"; }

    // A completed record that passes the save rules.
    pole::Inspection completed(const std::string& pole) {
        pole::Inspection record = database.createInspection();
        const pole::Inspection passing = norv::test::passingRecord();
        record.header = passing.header;
        record.pole_number = pole;
        record.fields = passing.fields;
        record.inspection_methods = passing.inspection_methods;
        database.completeWithPhotos(record, {});
        return database.loadInspection(record.id);
    }
    // "pole:status" of every stored record, sorted.
    std::vector<std::string> stored() const {
        std::vector<std::string> found;
        database.forEachInspection("", [&](const pole::Inspection& record) {
            found.push_back(record.pole_number + ":" + std::string(record.status == pole::InspectionStatus::Completed
                                                                       ? "Completed"
                                                                       : "Draft"));
        });
        std::sort(found.begin(), found.end());
        return found;
    }

    norv::test::TempDir folder;
    pole::Database database{folder / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false};
    pole::DeviceSettings settings;
    WorkspaceModel model{database, settings, folder.path()};
};

TEST_F(WorkspaceModelTest, ATapOpensARowANewRecordOrNothing) {
    struct Case {
        std::int64_t id;
        std::string key;
        WorkspaceModel::TapOpening opening;
    };
    const Case cases[] = {
        {0, "new", WorkspaceModel::TapOpening::New},          {7, "new", WorkspaceModel::TapOpening::New},
        {7, "pole", WorkspaceModel::TapOpening::Existing},    {7, "customer", WorkspaceModel::TapOpening::Existing},
        {0, "customer", WorkspaceModel::TapOpening::New},     {0, "job", WorkspaceModel::TapOpening::New},
        {0, "weather", WorkspaceModel::TapOpening::New},      {0, "map", WorkspaceModel::TapOpening::New},
        {0, "plss", WorkspaceModel::TapOpening::New},         {0, "pole", WorkspaceModel::TapOpening::Refused},
        {0, "images", WorkspaceModel::TapOpening::Refused},
    };
    for (const Case& each : cases)
        EXPECT_EQ(model.tapOpening(each.id, each.key), each.opening) << each.id << " " << each.key;
}

TEST_F(WorkspaceModelTest, ANewRecordDiscardedLeavesNothingAndTheSelectionComesBack) {
    const pole::Inspection first = completed("P-1");
    model.reloadRows();
    model.select(first.id);
    model.loadNew();
    EXPECT_EQ(model.beginEditing(), "");
    ASSERT_TRUE(model.isEditing());
    const std::int64_t id = model.record().id;
    EXPECT_NE(id, first.id);
    EXPECT_EQ(model.selectedId(), id);
    EXPECT_EQ(model.record().header.inspector, "Pat Lee") << "an empty inspector takes the setting";
    model.record().pole_number = "P-2";
    ASSERT_TRUE(model.saveDraft());
    EXPECT_EQ(stored(), (std::vector<std::string>{"P-1:Completed", "P-2:Draft"}));

    model.discard(true);
    EXPECT_FALSE(model.isEditing());
    EXPECT_EQ(model.selectedId(), first.id) << "the row selected before";
    EXPECT_EQ(stored(), std::vector<std::string>{"P-1:Completed"});
    model.reloadRows();
    EXPECT_EQ(model.rows().size(), 1u);
}

TEST_F(WorkspaceModelTest, EachShownPageHoldsWholeRecordsAndSoDoesTheSelection) {
    // One page more than a page holds: the second page's row is read whole
    // only once that page is shown.
    std::vector<pole::Inspection> saved;
    for (std::size_t i = 0; i <= pole::reports::rowsPerPage; ++i) saved.push_back(completed(fmt::format("P-{}", i)));
    const auto wholeOnShownPage = [&] {
        for (const std::size_t index : model.pages().at(model.currentPage()).rows) {
            const pole::reports::Row& row = model.rows().at(index);
            EXPECT_EQ(row.record.fields, database.loadInspection(row.record.id).fields) << row.poleNumber;
            EXPECT_FALSE(row.species.empty()) << row.poleNumber;
        }
    };
    model.reloadRows();
    ASSERT_EQ(model.pages().size(), 2u);
    ASSERT_EQ(model.rows().size(), saved.size());
    wholeOnShownPage();
    const std::int64_t elsewhere = model.rows().at(model.pages().at(1 - model.currentPage()).rows.front()).record.id;
    model.select(elsewhere);
    ASSERT_TRUE(model.currentRecord());
    EXPECT_EQ(model.currentRecord()->fields, database.loadInspection(elsewhere).fields);
    if (model.currentPage() == 0) {
        model.nextPage();
    } else {
        model.previousPage();
    }
    wholeOnShownPage();
}

TEST_F(WorkspaceModelTest, AResumedDraftDiscardedKeepsItsOpenedValues) {
    pole::Inspection left = database.createInspection();
    left.pole_number = "P-5";
    database.saveDraft(left, {});
    model.reloadRows();
    model.loadNew();
    model.beginEditing();
    ASSERT_EQ(model.record().id, left.id) << "the draft left open is resumed";
    model.record().pole_number = "P-6";
    ASSERT_TRUE(model.saveDraft());
    EXPECT_EQ(stored(), std::vector<std::string>{"P-6:Draft"});
    model.discard(false);
    EXPECT_EQ(stored(), std::vector<std::string>{"P-5:Draft"}) << "the draft as it was opened";
    EXPECT_EQ(model.record().pole_number, "P-5");
}

TEST_F(WorkspaceModelTest, SavingAsksForWhatIsMissingThenCompletesAndClosesTheRecord) {
    model.reloadRows();
    model.loadNew();
    model.beginEditing();
    EXPECT_NE(model.completionProblems(), "") << "a new record lacks its pole number and more";
    const pole::Inspection passing = norv::test::passingRecord();
    model.record().header = passing.header;
    model.record().pole_number = "P-9";
    model.record().fields = passing.fields;
    model.record().inspection_methods = passing.inspection_methods;
    EXPECT_EQ(model.completionProblems(), "");
    model.completeSave();
    EXPECT_FALSE(model.isEditing());
    EXPECT_EQ(model.status(), "Record saved.");
    EXPECT_EQ(model.selectedId(), model.record().id);
    EXPECT_EQ(stored(), std::vector<std::string>{"P-9:Completed"});
    ASSERT_TRUE(model.currentRecord());
    EXPECT_EQ(model.currentRecord()->pole_number, "P-9") << "the saved row is the selection";
}

TEST_F(WorkspaceModelTest, ACompletedRecordChangedElsewhereIsNotOverwritten) {
    const pole::Inspection saved = completed("P-3");
    model.reloadRows();
    model.loadExisting(saved.id);
    model.beginEditing();
    model.record().header.location = "Oak St";
    pole::Inspection other = database.loadInspection(saved.id);
    other.header.location = "Pine St";
    database.completeWithPhotos(other, {});
    EXPECT_THROW(model.completeSave(), std::runtime_error);
    EXPECT_TRUE(model.isEditing());
    EXPECT_EQ(database.loadInspection(saved.id).header.location, "Pine St");
}

TEST_F(WorkspaceModelTest, DeletingARowTellsWhetherItWasThere) {
    const pole::Inspection saved = completed("P-4");
    model.reloadRows();
    model.select(saved.id);
    model.deleteRecord(saved.id, saved.uuid);
    EXPECT_EQ(model.status(), "Record deleted.");
    EXPECT_EQ(model.selectedId(), 0);
    EXPECT_TRUE(stored().empty());
    model.deleteRecord(saved.id, saved.uuid);
    EXPECT_EQ(model.status(), "The selected record no longer exists.");
    model.reloadRows();
    EXPECT_TRUE(model.rows().empty());
}

}  // namespace
