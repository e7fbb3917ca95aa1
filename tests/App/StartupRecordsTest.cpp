/*
 * Tests the choice of the current record and the import of reference data directly on a database
 * file, without a window. StartupStore joins a temporary database to the HandheldRecord that owns
 * the current record; opened() runs the start-up step over them and returns the result. Tests then
 * compare that record with what the file holds, read separately through sqlite(). The mode switch
 * and the two import functions are called on the database itself.
 */
#include "App/StartupRecords.h"
#include "App/HandheldRecord.h"
#include "Platform/KnownFolders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using pole::Inspection;
using pole::InspectionStatus;
using norv::test::TempDir;

using norv::test::sqlite;

// A database whose new records carry `inspector`, and the owner of the
// current record over it.
struct StartupStore {
    // `file` can be used here because it is declared before `database`, and members are
    // initialised in order of declaration.
    explicit StartupStore(const std::string& inspector = "")
        : database(std::make_unique<pole::Database>(file, inspector, "Eastern Standard Time", true)) {}
    // The full content of the table as text, for comparing before and after: a change in any
    // column shows, also in one that no test names.
    std::string rows() { return sqlite(file, "SELECT * FROM inspections ORDER BY id"); }
    // The current record as start-up leaves it.
    Inspection opened(const pole::DeviceSettings& settings) {
        pole::openStartupRecord(owner, *database, settings);
        return owner.record();
    }

    // HandheldRecord needs somewhere to report its saves. These tests judge a save by the file and
    // by stored(), so the reports are dropped.
    struct Unheard final : pole::SaveReport {
        void saved(const std::string&) override {}
        void failed(const std::string&, bool) override {}
    };

    // The order of these members matters. They are destroyed from the last to the first: the owner
    // goes before the database it reaches through its lambda, and the database is closed before
    // its folder goes.
    TempDir dir;
    fs::path file = dir / "inspections.sqlite3";
    std::unique_ptr<pole::Database> database;
    Unheard report;
    pole::HandheldRecord owner{[this] { return database.get(); }, report};
};

pole::DeviceSettings settingsFor(const std::string& inspector) {
    pole::DeviceSettings settings;
    settings.inspector = inspector;
    settings.customer = "Marsh County Power";
    return settings;
}

// Stores a record, fills it in and completes it, then reads it back so that the caller gets the
// database's copy. The inspector is "Pat Lee" whatever name the database was opened with.
Inspection completed(pole::Database& database) {
    Inspection record = database.createInspection();
    record.header.job_number = "A-1";
    record.header.inspector = "Pat Lee";
    record.header.weather = "Sunny";
    record.header.location = "Elm St";
    record.pole_number = "P-100";
    record.fields = {{"vintage", "1975"}, {"species", "SP"}, {"preservative", "CCA"},
                     {"class", "4"},      {"height", "40"},  {"original", "40"}};
    record.inspection_methods = {"Sound & Bore"};
    database.completeInspection(record);
    return database.loadInspection(record.id);
}

TEST(StartupRecord, EmptyDatabaseGivesAnUnsavedRecordWithTheSettingsCustomerAndInspector) {
    // The blank name is expected back unchanged as three spaces: a new record takes the settings'
    // inspector as it stands.
    for (const char* inspector : {"Jo Park", "   "}) {
        StartupStore store;
        const Inspection current = store.opened(settingsFor(inspector));
        // Id 0 marks a record that has not been stored, and the count below confirms that nothing
        // was written.
        EXPECT_EQ(current.id, 0);
        EXPECT_EQ(current.header.customer, "Marsh County Power");
        EXPECT_EQ(current.header.inspector, inspector);
        EXPECT_EQ(sqlite(store.file, "SELECT count(*) FROM inspections"), "0\n");
    }
}

TEST(StartupRecord, DraftWithABlankInspectorIsFilledAndSaved) {
    StartupStore store;
    const Inspection done = completed(*store.database);
    Inspection draft = store.database->createInspection();
    // A space and a tab count as blank, just like an empty name.
    draft.header.inspector = " \t";
    store.database->saveInspection(draft);
    completed(*store.database);  // newer than the draft, still not chosen

    const Inspection current = store.opened(settingsFor("Jo Park"));
    EXPECT_EQ(current.id, draft.id);
    EXPECT_EQ(current.header.inspector, "Jo Park");
    EXPECT_TRUE(store.owner.stored());
    // sqlite separates columns with a bar, so a draft with id 2 is expected as "2|Jo Park". This
    // reads the file, where the checks above read the record in memory.
    EXPECT_EQ(sqlite(store.file, "SELECT id, inspector FROM inspections WHERE status='Draft'"),
              std::to_string(draft.id) + "|Jo Park\n");
    // The fill must reach the draft alone; a completed record keeps its own name.
    EXPECT_EQ(store.database->loadInspection(done.id).header.inspector, "Pat Lee");
}

TEST(StartupRecord, RecordsAreLeftAloneWhenNothingNeedsFilling) {
    struct Case {
        const char* name;
        bool draft;
        std::string recordInspector;
        std::string settingsInspector;
    };
    // Filling takes a draft, a blank name in it and a name in the settings. Each case lacks one of
    // the three.
    const Case cases[] = {
        {"completed record with a blank inspector", false, "", "Jo Park"},
        {"draft, no inspector in the settings", true, "", ""},
        {"draft with its own inspector", true, "Pat Lee", "Jo Park"},
    };
    for (const Case& c : cases) {
        StartupStore store;
        Inspection record = c.draft ? store.database->createInspection() : completed(*store.database);
        if (c.draft) {
            record.header.inspector = c.recordInspector;
            store.database->saveInspection(record);
        } else {
            // The blank is written straight into the file, because completed() puts in a name of
            // its own.
            sqlite(store.file, "UPDATE inspections SET inspector='" + c.recordInspector + "'");
        }
        // Taken after the preparation, so a difference later can come from opened() alone.
        const std::string before = store.rows();
        const Inspection current = store.opened(settingsFor(c.settingsInspector));
        EXPECT_EQ(current.id, record.id) << c.name;
        EXPECT_EQ(current.header.inspector, c.recordInspector) << c.name;
        EXPECT_EQ(store.rows(), before) << c.name;
    }
}

TEST(StartupRecord, WithoutADraftTheNewestSavedRecordIsCurrent) {
    StartupStore store("Pat Lee");
    completed(*store.database);
    // Both records are completed and alike in content, so the one stored last has to be told by
    // its id.
    const Inspection newest = completed(*store.database);
    EXPECT_EQ(store.opened(settingsFor("Jo Park")).id, newest.id);
}

TEST(ModeSwitchRecord, DraftThenSameRecordThenOldestThenNew) {
    struct Case {
        const char* name;
        int completedRecords;
        bool draft;
        int currentIndex;  // index of the completed record made current; -1: an unknown id
        int expectedIndex;  // -1: the draft; -2: a default record
    };
    // The cases follow the order of choice. With three saved records and current index 1, done[1]
    // is expected; with an unknown id the choice falls back to done[0], the oldest.
    const Case cases[] = {
        {"a draft wins over the current record", 2, true, 1, -1},
        {"the current saved record is read again", 3, false, 1, 1},
        {"an unknown current record gives the oldest", 3, false, -1, 0},
        {"nothing saved gives a new record", 0, false, -1, -2},
    };
    for (const Case& c : cases) {
        StartupStore store("Pat Lee");
        std::vector<Inspection> done;
        for (int i = 0; i < c.completedRecords; ++i) done.push_back(completed(*store.database));
        std::optional<Inspection> draft;
        if (c.draft) draft = store.database->createInspection();
        Inspection current;
        if (c.currentIndex >= 0) {
            current = done[static_cast<std::size_t>(c.currentIndex)];
            current.notes = "stale copy";  // the database's own copy comes back
        } else {
            // The cases store three records at most, so no record has this id.
            current.id = 9999;
        }
        const Inspection settled = pole::modeSwitchRecord(*store.database, current);
        if (c.expectedIndex == -1) {
            EXPECT_EQ(settled.id, draft->id) << c.name;
        } else if (c.expectedIndex == -2) {
            // With nothing saved, the unknown id 9999 must not survive: the result is a default
            // record with id 0.
            EXPECT_EQ(settled.id, 0) << c.name;
            EXPECT_EQ(settled.status, Inspection{}.status) << c.name;
        } else {
            EXPECT_EQ(settled.id, done[static_cast<std::size_t>(c.expectedIndex)].id) << c.name;
            EXPECT_NE(settled.notes, "stale copy") << c.name;
        }
    }
}

TEST(StartupReferenceData, BrandCatalogsAreImportedTogetherOrNotAtAll) {
    TempDir program;
    const fs::path shipped = pole::platform::programFolder();
    fs::copy_file(shipped / "SpeciesBrands.xml", program / "SpeciesBrands.xml");
    StartupStore store;
    const auto count = [&store] { return sqlite(store.file, "SELECT count(*) FROM reference_sets"); };
    // The count before the import is kept and compared, so the test does not depend on how many
    // sets a new database has.
    const std::string before = count();
    // The species file is there and the preservatives file is not. The call must throw with a
    // reason and leave the count as it was, so half an import is never kept.
    EXPECT_FALSE(norv::test::refusalOf<std::runtime_error>([&] { pole::installBrandCatalogs(*store.database, program.path()); }).empty());
    EXPECT_EQ(count(), before) << "no species without the preservatives";

    fs::copy_file(shipped / "TreatBrands.xml", program / "TreatBrands.xml");
    pole::installBrandCatalogs(*store.database, program.path());
    EXPECT_NE(count(), before);
}

// The folder exists but is empty, so the missing file itself is the reason for the exception.
TEST(StartupReferenceData, MissingCircumferenceReferenceThrows) {
    StartupStore store;
    TempDir empty;
    EXPECT_FALSE(
        norv::test::refusalOf<std::runtime_error>([&] { pole::installCircumferenceReference(*store.database, empty.path()); }).empty());
}

}  // namespace
