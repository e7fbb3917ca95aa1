#include "Records/Connection.h"

#include "Platform/SystemError.h"

#include <cerrno>
#include <string_view>
#include <system_error>

namespace pole {

namespace {

int openFlags(DatabaseFile kind) {
    switch (kind) {
    case DatabaseFile::Store:
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    case DatabaseFile::StoreReader:
        return SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    case DatabaseFile::Scratch:
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    case DatabaseFile::Staging:
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;
    case DatabaseFile::Outside:
        return SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    }
    return 0;
}

// SQL a file from elsewhere brings along runs no function it does not
// declare harmless, and the file cannot be corrupted on purpose through
// this connection.
void distrustSchema(sqlite3* connection) {
    int enabled = 0;
    if (sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, &enabled) != SQLITE_OK || enabled != 1)
        throw std::runtime_error(databaseMessage(connection));
    execSql(connection, "PRAGMA trusted_schema=OFF");
}

}  // namespace

// SQLite says "disk I/O error" or "database or disk is full" when the disk
// is full; the user is told so, with the number where SQLite kept it.
void throwIfDiskFull(sqlite3* connection, const std::runtime_error& failure) {
    int error = sqlite3_system_errno(connection);
    if (error != ENOSPC && error != EDQUOT) {
        // Only a write refused for want of space makes SQLite's full-disk result.
        if (std::string_view(failure.what()) != sqlite3_errstr(SQLITE_FULL)) return;
        error = ENOSPC;
    }
    throw std::runtime_error("Not enough free disk space for the inspection database" +
                             platform::systemErrorSuffix(std::system_error(error, std::system_category())));
}

ConnectionHandle openConnection(const std::filesystem::path& path, DatabaseFile kind) {
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &raw, openFlags(kind), nullptr);
    ConnectionHandle connection(raw);
    if (!raw) throw std::runtime_error("Cannot open database");
    if (result != SQLITE_OK) throw std::runtime_error(databaseMessage(raw));
    sqlite3_busy_timeout(raw, busyTimeoutMilliseconds);
    switch (kind) {
    case DatabaseFile::Store:
        try {
            execSql(raw, "PRAGMA foreign_keys=ON");
            execSql(raw, "PRAGMA journal_mode=WAL");  // a new file's first write
            execSql(raw, "PRAGMA synchronous=FULL");
        } catch (const std::runtime_error& failure) {
            throwIfDiskFull(raw, failure);
            throw;
        }
        break;
    case DatabaseFile::Staging:
    case DatabaseFile::Outside:
        distrustSchema(raw);
        break;
    case DatabaseFile::StoreReader:
    case DatabaseFile::Scratch:
        break;
    }
    return connection;
}

}  // namespace pole
