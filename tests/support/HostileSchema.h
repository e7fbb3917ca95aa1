#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace norv::test {

// Counts calls of side_effect(), a function every connection opened in this
// program gets while the counter lives, the program's own included. It is
// marked innocuous, as the built-in SQL a hostile file can use is, so
// trusted_schema=OFF alone does not stop it.
class SideEffects {
public:
    SideEffects() {
        calls() = 0;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&add));
    }
    ~SideEffects() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&add)); }
    SideEffects(const SideEffects&) = delete;
    SideEffects& operator=(const SideEffects&) = delete;

    int count() const { return calls().load(); }
    void reset() { calls() = 0; }

private:
    static std::atomic<int>& calls() {
        static std::atomic<int> count{0};
        return count;
    }
    static void call(sqlite3_context* context, int, sqlite3_value**) {
        ++calls();
        sqlite3_result_int(context, 1);
    }
    static int add(sqlite3* connection, char**, const sqlite3_api_routines*) {
        return sqlite3_create_function(connection, "side_effect", -1,
                                       SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC, nullptr, call, nullptr,
                                       nullptr);
    }
};

// Runs SQL on a database file through a connection of this program, so
// side_effect() exists and the schema may be written.
inline void runWithWritableSchema(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    const int result = sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(result, SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(connection);
}

// What a hostile file attacks: the table its reader reads, a text column of
// it, and the one-row table that tags the file as one of ours.
struct HostileTarget {
    std::string table, column, tag;
};

// A file from elsewhere changed as a sender might change it. `journal` cases
// leave a hot journal rather than a schema of their own.
struct HostileSchemaCase {
    const char* what;
    std::function<void(const std::filesystem::path&, const HostileTarget&)> change;
    bool journal = false;
};

// Leaves the file as a writer killed mid-transaction would, with the
// changed text spilled into the file and the originals in a hot journal;
// behind a link, both are moved into a folder "elsewhere" beside it and the
// file's own path becomes a link to it.
inline void leaveHotJournal(const std::filesystem::path& file, const HostileTarget& target, bool behindLink) {
    namespace fs = std::filesystem;
    const auto elsewhere = file.parent_path() / "elsewhere";
    fs::create_directories(elsewhere);
    const auto moved = elsewhere / file.filename();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // A one-page cache spills the changed pages into the file before COMMIT.
    const std::string change = "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN; UPDATE " + target.table +
                               " SET " + target.column + "='uncommitted'; CREATE TABLE pad(x); "
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<64) "
                               "INSERT INTO pad SELECT zeroblob(4000) FROM n";
    ASSERT_EQ(sqlite3_exec(writer, change.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    fs::copy_file(file, moved);
    fs::copy_file(file.string() + "-journal", moved.string() + "-journal");
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    fs::remove(file);
    if (behindLink) {
        fs::create_symlink(moved, file);
    } else {
        fs::rename(moved, file);
        fs::rename(moved.string() + "-journal", file.string() + "-journal");
    }
}

// Files whose schema runs SQL of its own (side_effect()) or blocks writes,
// in disguises a check of the schema's type names misses, a hot journal
// reached through a link, and names that are no files. Each is refused before anything in it runs.
inline std::vector<HostileSchemaCase> hostileSchemaCases() {
    const auto writable = [](const std::string& sql) {
        return "PRAGMA writable_schema=ON; " + sql + "; PRAGMA writable_schema=OFF";
    };
    const auto appended = [writable](const HostileTarget& t, const std::string& constraint) {
        return writable("UPDATE sqlite_master SET sql=substr(sql,1,length(sql)-1)||'," + constraint +
                        ")' WHERE name='" + t.table + "'");
    };
    using Path = std::filesystem::path;
    return {
        {"a trigger whose row is typed Trigger",
         [writable](const Path& file, const HostileTarget& t) {
             runWithWritableSchema(file, "CREATE TRIGGER hostile AFTER UPDATE ON " + t.table +
                                             " BEGIN SELECT side_effect(); END; " +
                                             writable("UPDATE sqlite_master SET type='Trigger' WHERE name='hostile'"));
         }},
        {"a generated column in a row typed Table",
         [writable](const Path& file, const HostileTarget& t) {
             runWithWritableSchema(file, "ALTER TABLE " + t.table + " ADD COLUMN hostile AS (side_effect(" + t.column +
                                             ")); " +
                                             writable("UPDATE sqlite_master SET type='Table' WHERE name='" +
                                                      t.table + "'"));
         }},
        {"a generated column in a row typed TABLE",
         [writable](const Path& file, const HostileTarget& t) {
             runWithWritableSchema(file, "ALTER TABLE " + t.table + " ADD COLUMN hostile TEXT AS ('x' || side_effect()) "
                                             "VIRTUAL; " +
                                             writable("UPDATE sqlite_master SET type='TABLE' WHERE name='" +
                                                      t.table + "'"));
         }},
        {"a CHECK calling a function",
         [appended](const Path& file, const HostileTarget& t) {
             runWithWritableSchema(file, appended(t, "CHECK(side_effect(" + t.column + "))"));
         }},
        {"a CHECK refusing every write",
         [appended](const Path& file, const HostileTarget& t) { runWithWritableSchema(file, appended(t, "CHECK(0)")); }},
        {"an index on an expression",
         [](const Path& file, const HostileTarget& t) {
             runWithWritableSchema(file, "CREATE INDEX hostile ON " + t.table + "(side_effect(" + t.column + "))");
         }},
        {"a view calling a function in place of the tag table",
         [](const Path& file, const HostileTarget& t) {
             runWithWritableSchema(file, "ALTER TABLE " + t.tag + " RENAME TO hostile; CREATE VIEW " + t.tag +
                                             " AS SELECT * FROM hostile WHERE side_effect()");
         }},
        {"a view over a long recursive query in place of the tag table",
         [](const Path& file, const HostileTarget& t) {
             runWithWritableSchema(file, "ALTER TABLE " + t.tag + " RENAME TO hostile; CREATE VIEW " + t.tag +
                                             " AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                             "WHERE i<3000000) SELECT h.* FROM hostile h, n WHERE side_effect(n.i) "
                                             "AND n.i=3000000");
         }},
        {"a hot journal beside the file",
         [](const Path& file, const HostileTarget& t) { leaveHotJournal(file, t, false); }, true},
        {"a hot journal reached through a link",
         [](const Path& file, const HostileTarget& t) { leaveHotJournal(file, t, true); }, true},
        {"a journal that is no file",
         [](const Path& file, const HostileTarget&) { std::filesystem::create_directory(file.string() + "-journal"); },
         true},
        {"a link to a folder",
         [](const Path& file, const HostileTarget&) {
             std::filesystem::remove(file);
             std::filesystem::create_directory_symlink(file.parent_path(), file);
         },
         true},
    };
}

}  // namespace norv::test
