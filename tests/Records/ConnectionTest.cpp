/*
 * Opens SQLite files through pole::openConnection, one for each kind of database file, and
 * compares the settings read back from the live connection with a fixed line of text. The first
 * open creates the store that the reader and outside cases then share, so it has to come before
 * the loop. A second test covers files that are missing or hold no database.
 */
#include "Records/Connection.h"
#include "RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

using norv::test::TempDir;

std::string pragmaOf(sqlite3* connection, const std::string& name) {
    pole::Statement statement(connection, "PRAGMA " + name);
    return statement.stepRow() ? statement.columnText(0) : std::string("(none)");
}

// What a connection was opened with, in one line: busy timeout, journal
// mode, synchronous, foreign keys, trusted schema, defensive, read only.
std::string settingsOf(sqlite3* connection) {
    int defensive = -1;
    // Passing -1 asks SQLite for the current value without changing it. If the call fails, the
    // initial -1 shows up in the line.
    sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    return fmt::format("{} {} {} {} {} {} {}", pragmaOf(connection, "busy_timeout"),
                       pragmaOf(connection, "journal_mode"), pragmaOf(connection, "synchronous"),
                       pragmaOf(connection, "foreign_keys"), pragmaOf(connection, "trusted_schema"), defensive,
                       sqlite3_db_readonly(connection, "main"));
}

TEST(Connection, EachKindOfFileGetsItsFlagsAndPragmasAndOneBusyTimeout) {
    struct Case {
        pole::DatabaseFile kind;
        const char* name;
        const char* settings;
    };
    // The store line reads: 5000 ms busy timeout, WAL journal, synchronous 2 (FULL), foreign keys
    // on, trusted schema on, defensive off, not read only.
    const std::vector<Case> cases = {
        {pole::DatabaseFile::Store, "store", "5000 wal 2 1 1 0 0"},
        {pole::DatabaseFile::StoreReader, "store reader", "5000 wal 2 0 1 0 1"},
        {pole::DatabaseFile::Scratch, "scratch", "5000 delete 2 0 1 0 0"},
        {pole::DatabaseFile::Staging, "staging", "5000 delete 2 0 0 1 0"},
        {pole::DatabaseFile::Outside, "outside", "5000 wal 2 0 0 1 1"},
    };
    TempDir dir;
    const auto store = dir / "inspections.sqlite3";
    // The returned handle is dropped at once; the file stays behind, already in WAL mode, for the
    // cases that open it without creating it.
    pole::openConnection(store, pole::DatabaseFile::Store);
    for (const auto& c : cases) {
        // Scratch and staging expect the "delete" journal mode, so they cannot share the store,
        // whose WAL mode is kept in the file itself.
        const bool ownFile = c.kind == pole::DatabaseFile::Scratch || c.kind == pole::DatabaseFile::Staging;
        const auto file = ownFile ? dir / fmt::format("{}.sqlite3", c.name) : store;
        const auto connection = pole::openConnection(file, c.kind);
        EXPECT_EQ(settingsOf(connection.get()), c.settings) << c.name;
        EXPECT_TRUE(std::filesystem::exists(file)) << c.name;
    }
    // A staging copy attaches what it copies by a "file:" URI; an outside
    // file may be named by one.
    const auto staging = pole::openConnection(dir / "staging.sqlite3", pole::DatabaseFile::Staging);
    pole::execSqlWithText(staging.get(), "ATTACH ? AS outside", {"file:" + store.string() + "?mode=ro"});
    EXPECT_EQ(pragmaOf(staging.get(), "outside.journal_mode"), "wal");
    const auto immutable = pole::openConnection("file:" + store.string() + "?immutable=1", pole::DatabaseFile::Outside);
    // Immutable, the WAL-mode file is read without its log.
    EXPECT_EQ(settingsOf(immutable.get()), "5000 delete 2 0 0 1 1");
    EXPECT_EQ(pragmaOf(immutable.get(), "user_version"), "0");
}

TEST(Connection, AFileThatCannotBeOpenedFailsWithSqlitesMessage) {
    TempDir dir;
    for (const auto kind : {pole::DatabaseFile::StoreReader, pole::DatabaseFile::Outside}) {
        EXPECT_EQ(norv::test::refusalOf<std::runtime_error>(
                      [&] { pole::openConnection(dir / "missing.sqlite3", kind); }),
                  "unable to open database file");
    }
    // The two refused opens must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.sqlite3"));
    // SQLite reads a file's header lazily, so this message shows that openConnection already
    // touches the content.
    norv::test::writeFile(dir / "text.sqlite3", std::string(4096, 'x'));
    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>(
                  [&] { pole::openConnection(dir / "text.sqlite3", pole::DatabaseFile::Store); }),
              "file is not a database");
}

}  // namespace
