/*
 * Copies one live SQLite database over another and checks what the destination holds afterwards,
 * both when the copy succeeds and when it is stopped. Failures are provoked by a read-only
 * destination, by using one connection for both sides and by a layer that makes writes fail; the
 * caller's message and the captured log are checked separately. The last test empties the photo
 * columns of a single record. Results are read back from the files, apart from the connections
 * under test.
 */
#include "Records/ColumnGroups.h"
#include "Records/Database.h"
#include "Records/DatabaseCopy.h"
#include "Records/Statement.h"
#include "FailingWrites.h"
#include "RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using norv::test::sqlite;

// The caller's flags decide whether a missing file is created; both uses here leave out
// SQLITE_OPEN_CREATE, so the target has to exist already.
pole::ConnectionHandle open(const std::filesystem::path& path, int flags) {
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(path.string().c_str(), &raw, flags, nullptr);
    // SQLite usually hands back a connection even when opening fails, and it must still be closed.
    // The handle therefore takes it before the result is checked, and it stays open while the
    // message is read for the exception.
    pole::ConnectionHandle handle(raw);
    if (result != SQLITE_OK) throw std::runtime_error(pole::databaseMessage(raw));
    return handle;
}

TEST(CopyDatabase, ReplacesTheWholeDestination) {
    norv::test::TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    pole::execSql(database.connection(), "INSERT INTO timesheet_employees(name) VALUES('Ann')");
    const auto target = dir / "copy.sqlite3";
    // The target starts as a valid database with a table of its own, which has to be gone after
    // the copy: the schemas are compared as a whole.
    sqlite(target, "CREATE TABLE old(x); INSERT INTO old VALUES(1)");
    {
        // The inner block closes the destination before the file is read back.
        auto destination = open(target, SQLITE_OPEN_READWRITE);
        pole::copyDatabase(destination.get(), database.connection());
    }
    EXPECT_EQ(sqlite(target, ".schema"), sqlite(dir / "inspections.sqlite3", ".schema"));
    EXPECT_EQ(sqlite(target, "SELECT name FROM timesheet_employees; PRAGMA integrity_check"), "Ann\nok\n");
}

TEST(CopyDatabase, FailuresKeepTheDestinationAndSayWhy) {
    norv::test::TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    const auto target = dir / "copy.sqlite3";
    sqlite(target, "CREATE TABLE old(x); INSERT INTO old VALUES(1)");
    {
        // The connection opens without trouble, so the refusal comes from the copy itself.
        auto readOnly = open(target, SQLITE_OPEN_READONLY);
        try {
            pole::copyDatabase(readOnly.get(), database.connection());
            FAIL();
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Database copy could not finish; existing records were retained.");
        }
    }
    EXPECT_EQ(sqlite(target, "SELECT x FROM old"), "1\n");
    try {
        // This misuse is answered with SQLite's own message and not with the sentence about
        // retained records.
        pole::copyDatabase(database.connection(), database.connection());
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "source and destination must be distinct");
    }
}

// A copy that the disk stops keeps the user's sentence; the log says
// SQLite's reason.
TEST(CopyDatabase, TheLogSaysWhyACopyCouldNotFinish) {
    struct Case {
        int error;
        const char* reason;
    };
    const std::string retained = "Database copy could not finish; existing records were retained.";
    for (const auto& [error, reason] : {Case{SQLITE_FULL, "database or disk is full"},
                                        Case{SQLITE_IOERR_WRITE, "disk I/O error"}}) {
        SCOPED_TRACE(reason);
        norv::test::TempDir dir;
        pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
        norv::test::CapturedLog log;
        norv::test::FailingWrites failing(error, false);
        sqlite3* raw = nullptr;
        // The last argument names the VFS, so this connection writes through the failing layer.
        // The source database was opened before that layer was set up.
        ASSERT_EQ(sqlite3_open_v2((dir / "copy.sqlite3").c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  norv::test::FailingWrites::name),
                  SQLITE_OK);
        pole::ConnectionHandle destination(raw);
        EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { pole::copyDatabase(destination.get(), database.connection()); }),
                  retained);
        // The exception carries only the sentence for the user, so the log is the one place here
        // where the disk's reason can be found.
        EXPECT_NE(log.text().find(reason), std::string::npos) << log.text();
    }

    // A backup onto a full disk: the same sentence, the old target kept.
    norv::test::TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    // The old backup is plain text and no database, which makes it easy to see that its bytes were
    // not touched.
    norv::test::writeFile(dir / "b.norvbackup", "old");
    norv::test::CapturedLog log;
    {
        // The block ends the write failures before the old backup is read back.
        norv::test::FailingWrites failing(SQLITE_FULL, true);
        EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { database.createBackup(dir / "b.norvbackup"); }), retained);
    }
    EXPECT_EQ(norv::test::readFile(dir / "b.norvbackup"), "old");
    EXPECT_NE(log.text().find("database or disk is full"), std::string::npos) << log.text();
}

TEST(ClearPhotoColumns, EmptiesTheThreeSlotsOfOneRecord) {
    norv::test::TempDir dir;
    const auto path = dir / "inspections.sqlite3";
    pole::Database database(path, "Pat", "Eastern Standard Time", false);
    // On a new table the two rows get ids 1 and 2, so clearing id 1 concerns "a" and leaves "b" as
    // the control. The second slot is never filled, so the call also meets a slot that is already
    // empty.
    for (const char* uuid : {"a", "b"})
        pole::execSqlWithText(database.connection(),
                              "INSERT INTO inspections(uuid,created_local,customer,image_1_mime,image_1_data,"
                              "image_3_mime,image_3_data) VALUES(?,'t','c','image/png',x'89',"
                              "'image/jpeg',x'FFD8')",
                              {uuid});
    pole::clearPhotoColumns(database.connection(), 1);
    // quote() tells NULL from an empty blob, which would print as X''. The cleared columns must be
    // NULL.
    EXPECT_EQ(sqlite(path, "SELECT uuid, quote(image_1_mime), quote(image_1_data), quote(image_3_data) "
                           "FROM inspections ORDER BY id"),
              "a|NULL|NULL|NULL\nb|'image/png'|X'89'|X'FFD8'\n");
}

}  // namespace
