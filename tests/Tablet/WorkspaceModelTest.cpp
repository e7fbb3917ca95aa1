// The tablet workspace's records without a window: what a tap opens, and
// what saving, discarding and deleting leave in the database.
#include "Configuration/DeviceSettings.h"
#include "HeldChild.h"
#include "PassingRecord.h"
#include "Platform/FolderSweep.h"
#include "Platform/Guid.h"
#include "Records/Database.h"
#include "Reports/ReportPages.h"
#include "Reports/ReportRow.h"
#include "Tablet/WorkspaceModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

namespace {

using pole::WorkspaceModel;

// Gives each test a fresh folder with its own database and a model on top of both. Tests act
// through the model and then mostly read the database or the disk again, so they check what was
// stored and not just what the model remembers. Building a model also sweeps the media folder,
// which the later tests use by making a second one.
class WorkspaceModelTest : public testing::Test {
protected:
    WorkspaceModelTest() { settings.inspector = "Pat Lee"; }

    // A completed record that passes the save rules.
    pole::Inspection completed(const std::string& pole) {
        // The pole number is the caller's, to tell records apart. The record is read back at the
        // end so that the caller gets it as stored.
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

    // The drawing bitmap the open record names.
    std::filesystem::path drawingFile() const {
        // Read from the database by the open record's id, so an unsaved change of the path does
        // not show here.
        return pole::inspectionFieldText(database.loadInspection(model.record().id), "drawing_path");
    }
    // Saves the open record's draft with a changed drawing; answers its bitmap.
    std::filesystem::path draftWithNewDrawing() {
        // The strokes are handed back unchanged. Setting them is enough to make the next save
        // write a new bitmap, so two calls in a row give two different paths.
        model.setDrawing(pole::inspectionFieldText(model.record(), "drawing_strokes"), false);
        EXPECT_TRUE(model.saveDraft()) << model.status();
        return drawingFile();
    }

    // The open record given values that pass every rule.
    void fillPassing() {
        // Values go in through the model's setters, as an edit would. The pole number is left to
        // the test, and the methods are toggled rather than set, so this belongs on a record that
        // has none chosen and is called once.
        const pole::Inspection passing = norv::test::passingRecord();
        model.setText("job", passing.header.job_number);
        model.setWeatherCondition(passing.header.weather);
        model.setText("location", passing.header.location);
        for (const auto& [key, value] : passing.fields) model.setText(key, value);
        for (const std::string& method : passing.inspection_methods) model.toggleMethod(method);
    }

    // Members are built in this order and destroyed in reverse: the database file needs the
    // folder, and the model needs the database and the settings, so it must come last and go
    // first.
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
    // Id 0 stands for no record; there the header cells start a new one, while pole and images do
    // not. No record 7 exists in this empty database, so the answer follows from the id being
    // non-zero and the key, without a lookup.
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
    model.setText("pole", "P-2");
    // Saving puts the new record in the table, so the discard below has a row to delete and not
    // just values to forget.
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
    // The bound is inclusive: a page size of 10 would give 11 records, P-0 to P-10. They share one
    // header, so only the page size splits them.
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
    // With two pages, 1 minus the shown one is the other: 0 gives 1 and 1 gives 0. Selecting a row
    // there must read that record whole even though its page has not been shown.
    const std::int64_t elsewhere = model.rows().at(model.pages().at(1 - model.currentPage()).rows.front()).record.id;
    model.select(elsewhere);
    ASSERT_TRUE(model.currentRecord());
    EXPECT_EQ(model.currentRecord()->fields, database.loadInspection(elsewhere).fields);
    // The test does not assume whether selecting turned the page; it moves to the other of the two
    // from wherever it stands.
    if (model.currentPage() == 0) {
        model.nextPage();
    } else {
        model.previousPage();
    }
    wholeOnShownPage();
}

// The pages are read from each record's time, job and location alone: they
// are the pages of the whole records in time order.
TEST_F(WorkspaceModelTest, PagesReadFromTheRecordsPlacesAreThoseOfTheWholeRecords) {
    struct Place {
        const char* time;
        const char* job;
        const char* map;
        std::optional<std::int32_t> township;
        const char* townshipDirection;
        std::optional<std::int32_t> range;
        const char* rangeDirection;
        std::optional<std::int32_t> section;
        const char* side;
    };
    // The fourth to tenth entries each change one column of the first place, so that a column the
    // short read left out can show up as a different page. The eleventh has no township, range or
    // section, and the last returns to the first place a day later. In time order the records run
    // second, third, first, then fourth to twelfth.
    const Place places[] = {
        {"2026-01-02 08:00:00", "J-1", "M-1", 3, "N", 5, "W", 12, "NE"},
        {"2026-01-01 09:00:00", "J-1", "M-1", 3, "N", 5, "W", 12, "NE"},  // earlier than the first made
        {"2026-01-01 09:00:00", "J-2", "M-1", 3, "N", 5, "W", 12, "NE"},  // the same time: by id
        {"2026-01-02 10:00:00", "J-1", "M-2", 3, "N", 5, "W", 12, "NE"},
        {"2026-01-02 11:00:00", "J-1", "M-1", 3, "S", 5, "W", 12, "NE"},
        {"2026-01-02 12:00:00", "J-1", "M-1", 4, "N", 5, "W", 12, "NE"},
        {"2026-01-02 13:00:00", "J-1", "M-1", 3, "N", 5, "E", 12, "NE"},
        {"2026-01-02 14:00:00", "J-1", "M-1", 3, "N", 6, "W", 12, "NE"},
        {"2026-01-02 15:00:00", "J-1", "M-1", 3, "N", 5, "W", 13, "NE"},
        {"2026-01-02 16:00:00", "J-1", "M-1", 3, "N", 5, "W", 12, "SW"},
        {"2026-01-02 17:00:00", "J-1", "M-1", std::nullopt, "", std::nullopt, "", std::nullopt, ""},
        {"2026-01-03 08:00:00", "J-1", "M-1", 3, "N", 5, "W", 12, "NE"},
    };
    std::vector<pole::reports::Row> whole;
    for (const Place& place : places) {
        pole::Inspection record = database.createInspection();
        record.header.job_number = place.job;
        record.header.map_number = place.map;
        record.header.township = place.township;
        record.header.township_direction = place.townshipDirection;
        record.header.range_number = place.range;
        record.header.range_direction = place.rangeDirection;
        record.header.section = place.section;
        record.header.side = place.side;
        database.saveDraft(record, {});
        // The time is set by SQL after the draft is saved, so the save cannot put its own time
        // back, and before the record is loaded below, so the reference rows carry it too.
        const std::string time = fmt::format("UPDATE inspections SET created_local='{}' WHERE id={}", place.time, record.id);
        ASSERT_EQ(sqlite3_exec(database.connection(), time.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        whole.push_back(pole::reports::buildReportRow(database.loadInspection(record.id), pole::reports::Layout::Legacy));
    }
    std::stable_sort(whole.begin(), whole.end(), [](const pole::reports::Row& a, const pole::reports::Row& b) {
        return std::tie(a.record.created_local, a.record.id) < std::tie(b.record.created_local, b.record.id);
    });
    // Each page as its job, number, count and record ids.
    const auto shape = [](const std::vector<pole::reports::Page>& pages, const std::vector<pole::reports::Row>& rows) {
        std::vector<std::string> shown;
        for (const pole::reports::Page& page : pages) {
            // For example, J-1 1/2: 4 7 is page 1 of 2 for job J-1 with records 4 and 7. Ids are
            // used because row indexes belong to each list and need not agree between the two.
            std::string text = fmt::format("{} {}/{}:", page.jobNumber, page.pageNumber, page.pageCount);
            for (const std::size_t index : page.rows) text += fmt::format(" {}", rows.at(index).record.id);
            shown.push_back(text);
        }
        return shown;
    };
    model.reloadRows();
    EXPECT_EQ(shape(model.pages(), model.rows()), shape(pole::reports::paginateRows(whole), whole));
}

TEST_F(WorkspaceModelTest, AResumedDraftDiscardedKeepsItsOpenedValues) {
    // This draft is already in the database when loadNew runs; the model takes it up again instead
    // of adding a second row, which the single entry in the stored list confirms.
    pole::Inspection left = database.createInspection();
    left.pole_number = "P-5";
    const pole::Photo opened{"image/png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1}};
    database.saveDraft(left, {opened});
    model.reloadRows();
    model.loadNew();
    model.beginEditing();
    ASSERT_EQ(model.record().id, left.id) << "the draft left open is resumed";
    ASSERT_EQ(model.photos(), (pole::PhotoSlots{opened}));
    model.setText("pole", "P-6");
    // This empties the first slot and fills the second, so the discard has to bring one photo back
    // and also remove another.
    model.commitPhotos({std::nullopt, pole::Photo{"image/jpeg", {0xFF, 0xD8, 0xFF, 2}}, std::nullopt});
    ASSERT_TRUE(model.saveDraft());
    EXPECT_EQ(stored(), std::vector<std::string>{"P-6:Draft"});
    // The save has already overwritten P-5 in the database, so discarding must write the opened
    // values back rather than just drop the edit. The draft itself stays, as it existed before
    // this edit.
    model.discard(false);
    EXPECT_EQ(stored(), std::vector<std::string>{"P-5:Draft"}) << "the draft as it was opened";
    EXPECT_EQ(model.record().pole_number, "P-5");
    pole::PhotoSlots kept;  // what the draft holds again
    // Slots count from 1 in the database and from 0 in the array: slot 1 goes to kept[0] and slot
    // 3 to kept[2].
    for (int slot = 1; slot <= 3; ++slot) kept[static_cast<std::size_t>(slot - 1)] = database.photo(left.id, slot);
    EXPECT_EQ(model.photos(), kept);
    EXPECT_EQ(model.photos(), (pole::PhotoSlots{opened})) << "the photos it was opened with";
}

TEST_F(WorkspaceModelTest, SavingAsksForWhatIsMissingThenCompletesAndClosesTheRecord) {
    model.reloadRows();
    model.loadNew();
    model.beginEditing();
    EXPECT_NE(model.completionProblems(), "") << "a new record lacks its pole number and more";
    fillPassing();
    model.setText("pole", "P-9");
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
    model.setText("location", "Oak St");
    pole::Inspection other = database.loadInspection(saved.id);
    other.header.location = "Pine St";
    database.completeWithPhotos(other, {});
    // The other copy was completed after this edit began. The refused save throws and leaves the
    // edit open, and the stored row keeps Pine St, the value written last.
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
    // The same id and uuid again: a row that is gone is reported in the status and does not throw.
    // Selected id 0 above means that nothing is selected.
    model.deleteRecord(saved.id, saved.uuid);
    EXPECT_EQ(model.status(), "The selected record no longer exists.");
    model.reloadRows();
    EXPECT_TRUE(model.rows().empty());
}

TEST_F(WorkspaceModelTest, AReplacedDrawingGoesOnceTheRecordNamingTheNewOneIsStored) {
    model.reloadRows();
    model.loadNew();
    model.beginEditing();
    model.setText("pole", "P-7");
    const std::filesystem::path first = draftWithNewDrawing();
    ASSERT_TRUE(std::filesystem::is_regular_file(first));
    // The old bitmap may go only after the record naming the new one is stored; otherwise a failed
    // save would leave the record pointing at a file that is gone.
    const std::filesystem::path second = draftWithNewDrawing();
    ASSERT_NE(second, first);
    EXPECT_FALSE(std::filesystem::exists(first)) << "replaced by the stored draft";
    EXPECT_TRUE(std::filesystem::is_regular_file(second));

    // A bitmap another record names stays when this one replaces it.
    pole::Inspection other = database.createInspection();
    other.pole_number = "P-8";
    other.fields["drawing_path"] = second.string();
    database.saveDraft(other, {});
    const std::filesystem::path third = draftWithNewDrawing();
    EXPECT_TRUE(std::filesystem::is_regular_file(second)) << "still named by P-8";

    fillPassing();
    model.setDrawing("", false);
    model.completeSave();
    const std::filesystem::path saved = drawingFile();
    EXPECT_FALSE(std::filesystem::exists(third));
    EXPECT_TRUE(std::filesystem::is_regular_file(saved));

    // Reopened: the bitmap it was opened with may come back, so it stays
    // until the edit is saved; a discard takes the edit's bitmaps.
    model.loadExisting(model.record().id);
    model.beginEditing();
    model.setDrawing(pole::inspectionFieldText(model.record(), "drawing_strokes"), false);
    model.discard(false);
    EXPECT_TRUE(std::filesystem::is_regular_file(saved));
    model.loadExisting(model.record().id);
    model.beginEditing();
    model.setDrawing(pole::inspectionFieldText(model.record(), "drawing_strokes"), false);
    model.completeSave();
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_TRUE(std::filesystem::is_regular_file(drawingFile()));
    // The bitmap in second lies in this record's folder although only P-8 names it now, so two
    // files are expected. Both lists are sorted because a directory is read in no fixed order.
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(drawingFile().parent_path()))
        left.push_back(entry.path());
    std::sort(left.begin(), left.end());
    std::vector<std::filesystem::path> named = {second, drawingFile()};
    std::sort(named.begin(), named.end());
    EXPECT_EQ(left, named) << "only the bitmaps records name are left";
}

TEST_F(WorkspaceModelTest, AResumedDraftDiscardedRemovesTheBitmapsOfTheEditOnly) {
    model.reloadRows();
    model.loadNew();
    model.beginEditing();
    const std::filesystem::path opened = draftWithNewDrawing();
    model.discard(false);  // a new record: it goes with its bitmaps
    EXPECT_FALSE(std::filesystem::exists(opened));

    pole::Inspection left = database.createInspection();
    left.pole_number = "P-5";
    // Laid out by hand the way the model names its files, a folder per record id and a GUID in the
    // name, so the bitmap stands for one stored before this edit.
    const std::filesystem::path kept =
        folder / "media" / std::to_string(left.id) / ("tablet-drawing-" + pole::platform::newGuid() + ".bmp");
    std::filesystem::create_directories(kept.parent_path());
    std::ofstream(kept) << "BM";
    left.fields["drawing_path"] = kept.string();
    database.saveDraft(left, {});
    model.loadExisting(left.id);
    model.beginEditing();
    const std::filesystem::path edited = draftWithNewDrawing();
    // The model gives only the path here and the test writes the file. No save names it, so the
    // discard has to find it by other means than the record's field.
    const std::filesystem::path raster = model.newDrawingFile("tablet-raster-edit.bmp");
    std::ofstream(raster) << "BM";
    model.discard(false);
    EXPECT_FALSE(std::filesystem::exists(edited));
    EXPECT_FALSE(std::filesystem::exists(raster));
    EXPECT_TRUE(std::filesystem::is_regular_file(kept));
    EXPECT_EQ(drawingFile(), kept);
}

TEST_F(WorkspaceModelTest, BitmapsNoRecordNamesAreSweptUnlessTheirFolderIsHeld) {
    pole::Inspection named = database.createInspection();
    const std::filesystem::path media = folder / "media";
    const auto bitmap = [&](std::int64_t id, const std::string& stem) {
        const std::filesystem::path path = media / std::to_string(id) / (stem + pole::platform::newGuid() + ".bmp");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "BM";
        return path;
    };
    const std::filesystem::path stored = bitmap(named.id, "tablet-drawing-");
    named.fields["drawing_path"] = stored.string();
    database.saveDraft(named, {});
    // What writers killed before their record was stored leave.
    const std::vector<std::filesystem::path> gone = {bitmap(named.id, "tablet-drawing-"),
                                                     bitmap(named.id, "tablet-raster-edit-"),
                                                     bitmap(named.id, "tablet-raster-edit-" + pole::platform::newGuid() + "-"),
                                                     bitmap(named.id + 40, "tablet-drawing-")};
    // These are kept for one reason each: a record names the first, the second has no GUID, the
    // third has an x before it, and the fourth starts with another prefix.
    std::vector<std::filesystem::path> staying = {stored, media / std::to_string(named.id) / "tablet-drawing.bmp",
                                                  bitmap(named.id, "tablet-drawing-x"),
                                                  bitmap(named.id, "drawing-c-")};
    std::ofstream(staying[1]) << "BM";
    // Its name has the same form as one of those that go, so the hold on its folder is all that
    // keeps it.
    const std::filesystem::path held = bitmap(named.id + 41, "tablet-raster-edit-");
    staying.push_back(held);
    // A folder whose name is not a record id is left alone, even when the file in it is named like
    // a drawing of the workspace.
    std::filesystem::create_directories(media / "notes");
    staying.push_back(media / "notes" / ("tablet-drawing-" + pole::platform::newGuid() + ".bmp"));
    std::ofstream(staying.back()) << "BM";
    if (::geteuid() == 0) {  // someone else's bitmap (only root can make one here)
        staying.push_back(bitmap(named.id, "tablet-drawing-"));
        ASSERT_EQ(::chown(staying.back().c_str(), 65534, 65534), 0);
    }

    {
        // Another running program writing held.parent_path()'s drawing.
        const pole::platform::FolderHold writer(held.parent_path());
        // Building the model runs the sweep, so nothing is called on it. The hold ends with this
        // block, and the next model then finds the folder free.
        WorkspaceModel next{database, settings, folder.path()};
        for (const auto& path : gone) EXPECT_FALSE(std::filesystem::exists(path)) << path;
        for (const auto& path : staying) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
    WorkspaceModel later{database, settings, folder.path()};
    EXPECT_FALSE(std::filesystem::exists(held)) << "its writer ended without storing it";
}

TEST_F(WorkspaceModelTest, TheBitmapOfASaveKilledWhileWritingGoesWithTheNextWorkspace) {
    model.reloadRows();
    model.loadNew();
    model.beginEditing();
    // Saved once without a drawing, so the record has its row and the media folder gains no file;
    // the single file counted below comes from the killed save.
    ASSERT_TRUE(model.saveDraft());
    const std::filesystem::path media = folder / "media" / std::to_string(model.record().id);
    model.setDrawing(pole::inspectionFieldText(model.record(), "drawing_strokes"), false);
    // The save is ended partway while the test itself runs on, which leaves a bitmap that no
    // record names.
    ASSERT_TRUE(norv::test::killedWhileWriting(65536, [&] { model.saveDraft(); }));
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(media)) left.push_back(entry.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].filename().string().starts_with("tablet-drawing-{")) << left[0];
    WorkspaceModel next{database, settings, folder.path()};
    EXPECT_FALSE(std::filesystem::exists(left[0]));
}

TEST_F(WorkspaceModelTest, TheOpenRecordsUnstoredBitmapOutlivesAnotherWorkspacesSweep) {
    model.reloadRows();
    model.loadNew();
    model.beginEditing();
    const std::filesystem::path raster = model.newDrawingFile("tablet-raster-edit.bmp");
    std::ofstream(raster) << "BM";
    // The sweep runs here while the first model still has the record open; no record names the
    // raster, and only that open edit keeps it.
    WorkspaceModel second{database, settings, folder.path()};
    EXPECT_TRUE(std::filesystem::is_regular_file(raster)) << "not yet stored, but its record is open";
    model.setText("drawing_path", raster.string());
    ASSERT_TRUE(model.saveDraft());
    model.discard(false);
    EXPECT_FALSE(std::filesystem::exists(raster));
}

// A workspace starting in another program, its sweep held where it takes a
// record's folder, while this program stores the record naming its new
// bitmap and lets the folder go: the bitmap stays.
TEST_F(WorkspaceModelTest, ABitmapNamedWhileAnotherWorkspacesSweepWaitsForItsFolderStays) {
    pole::Inspection record = database.createInspection();
    const std::filesystem::path media = folder / "media" / std::to_string(record.id);
    std::filesystem::create_directories(media);
    const std::filesystem::path data = folder.path();
    norv::test::HeldChild sweep(media, norv::test::HoldPoint::beforeSweepTakes, [&] {
        pole::Database own(data / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false);
        const WorkspaceModel next{own, settings, data};
    });
    // Kept in an optional so that reset() can release the folder in mid-test, at the exact point
    // the order needs.
    std::optional<pole::platform::FolderHold> writer(std::in_place, media);
    const std::filesystem::path bitmap = media / ("tablet-drawing-" + pole::platform::newGuid() + ".bmp");
    std::ofstream(bitmap) << "BM";
    sweep.resume();
    ASSERT_TRUE(sweep.held());
    // The record is stored while the hold is still on. A sweep that had read the names before
    // waiting would take the bitmap for one that no record names, so it must read them once it has
    // the folder.
    record.fields["drawing_path"] = bitmap.string();
    database.saveDraft(record, {});
    writer.reset();
    sweep.resume();
    ASSERT_EQ(sweep.finish(), 0);
    EXPECT_TRUE(std::filesystem::exists(bitmap));
}

}  // namespace
