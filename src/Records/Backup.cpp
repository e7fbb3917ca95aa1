#include "Records/Backup.h"

#include "Configuration/Files.h"
#include "Records/Database.h"
#include "Records/DatabaseCopy.h"
#include "Records/Leftovers.h"
#include "Records/MediaPaths.h"

#include <fmt/format.h>

#include <stdexcept>
#include <unordered_set>

namespace pole {

namespace {

// One asset per distinct media path, from its first reference with bytes.
void storeAssets(sqlite3* copy, const std::filesystem::path& dataFolder) {
    execSql(copy, "DROP TABLE IF EXISTS norv_backup_metadata");
    execSql(copy, "DROP TABLE IF EXISTS norv_backup_assets");
    execSql(copy, "CREATE TABLE norv_backup_metadata(application TEXT, format INTEGER, schema_version INTEGER)");
    {
        Statement tag(copy, "INSERT INTO norv_backup_metadata(application,format,schema_version) VALUES(?,?,?)");
        tag.bindText(1, backupApplication);
        tag.bindInt64(2, backupFormat);
        tag.bindInt64(3, 17);
        tag.stepDone();
    }
    execSql(copy, "CREATE TABLE norv_backup_assets(path TEXT PRIMARY KEY, data BLOB NOT NULL)");

    Statement references(copy,
                         "SELECT drawing_path, drawing_data FROM inspections WHERE drawing_path<>'' "
                         "UNION ALL SELECT photo1, NULL FROM inspections WHERE photo1<>'' "
                         "UNION ALL SELECT photo2, NULL FROM inspections WHERE photo2<>'' "
                         "UNION ALL SELECT photo3, NULL FROM inspections WHERE photo3<>''");
    Statement insert(copy, "INSERT OR IGNORE INTO norv_backup_assets(path,data) VALUES(?,?)");
    // The first reference that has bytes gives a path its asset; one without
    // bytes (an empty drawing or file) is dropped and hides nothing. Every
    // reference to a file needs the file, but a file read once is not read
    // again.
    std::unordered_set<std::string> stored;
    std::unordered_set<std::string> filesRead;
    while (references.stepRow()) {
        std::string path = references.columnText(0);
        std::vector<std::uint8_t> bytes;
        if (!references.columnIsNull(1)) {
            bytes = references.columnBlob(1);
        } else if (filesRead.contains(path)) {
            continue;
        } else {
            bytes = readStoredMediaFile(dataFolder, path);
            filesRead.insert(path);
        }
        if (bytes.empty() || stored.contains(path)) continue;
        insert.bindText(1, path);
        insert.bindBlob(2, bytes);
        insert.stepDone();
        sqlite3_reset(insert.handle());
        stored.insert(std::move(path));
    }
}

}  // namespace

ConnectionHandle openDatabaseFile(const std::filesystem::path& path, bool readOnly) {
    sqlite3* raw = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int result = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    ConnectionHandle connection(raw);
    if (result != SQLITE_OK) throw std::runtime_error(raw ? databaseMessage(raw) : "Cannot open backup");
    if (!raw) throw std::runtime_error("Cannot open backup");
    sqlite3_busy_timeout(raw, 5000);
    return connection;
}

ConnectionHandle openOutsideDatabaseFile(const std::filesystem::path& path) {
    auto connection = openDatabaseFile(path, true);
    int enabled = 0;
    if (sqlite3_db_config(connection.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, &enabled) != SQLITE_OK || enabled != 1)
        throw std::runtime_error(databaseMessage(connection.get()));
    execSql(connection.get(), "PRAGMA trusted_schema=OFF");
    return connection;
}

void refuseExecutableSchemaObjects(sqlite3* connection, const std::string& message) {
    Statement objects(connection,
                      "SELECT 1 FROM sqlite_master WHERE type IN ('trigger','view') "
                      "OR instr(upper(sql),'VIRTUAL TABLE')>0 LIMIT 1");
    if (objects.stepRow()) throw std::runtime_error(message);
}

void Database::createBackup(const std::filesystem::path& target) const {
    if (isSameFile(target, fileName()))
        throw std::runtime_error("Choose a backup filename different from the live database.");
    const auto dataFolder = fileName().parent_path();
    removeTemporariesOf(target);  // what an interrupted backup to this target left
    replaceFile(target, [&](const std::filesystem::path& temporary) {
        // Flushed once, whole, before it takes the target's name.
        auto copy = openDatabaseFile(temporary, false);
        execSql(copy.get(), "PRAGMA synchronous=OFF");
        copyDatabase(copy.get(), connection_);
        execSql(copy.get(), "PRAGMA journal_mode=DELETE");
        SavepointGuard guard(copy.get());
        storeAssets(copy.get(), dataFolder);
        guard.release();
        verifyBackup(copy.get());
    });
}

}  // namespace pole
