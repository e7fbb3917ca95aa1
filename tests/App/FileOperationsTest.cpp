/*
 * Checks the backup, restore and export operations without opening a window: the table that
 * describes the kinds, the two guards on a chosen path, and then real runs on a database in a
 * temporary folder. The guard tests turn a thrown error into its text, with "(no error)" for a
 * call that returned. The runs share Store, which owns the folder and the open database and packs
 * what an operation needs into a FileWork. Results are read back from outside, by record digest,
 * by the sqlite helper or by python3.
 */
#include "App/FileOperations.h"
#include "Configuration/Folders.h"
#include "Records/Database.h"
#include "RecordingAccessEngine.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using norv::test::refusalOf;
using norv::test::runCommand;
using norv::test::shellQuote;
using norv::test::sqlite;
using norv::test::TempDir;
using norv::test::writeFile;
using pole::FileOperation;

// The tests compare these refusals as whole texts, so a change of wording in the program has to be
// repeated here.
constexpr const char* wrongExtension = "Select a filename with the displayed file extension.";
constexpr const char* liveFile = "Choose a file other than the live database or settings.xml.";

// Looks a kind up by its enum value and finds it again by its word, so the two directions cannot
// drift apart.
TEST(FileOperations, EachKindNamesItsDialogAndResult) {
    struct Case {
        FileOperation kind;
        std::string_view word;
        bool open;
        std::string_view typeName, pattern, title, resultTitle, proposed;
        bool exports;
    };
    const std::vector<Case> cases = {
        {FileOperation::Backup, "backup", false, "DWKS NORV backup", "*.norvbackup", "Save database backup", "Backup saved",
         "DWKS NORV Records.norvbackup", false},
        {FileOperation::Restore, "restore", true, "DWKS NORV backup", "*.norvbackup", "Select DWKS NORV backup", "Restore complete",
         "DWKS NORV Records.norvbackup", false},
        {FileOperation::Excel, "excel", false, "Excel workbook", "*.xlsx", "Export Excel workbook", "Export saved", "DWKS NORV Records.xlsx", true},
        {FileOperation::Access, "access", false, "Microsoft Access database", "*.accdb", "Export Microsoft Access database", "Export saved",
         "DWKS NORV Records.accdb", true},
        {FileOperation::GeoPackage, "gpkg", false, "GeoPackage", "*.gpkg", "Export GeoPackage", "Export saved", "DWKS NORV Records.gpkg", true},
    };
    for (const Case& c : cases) {
        const pole::TransferKind& kind = pole::transferKind(c.kind);
        EXPECT_EQ(kind.word, c.word);
        EXPECT_EQ(pole::fileOperationFor(c.word), c.kind) << c.word;
        EXPECT_EQ(kind.open, c.open) << c.word;
        EXPECT_EQ(kind.typeName, c.typeName) << c.word;
        EXPECT_EQ(kind.pattern, c.pattern) << c.word;
        // The extension is held without its dot: "*." and "xlsx" give the pattern "*.xlsx".
        EXPECT_EQ("*." + std::string(kind.extension), c.pattern) << c.word;
        EXPECT_EQ(kind.title, c.title) << c.word;
        EXPECT_EQ(kind.resultTitle, c.resultTitle) << c.word;
        EXPECT_EQ(pole::proposedTransferName(c.kind), c.proposed) << c.word;
        EXPECT_EQ(kind.exports, c.exports) << c.word;
    }
    // A number that names no kind is a programming error and throws, while an unknown word is an
    // ordinary answer, nullopt. "Backup" is unknown because words are matched with their case.
    for (int kind : {-1, 5})
        EXPECT_THROW(pole::transferKind(static_cast<FileOperation>(kind)), std::invalid_argument) << kind;
    for (const char* word : {"pdf", "Backup", ""}) EXPECT_EQ(pole::fileOperationFor(word), std::nullopt) << word;
}

// Letter case does not matter, and the last extension decides: "out.xlsx.csv" counts as csv.
// "/tmp/.xlsx" is refused because a name that merely starts with a dot has no extension, which is
// also how std::filesystem reads it.
TEST(FileOperations, TheChosenFileMustCarryTheKindsExtension) {
    struct Case {
        const char* path;
        FileOperation kind;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"/tmp/out.xlsx", FileOperation::Excel, true},
        {"/tmp/OUT.XLSX", FileOperation::Excel, true},
        {"/tmp/out.csv", FileOperation::Excel, false},
        {"/tmp/out", FileOperation::Excel, false},
        {"/tmp/out.", FileOperation::Excel, false},
        {"/tmp/out.xlsx.csv", FileOperation::Excel, false},
        {"/tmp/out.xls", FileOperation::Excel, false},
        {"/tmp/.xlsx", FileOperation::Excel, false},
        {"/tmp/records.NorvBackup", FileOperation::Backup, true},
        {"/tmp/records.norvbackup", FileOperation::Restore, true},
        {"/tmp/records.xlsx", FileOperation::Restore, false},
        {"/tmp/a.accdb", FileOperation::Access, true},
        {"/tmp/a.gpkg", FileOperation::GeoPackage, true},
        {"/tmp/a.gpkg", FileOperation::Access, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::checkTransferExtension(c.path, c.kind); }),
                  c.accepted ? "(no error)" : wrongExtension)
            << c.path << " kind " << pole::transferKind(c.kind).word;
    }
}

// A live file has to be recognised by the file a path reaches, not by its spelling, or a backup
// could overwrite the database it is reading. The same file is therefore offered directly, through
// ".." and through a link.
TEST(FileOperations, TheLiveDatabaseAndSettingsFileAreRefused) {
    TempDir data;
    const fs::path database = data / "inspections.sqlite3";
    const fs::path settings = data / "settings.xml";
    writeFile(database, "db");
    writeFile(settings, "<x/>");
    // The folder must exist for "sub/.." to lead back to the data folder on disk.
    fs::create_directories(data / "sub");
    TempDir links;
    // Makes links/data/settings.xml a second name for the live settings file, with no part of the
    // data folder's own path in it.
    fs::create_directory_symlink(data.path(), links / "data");
    struct Case {
        fs::path chosen;
        bool refused;
    };
    const std::vector<Case> cases = {
        {database, true},
        {settings, true},
        {data / "sub" / ".." / "inspections.sqlite3", true},
        {links / "data" / "settings.xml", true},
        {data / "inspections.sqlite3.norvbackup", false},
        {data / "other.norvbackup", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::refuseLiveFile(c.chosen, database, settings); }),
                  c.refused ? liveFile : "(no error)")
            << c.chosen;
    }
}

// A data folder with an open database.
struct Store {
    // Stores a record that differs from the others just in pole number and completion, and answers
    // it as the database loads it back. The id is read after the save, because a record not yet
    // stored has id 0.
    pole::Inspection add(const std::string& number, bool complete) {
        pole::Inspection record = db->createInspection();
        record.pole_number = number;
        record.header.customer = "Co";
        record.header.job_number = "A-1";
        record.header.inspector = "Pat Lee";
        record.header.weather = "Sunny";
        record.header.location = "Elm St";
        record.header.map_number = "M-1";
        record.fields = {{"vintage", "1975"}, {"species", "SP"}, {"preservative", "CCA"},
                         {"class", "4"},      {"height", "40"},  {"original", "40"}};
        record.inspection_methods = {"Sound & Bore"};
        if (complete) {
            db->completeInspection(record);
        } else {
            db->saveInspection(record);
        }
        return db->loadInspection(record.id);
    }
    // The record list is searched at the moment of the call, so ask for new work after adding or
    // deleting records. Without an argument the system's own Access engine is used.
    pole::FileWork work(pole::platform::AccessEngine& engine = pole::platform::systemAccessEngine()) {
        return pole::FileWork{*db, data.path(), pole::assetsDirectory(), db->searchInspections(""), engine};
    }

    // Declared before the database so that it is destroyed after it: the folder must outlast the
    // open file inside it.
    TempDir data;
    std::unique_ptr<pole::Database> db =
        std::make_unique<pole::Database>(data / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", true);
};

TEST(FileOperations, BackupThenRestoreGivesBackTheSameRecords) {
    Store store;
    const pole::Inspection first = store.add("P-1", true);
    store.add("P-2", false);
    store.db->savePhoto(first, 1, {"image/jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0x01}});
    // Taken after the last change that belongs in the backup, since the restored records are
    // measured against it.
    const std::string digest = store.db->recordDigest();
    const fs::path backup = store.data / "out" / "records.norvbackup";
    fs::create_directories(backup.parent_path());

    pole::runFileOperation(FileOperation::Backup, backup, store.work());
    ASSERT_TRUE(fs::is_regular_file(backup));
    // One record is deleted behind the open database's back and another is added, so the restore
    // has to bring back P-2 and also drop P-3.
    sqlite(store.data / "inspections.sqlite3", "DELETE FROM inspections WHERE pole_number='P-2'");
    store.add("P-3", true);
    // Without this difference the equality after the restore would hold even if the restore did
    // nothing.
    ASSERT_NE(store.db->recordDigest(), digest);

    pole::runFileOperation(FileOperation::Restore, backup, store.work());
    EXPECT_EQ(store.db->recordDigest(), digest);
}

TEST(FileOperations, ExportsWriteTheirFilesFromTheLoadedRecords) {
    Store store;
    store.add("P-1", true);
    store.add("P-2", true);
    store.add("P-3", false);
    const fs::path workbook = store.data / "records.xlsx";
    pole::runFileOperation(FileOperation::Excel, workbook, store.work());
    // A workbook is a zip archive, so python's archive test shows that it was written whole.
    const auto zip = runCommand("python3 -m zipfile -t " + shellQuote(workbook.string()));
    EXPECT_EQ(zip.exitCode, 0) << zip.output;

    const fs::path package = store.data / "records.gpkg";
    pole::runFileOperation(FileOperation::GeoPackage, package, store.work());
    EXPECT_EQ(sqlite(package, "SELECT table_name FROM gpkg_contents WHERE data_type='features'"), "Inspections\n");
    EXPECT_EQ(sqlite(package, "SELECT count(*) FROM \"Inspections\""), "3\n") << "the definition asks for every record";

    // Access goes through the engine; this system's reports it missing.
    const fs::path access = store.data / "records.accdb";
    // The refusal must come without leaving an empty or partial file at the chosen path.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::runFileOperation(FileOperation::Access, access, store.work()); }),
              "Microsoft Access data components are unavailable.");
    EXPECT_FALSE(fs::exists(access));
    // The same export with an engine that records what it is asked to do, so the path past the
    // missing components is tested too.
    norv::test::RecordingAccessEngine engine;
    pole::runFileOperation(FileOperation::Access, access, store.work(engine));
    EXPECT_FALSE(engine.transcript.empty());
    EXPECT_TRUE(fs::is_regular_file(access)) << "the engine made the file";
}

// A draft goes before a completed record even when the completed one is newer: of D-1, C-1, D-2
// and C-2, stored in that order, D-2 is chosen and not C-2.
TEST(FileOperations, TheRecordAfterARestore) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> records;  // pole number, completed
        std::string expected;                                 // pole number, empty for a new record
    };
    const std::vector<Case> cases = {
        {"the newest draft", {{"D-1", false}, {"C-1", true}, {"D-2", false}, {"C-2", true}}, "D-2"},
        {"else the newest record", {{"C-1", true}, {"C-2", true}}, "C-2"},
        {"else a new record", {}, ""},
    };
    for (const Case& c : cases) {
        // A store for each case, so that records of the case before cannot be picked.
        Store store;
        for (const auto& [number, complete] : c.records) store.add(number, complete);
        const pole::Inspection record = pole::restoredRecord(*store.db);
        EXPECT_EQ(record.pole_number, c.expected) << c.name;
        if (c.expected.empty()) {
            // An id of 0 tells that the record was made new and has no row yet.
            EXPECT_EQ(record.id, 0) << c.name;
        }
    }
}

}  // namespace
