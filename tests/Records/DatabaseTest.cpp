/*
 * Opens pole::Database on new, newer, damaged and busy files and on a full disk, and checks what
 * is created, what is refused and that stored records survive. Further tests drive the layer below
 * it: statements that bind and read values, and savepoint guards that undo their work unless
 * released. Most results are read back from the file apart from the tested connection, so they
 * show what was really committed. One test forks a writer process that is steered through two
 * pipes.
 */
#include "Configuration/TimeZones.h"
#include "FailingSystemCalls.h"
#include "Records/Connection.h"
#include "Records/Database.h"
#include "Records/Statement.h"
#include "RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using norv::test::newDatabaseFile;
using norv::test::sqlite;

using norv::test::runCommand;
using norv::test::shellQuote;
using norv::test::TempDir;

std::int64_t count(sqlite3* connection, const std::string& sql) {
    pole::Statement statement(connection, sql);
    // An EXPECT is used because an ASSERT would return without a value, which this function's
    // return type does not allow.
    EXPECT_TRUE(statement.stepRow());
    return statement.columnInt64(0);
}

void addEmployee(sqlite3* connection, const std::string& name) {
    pole::execSqlWithText(connection, "INSERT INTO timesheet_employees(name) VALUES(?)", {name});
}

TEST(Database, NewFileMatchesTheReviewedSchema) {
    TempDir dir;
    const auto path = newDatabaseFile(dir);
    // The script is fed to the sqlite3 command line tool, so the dump does not depend on the
    // classes under test.
    const auto script = std::filesystem::path(NORV_RECORDS_TEST_DIR) / "schema-dump.sqlite3-script";
    const auto dump = runCommand("sqlite3 -batch " + shellQuote(path.string()) + " < " + shellQuote(script.string()));
    ASSERT_EQ(dump.exitCode, 0);
    const auto goldenPath = std::filesystem::path(NORV_RECORDS_TEST_DIR) / "schema-17.golden";
    // A missing golden file counts as an empty one. The comparison then fails and the dump is
    // still written out below.
    const auto golden = std::filesystem::exists(goldenPath) ? norv::test::readFile(goldenPath) : std::string{};
    if (dump.output != golden) {
        norv::test::writeFile("schema-17.actual", dump.output);
        FAIL() << "schema differs from " << goldenPath << "; the new file's dump is schema-17.actual in "
               << std::filesystem::current_path();
    }
}

TEST(Database, NewFileIsVersion17InWalModeWithoutSnapshot) {
    TempDir dir;
    const auto path = newDatabaseFile(dir);
    EXPECT_EQ(sqlite(path, "PRAGMA user_version"), "17\n");
    EXPECT_EQ(sqlite(path, "PRAGMA journal_mode"), "wal\n");
    EXPECT_EQ(sqlite(path, "SELECT count(*) FROM pragma_table_info('inspections')"), "97\n");
    // Column ids count from 0, so 96 is the last of the 97 columns.
    EXPECT_EQ(sqlite(path, "SELECT name FROM pragma_table_info('inspections') WHERE cid=96"), "EDM\n");
    // foreign_key_check returns a row for each violation and nothing otherwise, so "ok" from the
    // integrity check must be the whole output.
    EXPECT_EQ(sqlite(path, "PRAGMA integrity_check; PRAGMA foreign_key_check"), "ok\n");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".pre-"), std::string::npos) << entry.path();
}

TEST(Database, CreatesMissingFoldersAndReportsItsFile) {
    TempDir dir;
    const auto path = dir / "a" / "b" / "inspections.sqlite3";
    pole::Database database(path, "Pat Lee", "", false);
    // Compares the files and not the spelling of the paths, so a reported path in another form
    // still passes.
    EXPECT_TRUE(std::filesystem::equivalent(database.fileName(), path));
    EXPECT_EQ(database.integrityCheck(), "ok");
    EXPECT_EQ(database.inspector(), "Pat Lee");
    // The constructor got an empty zone, which stands for the default. setRecordDefaults refuses
    // the same empty zone in the next test.
    EXPECT_EQ(database.timeZone(), pole::defaultTimeZone());
    EXPECT_TRUE(database.gpsEnabled());
}

TEST(Database, RefusesUnsupportedZonesBeforeOpening) {
    TempDir dir;
    const auto path = dir / "inspections.sqlite3";
    // A supported name in the wrong case, a zone outside the list and a trailing space: names are
    // matched exactly.
    for (const char* zone : {"eastern standard time", "UTC", "Eastern Standard Time "}) {
        try {
            pole::Database database(path, "Pat", zone, false);
            ADD_FAILURE() << zone;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Select a supported US time zone.");
        }
    }
    // The zone is checked before anything is opened, so none of the three attempts may leave a
    // file.
    EXPECT_FALSE(std::filesystem::exists(path));

    pole::Database database(path, "Pat", "Pacific Standard Time", false);
    EXPECT_THROW(database.setRecordDefaults("Sam", ""), std::runtime_error);
    // The refused call must change nothing, so the zone is still the one given at opening.
    EXPECT_EQ(database.timeZone(), "Pacific Standard Time");
    database.setRecordDefaults("Sam", "Hawaiian Standard Time");
    EXPECT_EQ(database.inspector(), "Sam");
    EXPECT_EQ(database.timeZone(), "Hawaiian Standard Time");
}

TEST(Database, RefusesANewerFileAndLeavesItsBytesAlone) {
    TempDir dir;
    const auto path = newDatabaseFile(dir);
    // Version 18 is just one above the current 17, the nearest value that must be refused.
    sqlite(path, "INSERT INTO timesheet_employees(name) VALUES('Ann'); PRAGMA user_version=18");
    const auto before = norv::test::readBytes(path);
    try {
        pole::Database database(path, "Pat", "Eastern Standard Time", true);
        FAIL() << "opened a newer file";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Database is newer than this application; upgrade Ardvane.");
    }
    // A byte comparison also catches changes that no query would show, such as a changed journal
    // mode in the file header.
    EXPECT_EQ(norv::test::readBytes(path), before);
    EXPECT_EQ(sqlite(path, "PRAGMA user_version; SELECT name FROM timesheet_employees"), "18\nAnn\n");

    // A negative version is no older schema.
    sqlite(path, "PRAGMA user_version=-1");
    EXPECT_THROW(pole::Database(path, "Pat", "Eastern Standard Time", false), std::runtime_error);
}

TEST(Database, ReopeningKeepsDataAndRecreatesMissingTables) {
    TempDir dir;
    const auto path = newDatabaseFile(dir);
    const auto schemaBefore = sqlite(path, ".schema");
    // Removes one table and adds one row: the reopen has to bring back the first without losing
    // the second.
    sqlite(path, "INSERT INTO timesheet_employees(name) VALUES('Ann'); DROP TABLE invoice_runs");
    {
        pole::Database database(path, "Pat", "Eastern Standard Time", true);
    }
    EXPECT_EQ(sqlite(path, ".schema"), schemaBefore);
    EXPECT_EQ(sqlite(path, "SELECT name FROM timesheet_employees; SELECT count(*) FROM reference_sets"), "Ann\n6\n");
}

// Commits one small write every few milliseconds until `stop` is closed;
// writes a byte to `ready` after the first. Runs in a child process.
[[noreturn]] void keepWriting(const std::filesystem::path& path, int ready, int stop) {
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) _exit(2);
    // The parent's opens may hold the lock for a moment; the child waits for up to five seconds
    // instead of ending with code 3.
    sqlite3_busy_timeout(connection, 5000);
    for (bool first = true;; first = false) {
        if (sqlite3_exec(connection, "BEGIN IMMEDIATE; INSERT INTO ticks VALUES(1); COMMIT", nullptr, nullptr,
                         nullptr) != SQLITE_OK)
            _exit(3);
        if (first && write(ready, "r", 1) != 1) _exit(4);
        pollfd stopped{stop, POLLIN, 0};
        // The poll is both the pause and the stop signal. It returns 0 after 2 ms without news,
        // and the loop goes on; once the parent closes its end of the pipe, the hang-up makes it
        // return 1.
        if (poll(&stopped, 1, 2) != 0) break;
    }
    sqlite3_close(connection);
    _exit(0);
}

// Opening waits for another program's write like every writer does, so a
// second process that keeps committing never makes an open fail.
TEST(Database, OpensWhileAnotherProcessKeepsWriting) {
    TempDir dir;
    const auto path = newDatabaseFile(dir);
    sqlite(path, "CREATE TABLE ticks(n INTEGER)");
    int ready[2];
    int stop[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(stop), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(ready[0]);
        // The child has to drop its own copy of the write end. While one is open anywhere, the
        // pipe never reports a hang-up and the writer would not stop.
        close(stop[1]);
        keepWriting(path, ready[1], stop[0]);
    }
    // Without the parent's copy of this end, the read below returns 0 if the child dies early,
    // instead of blocking for good.
    close(ready[1]);
    close(stop[0]);
    char byte = 0;
    // Waits for the child's first commit, so that the opens below really compete with a running
    // writer.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    // Open until both sides have done enough work, however slow the machine;
    // the deadline only ends a run that would otherwise hang.
    sqlite3* reader = nullptr;
    // Opened only after the fork, since a SQLite connection must not be carried over into a child
    // process.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(reader, 5000);
    const auto ticks = [reader] {
        sqlite3_stmt* count = nullptr;
        // A failed count stays at -1, which is below 20 and so merely keeps the loop going.
        int n = -1;
        if (sqlite3_prepare_v2(reader, "SELECT count(*) FROM ticks", -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            n = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        return n;
    };
    int opens = 0;
    std::vector<std::string> failures;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Both sides must have done their share: ten successful opens and twenty committed ticks. A
    // fast opener goes on until the writer has caught up.
    while ((opens < 10 || ticks() < 20) &&
           std::chrono::steady_clock::now() < deadline) {
        try {
            pole::Database database(path, "Pat", "Eastern Standard Time", false);
            ++opens;
        } catch (const std::exception& error) {
            // Failures are collected and not thrown on, so the child is still stopped and waited
            // for below.
            failures.emplace_back(error.what());
        }
    }
    sqlite3_close(reader);
    // Closing this end ends the child's loop. It has to happen before waitpid, which would
    // otherwise wait for a writer that never stops.
    close(stop[1]);
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The streamed message is evaluated only when the check fails, and then the list has at least
    // one entry for front().
    EXPECT_EQ(failures.size(), 0u) << opens << " opens; first failure: " << failures.front();
    EXPECT_GE(opens, 10);
    // The writer really kept writing throughout.
    EXPECT_EQ(sqlite(path, "SELECT count(*)>=20 FROM ticks"), "1\n");
}

TEST(Database, AFileThatIsNoDatabaseFailsWithSqlitesMessage) {
    TempDir dir;
    const auto path = dir / "inspections.sqlite3";
    norv::test::writeFile(path, std::string(4096, 'x'));
    try {
        pole::Database database(path, "Pat", "Eastern Standard Time", false);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "file is not a database");
    }
}

TEST(Database, AFullDiskIsSaidPlainlyAndTheRecordsStay) {
    TempDir dir;
    const auto path = dir / "inspections.sqlite3";
    {
        // The block closes the database, so Lee is stored before the disk is made to look full.
        pole::Database database(path, "Pat", "Eastern Standard Time", false);
        addEmployee(database.connection(), "Lee");
    }
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "a new file" : "the existing file");
        // The fresh case lies in a folder that does not exist yet, so creating a database is
        // covered as well as reopening one.
        const auto file = fresh ? dir / "new" / "inspections.sqlite3" : path;
        // Lives for one round of the loop only, so the open after the loop works on a normal disk
        // again.
        const auto full = norv::test::FailingSystemCalls::fullDisk();
        ASSERT_TRUE(full.active());
        try {
            pole::Database database(file, "Pat", "Eastern Standard Time", false);
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& error) {
            // 28 is ENOSPC, the system's code for a full disk on Linux.
            EXPECT_STREQ(error.what(), "Not enough free disk space for the inspection database (system error 28).");
        }
    }
    pole::Database database(path, "Pat", "Eastern Standard Time", false);
    EXPECT_EQ(count(database.connection(), "SELECT count(*) FROM timesheet_employees WHERE name='Lee'"), 1);
}

TEST(Statements, SurfaceSqliteMessagesAndUnexpectedRows) {
    TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    sqlite3* connection = database.connection();
    try {
        pole::execSql(connection, "SELECT * FROM no_such_table");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no such table: no_such_table");
    }
    try {
        pole::Statement statement(connection, "SELECT 1");
        // stepDone is for statements that return nothing, so the row from SELECT 1 is an error to
        // it.
        statement.stepDone();
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unexpected database row");
    }
    // execSqlWithText refuses a row as well, unlike execSql at the end of this test.
    EXPECT_THROW(pole::execSqlWithText(connection, "SELECT ?", {"x"}), std::runtime_error);
    addEmployee(connection, "Ann");
    try {
        // Names are unique regardless of case, so "ann" collides with "Ann". The savepoint tests
        // use the same rule to make a step fail.
        addEmployee(connection, "ann");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "UNIQUE constraint failed: timesheet_employees.name");
    }
    // Pragmas that answer with a row run through execSql.
    EXPECT_NO_THROW(pole::execSql(connection, "PRAGMA journal_mode=WAL"));
}

TEST(Statements, BindAndReadEveryKind) {
    TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    // Parameters count from 1 and columns from 0, so the value bound as ?4 is read from column 3.
    pole::Statement statement(database.connection(), "SELECT ?1, ?2, ?3, ?4, ?5, ?6");
    statement.bindText(1, std::string("a\0b", 3));
    statement.bindInt64(2, INT64_MIN);
    statement.bindDouble(3, 0.1);
    const std::vector<std::uint8_t> bytes = {0, 1, 255};
    statement.bindBlob(4, bytes);
    // An empty blob must stay a blob of length zero; the checks below tell it apart from the real
    // NULL in the sixth place.
    statement.bindBlob(5, {});
    statement.bindNull(6);
    ASSERT_TRUE(statement.stepRow());
    EXPECT_EQ(statement.columnText(0), "a");  // texts are bound as C strings
    EXPECT_EQ(statement.columnInt64(1), INT64_MIN);
    EXPECT_EQ(statement.columnDouble(2), 0.1);
    EXPECT_EQ(statement.columnBlob(3), bytes);
    EXPECT_FALSE(statement.columnIsNull(4));
    EXPECT_TRUE(statement.columnBlob(4).empty());
    EXPECT_TRUE(statement.columnIsNull(5));
    EXPECT_FALSE(statement.columnOptionalText(5).has_value());
    EXPECT_FALSE(statement.stepRow());
}

TEST(Statements, StaticBindsReadAsCopiesAndResetClearsThem) {
    TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    pole::Statement statement(database.connection(), "SELECT ?1, ?2, ?3");
    // Text and bytes are named locals that outlive both steps, as a bind that keeps no copy of its
    // data requires.
    const std::string text("a\0b", 3);
    const std::vector<std::uint8_t> bytes = {0, 1, 255};
    statement.bindStaticText(1, text);
    statement.bindStaticBlob(2, bytes);
    statement.bindStaticBlob(3, {});
    ASSERT_TRUE(statement.stepRow());
    EXPECT_EQ(statement.columnText(0), text);  // as given, unlike bindText
    EXPECT_EQ(statement.columnBlob(1), bytes);
    EXPECT_FALSE(statement.columnIsNull(2));
    // sqlite3_reset on its own keeps the bound values. The NULLs in the second run show that this
    // reset clears them too, so an old value cannot slip into the next row.
    statement.reset();
    ASSERT_TRUE(statement.stepRow());
    for (int column = 0; column < 3; ++column) EXPECT_TRUE(statement.columnIsNull(column)) << column;
    EXPECT_FALSE(statement.stepRow());
}

TEST(Savepoints, AFailedInnerOperationLeavesTheOuterChanges) {
    TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    sqlite3* connection = database.connection();
    {
        pole::SavepointGuard outer(connection);
        addEmployee(connection, "Ann");
        try {
            pole::SavepointGuard inner(connection);
            addEmployee(connection, "Bob");
            // The exception skips inner.release(), so the inner guard undoes Bob as it goes out of
            // scope. The outer guard is untouched and still takes Cy.
            addEmployee(connection, "ann");  // breaks the unique name rule
            inner.release();
        } catch (const std::runtime_error&) {
        }
        addEmployee(connection, "Cy");
        outer.release();
    }
    EXPECT_EQ(sqlite(dir / "inspections.sqlite3", "SELECT name FROM timesheet_employees ORDER BY id"), "Ann\nCy\n");
}

TEST(Savepoints, AFailedOuterOperationUndoesEverythingItDid) {
    TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    sqlite3* connection = database.connection();
    addEmployee(connection, "Zed");
    try {
        pole::SavepointGuard outer(connection);
        addEmployee(connection, "Ann");
        {
            pole::SavepointGuard inner(connection);
            addEmployee(connection, "Bob");
            // Releasing the inner guard only hands Bob to the outer one. The exception then leaves
            // the outer guard unreleased, and both Ann and Bob are undone; Zed was stored before
            // either guard began.
            inner.release();
        }
        throw std::runtime_error("later step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(count(connection, "SELECT count(*) FROM timesheet_employees"), 1);
    EXPECT_EQ(sqlite(dir / "inspections.sqlite3", "SELECT name FROM timesheet_employees"), "Zed\n");
    // No transaction is left open on the connection.
    EXPECT_NE(sqlite3_get_autocommit(connection), 0);
}

// A guard for writing takes the write lock as it begins, before anything is
// read; one for reading takes none, and a guard inside a running transaction
// is only a savepoint of it.
TEST(Savepoints, AGuardForWritingHoldsTheWriteLockFromItsStart) {
    TempDir dir;
    const auto path = dir / "inspections.sqlite3";
    pole::Database database(path, "Pat", "Eastern Standard Time", false);
    sqlite3* connection = database.connection();
    const auto other = pole::openConnection(path, pole::DatabaseFile::Store);
    // Without a wait, a lock held by the guard shows as an immediate failure; the 5000 ms set at
    // opening would stall each check that expects a refusal.
    pole::execSql(other.get(), "PRAGMA busy_timeout=0");
    // BEGIN IMMEDIATE asks for the write lock at once, so its result tells whether somebody else
    // holds it. The rollback gives the lock back, so the probe does not block the connection under
    // test.
    const auto otherWrites = [&] {
        const bool began = sqlite3_exec(other.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (began) pole::execSql(other.get(), "ROLLBACK");
        return began;
    };
    {
        pole::SavepointGuard writing(connection);
        EXPECT_FALSE(otherWrites());
        writing.release();
    }
    EXPECT_TRUE(otherWrites());
    {
        pole::SavepointGuard reading(connection, pole::SavepointGuard::Access::Read);
        // The query makes the read transaction real. In WAL mode a reader does not stop a writer,
        // so the other connection can still begin.
        EXPECT_EQ(count(connection, "SELECT count(*) FROM timesheet_employees"), 0);
        EXPECT_TRUE(otherWrites());
        // A guard asks for write access by default, but inside the running read transaction it is
        // a mere savepoint and takes no lock.
        pole::SavepointGuard nested(connection);
        EXPECT_TRUE(otherWrites());
        nested.release();
        reading.release();
    }
    {
        pole::SavepointGuard outer(connection);
        addEmployee(connection, "Ann");
        pole::SavepointGuard inner(connection);
        addEmployee(connection, "Bob");
        inner.release();
        // Releasing the inner guard commits nothing, so the write lock stays with the outer
        // transaction until that is released too.
        EXPECT_FALSE(otherWrites());
        outer.release();
    }
    EXPECT_NE(sqlite3_get_autocommit(connection), 0);
    EXPECT_EQ(sqlite(path, "SELECT name FROM timesheet_employees ORDER BY id"), "Ann\nBob\n");
}

}  // namespace
