#include "Records/Database.h"

#include "Configuration/TimeZones.h"
#include "Records/Connection.h"
#include "Records/SchemaMigration.h"
#include "Platform/BackgroundRemoval.h"
#include "Records/Statement.h"

#include <stdexcept>

namespace pole {

namespace {

constexpr const char* unsupportedZone = "Select a supported US time zone.";
constexpr const char* newerFile = "Database is newer than this application; upgrade Ardvane.";

std::uint32_t readUserVersion(sqlite3* connection) {
    Statement statement(connection, "PRAGMA user_version");
    if (!statement.stepRow()) return 0;
    return static_cast<std::uint32_t>(statement.columnInt64(0));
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

    ConnectionHandle owner = openConnection(path, DatabaseFile::Store);
    sqlite3* raw = owner.get();
    try {
        // Read as unsigned so that a negative version counts as newer, not older.
        const std::uint32_t version = readUserVersion(raw);
        if (version > currentSchemaVersion) throw std::runtime_error(newerFile);
        if (preserveSnapshots) preserveMigrationSnapshots(raw, version, path);

        // The guard's write lock is taken before anything is read, so the
        // open waits for another program's write like every writer.
        SavepointGuard guard(raw);
        // Read again under the lock: the other program may have migrated the
        // file since.
        const std::uint32_t current = readUserVersion(raw);
        if (current > currentSchemaVersion) throw std::runtime_error(newerFile);
        migrateSchema(raw, current);
        guard.release();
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
