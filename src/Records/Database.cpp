#include "Records/Database.h"

#include "Configuration/TimeZones.h"
#include "Records/SchemaMigration.h"
#include "Platform/BackgroundRemoval.h"
#include "Platform/SystemError.h"
#include "Records/Statement.h"

#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace pole {

namespace {

constexpr const char* unsupportedZone = "Select a supported US time zone.";
constexpr const char* newerFile = "Database is newer than this application; upgrade Ardvane.";

std::uint32_t readUserVersion(sqlite3* connection) {
    Statement statement(connection, "PRAGMA user_version");
    if (!statement.stepRow()) return 0;
    return static_cast<std::uint32_t>(statement.columnInt64(0));
}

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

}  // namespace

Database::Database(const std::filesystem::path& path, std::string inspector, std::string timeZone,
                   bool preserveSnapshots, std::shared_ptr<platform::FolderRemoval> removal)
    : replacedMedia_(std::make_unique<platform::BackgroundRemoval>(std::move(removal))) {
    if (timeZone.empty()) timeZone = defaultTimeZone();
    if (!isSupportedTimeZone(timeZone)) throw std::runtime_error(unsupportedZone);
    inspector_ = std::move(inspector);
    timeZone_ = std::move(timeZone);

    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());

    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.string().c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        const std::string message = raw ? databaseMessage(raw) : "Cannot allocate database";
        sqlite3_close(raw);
        throw std::runtime_error(message);
    }
    if (!raw) throw std::runtime_error("Cannot allocate database");
    ConnectionHandle owner(raw);
    sqlite3_busy_timeout(raw, busyTimeoutMilliseconds);

    try {
        execSql(raw, "PRAGMA foreign_keys=ON");
        execSql(raw, "PRAGMA journal_mode=WAL");
        execSql(raw, "PRAGMA synchronous=FULL");
        // Read as unsigned so that a negative version counts as newer, not older.
        const std::uint32_t version = readUserVersion(raw);
        if (version > currentSchemaVersion) throw std::runtime_error(newerFile);
        if (preserveSnapshots) preserveMigrationSnapshots(raw, version, path);

        // The write lock is taken before anything is read, so the open waits for
        // another program's write like every writer; SQLite refuses at once to
        // turn a read into a write once another connection has written.
        execSql(raw, "BEGIN IMMEDIATE");
        {
            SavepointGuard guard(raw);
            // Read again under the lock: the other program may have migrated the
            // file since.
            const std::uint32_t current = readUserVersion(raw);
            if (current > currentSchemaVersion) throw std::runtime_error(newerFile);
            migrateSchema(raw, current);
            guard.release();
        }
        execSql(raw, "COMMIT");  // a failure before this is rolled back by the close
    } catch (const std::runtime_error& error) {
        throwIfDiskFull(raw, error);
        throw;
    }
    connection_ = owner.release();
}

Database::~Database() {
    statementCache_.reset();  // its statements must be finalised before the close
    if (connection_) sqlite3_close(connection_);
}

void Database::setRecordDefaults(std::string inspector, std::string timeZone) {
    if (!isSupportedTimeZone(timeZone)) throw std::runtime_error(unsupportedZone);
    inspector_ = std::move(inspector);
    timeZone_ = std::move(timeZone);
}

std::filesystem::path Database::fileName() const {
    const char* name = sqlite3_db_filename(connection_, "main");
    return name ? std::filesystem::path(name) : std::filesystem::path{};
}

std::string Database::integrityCheck() const {
    Statement statement(connection_, "PRAGMA integrity_check");
    if (!statement.stepRow()) throw std::runtime_error("Integrity check returned no result");
    return statement.columnText(0);
}

}  // namespace pole
