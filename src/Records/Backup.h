#pragma once

#include "Records/Statement.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pole {

// The tag row of every backup file.
inline constexpr std::string_view backupApplication = "DWKS NORV / Ardvane";
inline constexpr int backupFormat = 1;

// The file a path to an SQLite file from elsewhere names, links resolved,
// or the path itself when nothing is there. Throws std::runtime_error(message)
// when it names something other than a regular file, or when a hot journal
// lies beside the file, which SQLite would roll back into what is read, or
// a "-wal" that cannot be judged; a "-wal" beside it holding committed
// changes the file lacks, which reading the file alone would miss, is
// refused with a sentence that says so.
std::filesystem::path outsideDatabaseFile(const std::filesystem::path& path, const std::string& message);

// A file: URI naming `path` with the parameters `query` ("mode=rw", say).
std::string fileUri(const std::filesystem::path& path, std::string_view query);
// A file: URI naming `path` read-only and immutable.
std::string outsideFileUri(const std::filesystem::path& path);

// Opens a database file that came from elsewhere (a backup to restore, a
// download) read-only and immutable, in defensive mode and without trusting
// its schema, so nothing is written beside it; a link is resolved first,
// and a file that is no regular file or has a hot journal is refused with
// "Cannot open backup", one with changes in a "-wal" beside it as
// outsideDatabaseFile says.
ConnectionHandle openOutsideDatabaseFile(const std::filesystem::path& path);

// Interrupts a statement of the connection that runs away (hundreds of
// millions of steps); throws std::runtime_error with SQLite's message.
void limitStatementSteps(sqlite3* connection);

// Puts an open connection to such a file in defensive mode, stops it
// trusting the file's schema and limits its statements' steps; throws
// std::runtime_error with SQLite's message.
void makeConnectionDefensive(sqlite3* connection);

// Throws std::runtime_error(message) unless every object of the file's
// schema (table, column, index, constraint) equals one the store itself
// makes for the file's user_version, or is one of a backup's own two
// tables; so a file holding a trigger, a view, a virtual table, a generated
// column or an expression of its own is refused. Reads only the schema; an
// SQLite failure throws its message.
void refuseForeignSchema(sqlite3* connection, const std::string& message);

// Runs a check of a backup file. SQLite finding the file damaged (a page,
// the schema text) is thrown as "Backup database integrity check failed.",
// with SQLite's words in the log; anything else passes unchanged.
void runBackupCheck(const std::function<void()>& check);

// Returns when the connection holds a sound backup of schema 10 to 17 in
// UTF-8, the store's text encoding, else throws std::runtime_error naming
// the first fault. Only reads.
void verifyBackup(sqlite3* connection);

// The columns of inspections that a schema-16 (or, with EDM, 17) backup must
// have, comma-separated.
std::string requiredInspectionColumns(bool includeEdm);

}  // namespace pole
