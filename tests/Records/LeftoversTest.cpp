#include "BackupTestSupport.h"
#include "HeldChild.h"
#include "Platform/FolderSweep.h"
#include "Records/Leftovers.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>

#include <unistd.h>

namespace {

using norv::test::StoreFixture;
using norv::test::TempDir;
using norv::test::writeFile;

std::string guid(int n) { return fmt::format("{{{:08}-0000-4000-8000-00000000000A}}", n); }

// What interrupted restores and imports leave goes; what a record points
// into, and anything not named like those leftovers, stays.
TEST(Leftovers, SweepRemovesWhatNoRecordUses) {
    StoreFixture store;
    TempDir outside;
    const auto media = store.dir / "media";
    std::filesystem::create_directories(outside / "restored");
    writeFile(outside / "restored/x.bin", "elsewhere");
    struct Planted {
        std::string path;  // below the data folder; a trailing "/" makes a folder
        bool kept;
        const char* why;
    };
    const Planted planted[] = {
        {"media/restored-" + guid(1) + "/asset-1.bin", true, "a record's photo is in it"},
        {"media/restored-" + guid(2) + "/", true, "a record's drawing path relative to the data folder"},
        {"media/sync-import-" + guid(3) + "/media/restored-" + guid(4) + "/asset-1.bin", true,
         "a record's photo two folders down"},
        {"media/restored-" + guid(5) + "/", true, "a record's path that goes through .."},
        {"media/restored-" + guid(6) + "/asset-1.bin", false, "no record uses it"},
        {"media/sync-import-" + guid(7) + "/stage.sqlite3", false, "an import that did not finish"},
        {"media/sync-import-" + guid(7) + "/stage.sqlite3-wal", false, "an import that did not finish"},
        {"media/restored-" + guid(8), true, "a file, not a folder"},
        {"media/restored-later/asset-1.bin", true, "not a name of ours"},
        {"media/17/tablet-drawing-" + guid(9) + ".bmp", true, "a record's drawing folder"},
        {"media/a.jpg", true, "a media file"},
        {"inspections-" + guid(10) + ".sqlite3", false, "a staged restore copy"},
        {"inspections-" + guid(10) + ".sqlite3-journal", false, "its journal"},
        {"inspections-" + guid(11) + ".sqlite3-wal", false, "a sidecar whose copy is gone"},
        {"inspections.pre-cleanup-" + guid(12) + ".sqlite3", true, "a migration snapshot"},
        {"other-" + guid(13) + ".sqlite3", true, "another file's name"},
        {"inspections-" + guid(14) + ".sqlite3.bak", true, "another extension"},
        {"media/17/calculator-" + guid(20) + ".bmp", true, "a record's calculator bitmap"},
        {"media/17/calculator-" + guid(21) + ".bmp", false, "a calculator bitmap no record names"},
        {"media/18/calculator-" + guid(22) + "-" + guid(23) + ".bmp", false, "a calculator bitmap's temporary"},
        {"media/18/drawing-a-" + guid(24) + ".bmp", false, "a drawing bitmap's temporary"},
        {"media/18/drawing-b.bmp", true, "a drawing bitmap no record names yet"},
        {"media/18/calculator-" + guid(25) + ".bmp", true, "named by a record under the data folder's old root"},
        {"media/18/calculator-" + guid(26) + ".bmp/", true, "a folder"},
        {"media/calculator-" + guid(27) + ".bmp", true, "not in a record's folder"},
        {"media/notes/calculator-" + guid(28) + ".bmp", true, "not in a record's folder"},
        {"media/19/calculator-" + guid(29) + ".jpg", true, "another extension"},
    };
    for (const auto& entry : planted) {
        const auto path = store.dir / entry.path;
        const bool folder = entry.path.ends_with("/");
        std::filesystem::create_directories(folder ? path : path.parent_path());
        if (!folder) writeFile(path, "x");
    }
    std::filesystem::create_directory_symlink(outside / "restored", media / ("restored-" + guid(15)));
    store.query(fmt::format(
        "INSERT INTO inspections(uuid,created_local,customer,photo1,drawing_path,photo3,photo2) VALUES"
        "('{{A}}','t','Co','{0}/restored-{1}/asset-1.bin','media/restored-{2}/diagram-1.bin',NULL,NULL),"
        "('{{B}}','t','Co',NULL,NULL,'{0}/sync-import-{3}/media/restored-{4}/asset-1.bin',"
        "'{0}/restored-{6}/../restored-{5}/asset-2.bin')",
        media.string(), guid(1), guid(2), guid(3), guid(4), guid(5), guid(6)));
    store.query(fmt::format("INSERT INTO inspections(uuid,created_local,customer,drawing_path) VALUES"
                            "('{{C}}','t','Co','{0}/17/calculator-{1}.bmp'),"
                            "('{{D}}','t','Co','/mnt/old/Ardvane/media/18/calculator-{2}.bmp')",
                            media.string(), guid(20), guid(25)));

    store.db().sweepLeftovers();
    for (const auto& entry : planted) {
        SCOPED_TRACE(entry.path + ": " + entry.why);
        EXPECT_EQ(std::filesystem::exists(store.dir / entry.path), entry.kept);
    }
    EXPECT_FALSE(std::filesystem::exists(media / ("restored-" + guid(6))));
    EXPECT_FALSE(std::filesystem::exists(media / ("sync-import-" + guid(7))));
    // A link is left alone, and so is what it points at.
    EXPECT_TRUE(std::filesystem::is_symlink(media / ("restored-" + guid(15))));
    EXPECT_EQ(norv::test::readFile(outside / "restored/x.bin"), "elsewhere");
    EXPECT_TRUE(std::filesystem::exists(store.file));
}

TEST(Leftovers, NothingMovesBehindAMissingOrRedirectedMediaFolder) {
    StoreFixture store;
    EXPECT_NO_THROW(store.db().sweepLeftovers());
    TempDir elsewhere;
    std::filesystem::create_directories(elsewhere / ("restored-" + guid(1)));
    std::filesystem::create_directory_symlink(elsewhere.path(), store.dir / "media");
    store.db().sweepLeftovers();
    EXPECT_TRUE(std::filesystem::exists(elsewhere / ("restored-" + guid(1))));
}

// A backup to the same target still running in another process (stopped in
// its write) keeps its temporary; once that writer is killed, its temporary
// goes.
TEST(Leftovers, ALiveWritersTemporaryStaysAKilledOnesGoes) {
    TempDir data;
    const auto database = norv::test::newDatabaseFile(data);
    norv::test::sqlite(database, "INSERT INTO inspections(uuid,created_local,customer,drawing_data) "
                                 "VALUES('{A}','t','Co',randomblob(1048576))");
    TempDir backups;
    const auto target = backups / "records.norvbackup";
    norv::test::StoppedWriter live(64 * 1024, [&] {
        pole::Database(database, "Pat", norv::test::zone, false).createBackup(target);
    });
    ASSERT_TRUE(live.stopped());
    const auto before = norv::test::listing(backups.path());
    ASSERT_TRUE(before.starts_with("records-{")) << "[" << before << "]";

    pole::removeTemporariesOf(target);
    EXPECT_EQ(norv::test::listing(backups.path()), before);
    live.kill();
    pole::removeTemporariesOf(target);
    EXPECT_EQ(norv::test::listing(backups.path()), "");
}

// A record folder held by a drawing save keeps its bitmaps, and a restore's
// or import's held media folder keeps its copies, until the holds end.
TEST(Leftovers, HeldFoldersKeepTheirLeftovers) {
    StoreFixture store;
    const auto media = store.dir / "media";
    const std::string bitmap = "18/calculator-" + guid(1) + ".bmp";
    const std::string copy = "sync-import-" + guid(2);
    std::filesystem::create_directories(media / "18");
    std::filesystem::create_directories(media / copy);
    writeFile(media / bitmap, "x");
    {
        const pole::platform::FolderHold drawing(media / "18");
        const pole::platform::FolderHold import(media);
        store.db().sweepLeftovers();
        EXPECT_TRUE(std::filesystem::exists(media / bitmap));
        EXPECT_TRUE(std::filesystem::exists(media / copy));
    }
    {
        const pole::platform::FolderHold drawing(media / "18");
        store.db().sweepLeftovers();
        EXPECT_TRUE(std::filesystem::exists(media / bitmap));
        EXPECT_FALSE(std::filesystem::exists(media / copy));
    }
    store.db().sweepLeftovers();
    EXPECT_FALSE(std::filesystem::exists(media / bitmap));
}

// Only the current user's temporaries are swept: another user's, in a
// shared folder, stay (root makes that user's file).
TEST(Leftovers, AnotherUsersTemporariesStay) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    TempDir folder;
    const auto target = folder / "records.norvbackup";
    const std::string mine = "records-" + guid(1) + ".norvbackup";
    const std::string theirs = "records-" + guid(2) + ".norvbackup";
    writeFile(folder / mine, "mine");
    writeFile(folder / theirs, "theirs");
    ASSERT_EQ(::chown((folder / theirs).c_str(), 4321, 4321), 0);

    pole::removeTemporariesOf(target);
    EXPECT_EQ(norv::test::listing(folder.path()), theirs + "\n");

    // The same for media copies (folders) and drawing leftovers (files).
    StoreFixture store;
    const auto media = store.dir / "media";
    const std::string paths[] = {"restored-" + guid(3), "restored-" + guid(4), "18/drawing-a-" + guid(5) + ".bmp",
                                 "18/drawing-a-" + guid(6) + ".bmp"};
    std::filesystem::create_directories(media / paths[0] / "inner");
    std::filesystem::create_directories(media / paths[1] / "inner");
    std::filesystem::create_directories(media / "18");
    writeFile(media / paths[2], "x");
    writeFile(media / paths[3], "x");
    for (const auto& path : {paths[1], paths[3]}) ASSERT_EQ(::chown((media / path).c_str(), 4321, 4321), 0);
    store.db().sweepLeftovers();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::filesystem::exists(media / paths[i]), i % 2 == 1) << paths[i];
}

// A writer in this process and a sweep in another: the writer holds the
// folder while its entry lies there unnamed; the sweep is held where it
// takes the folder while the writer names the entry in a record and lets
// the folder go. What the record names then stays.
TEST(Leftovers, AnEntryNamedWhileTheSweepWaitsForItsFolderStays) {
    struct Case {
        std::string folder;  // below the media folder
        std::string entry;   // a trailing "/" makes a folder
        const char* column;
    };
    const Case cases[] = {
        {"", "sync-import-" + guid(1) + "/", "photo1"},
        {"", "restored-" + guid(2) + "/", "drawing_path"},
        {"18", "calculator-" + guid(3) + ".bmp", "drawing_path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        StoreFixture store;
        const auto folder = c.folder.empty() ? store.dir / "media" : store.dir / "media" / c.folder;
        const auto entry = folder / c.entry;
        std::filesystem::create_directories(folder);
        const auto file = store.file;
        norv::test::HeldChild sweep(folder, norv::test::HoldPoint::beforeSweepTakes, [&file] {
            pole::Database(file, "Pat Lee", "Eastern Standard Time", false).sweepLeftovers();
        });
        std::optional<pole::platform::FolderHold> writer(std::in_place, folder);
        if (c.entry.ends_with("/")) {
            std::filesystem::create_directories(entry);
            writeFile(entry / "asset-1.bin", "x");
        } else {
            writeFile(entry, "x");
        }
        sweep.resume();
        ASSERT_TRUE(sweep.held());
        const auto stored = c.entry.ends_with("/") ? entry / "asset-1.bin" : entry;
        store.query(fmt::format("INSERT INTO inspections(uuid,created_local,customer,{}) VALUES('{{A}}','t','Co','{}')",
                                c.column, stored.lexically_normal().string()));
        writer.reset();
        sweep.resume();
        ASSERT_EQ(sweep.finish(), 0);
        EXPECT_TRUE(std::filesystem::exists(stored));
    }
}

// A writer that comes while a sweep has a folder of many leftovers gets the
// folder at the sweep's next step, not once the sweep has gone through them
// all; the rest goes at the next sweep.
TEST(Leftovers, AWriterWaitsForOneStepOfTheSweepOnly) {
    StoreFixture store;
    const auto folder = store.dir / "media/18";
    std::filesystem::create_directories(folder);
    constexpr int leftovers = 300;
    for (int n = 0; n < leftovers; ++n) writeFile(folder / ("calculator-" + guid(n) + ".bmp"), "x");
    const auto count = [&folder] {
        return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder),
                                              std::filesystem::directory_iterator()));
    };
    const auto file = store.file;
    int leftAtHold = -1;
    EXPECT_EQ(norv::test::writerBesideSweep(
                  folder, [&file] { pole::Database(file, "Pat Lee", "Eastern Standard Time", false).sweepLeftovers(); },
                  [&] { leftAtHold = count(); }),
              0);
    EXPECT_EQ(leftAtHold, leftovers);
    store.db().sweepLeftovers();
    EXPECT_EQ(count(), 0);
}

}  // namespace
