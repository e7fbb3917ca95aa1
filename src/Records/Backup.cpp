#include "Records/Backup.h"

#include "Configuration/Files.h"
#include "Platform/DurableFile.h"
#include "Platform/FileDescriptor.h"
#include "Records/BackupStore.h"
#include "Records/BlobStreamer.h"
#include "Records/Database.h"
#include "Records/DatabaseCopy.h"
#include "Records/Leftovers.h"
#include "Records/MediaPaths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <future>
#include <stdexcept>
#include <unordered_set>

namespace pole {

namespace {

// A media file named by a record, open, with its size checked against the
// limit before any of it is read.
struct MediaFile {
    platform::FileDescriptor file{-1};
    std::uint64_t size = 0;
};

MediaFile openStoredMedia(const std::filesystem::path& dataFolder, std::string_view storedPath) {
    constexpr const char* unreadable = "A referenced image/drawing file is missing or unreadable.";
    const auto path = storedMediaFile(dataFolder, storedPath);
    if (!path) throw std::runtime_error(unreadable);
    MediaFile media{platform::FileDescriptor(::open(path->c_str(), O_RDONLY | O_CLOEXEC))};
    struct stat info {};
    if (!media.file || ::fstat(media.file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw std::runtime_error(unreadable);
    media.size = static_cast<std::uint64_t>(info.st_size);
    if (media.size > maxMediaFileBytes) throw std::runtime_error("Referenced image/drawing exceeds 100 MB.");
    return media;
}

void writeTag(sqlite3* copy) {
    execSql(copy, "DROP TABLE IF EXISTS norv_backup_metadata");
    execSql(copy, "DROP TABLE IF EXISTS norv_backup_assets");
    execSql(copy, "CREATE TABLE norv_backup_metadata(application TEXT, format INTEGER, schema_version INTEGER)");
    Statement tag(copy, "INSERT INTO norv_backup_metadata(application,format,schema_version) VALUES(?,?,?)");
    tag.bindText(1, backupApplication);
    tag.bindInt64(2, backupFormat);
    tag.bindInt64(3, 17);
    tag.stepDone();
}

// One asset per distinct media path, from its first reference with bytes.
// Files are streamed into their rows in chunks.
void storeAssets(sqlite3* copy, const std::filesystem::path& dataFolder) {
    writeTag(copy);
    execSql(copy, "CREATE TABLE norv_backup_assets(path TEXT PRIMARY KEY, data BLOB NOT NULL)");

    Statement references(copy,
                         "SELECT drawing_path, drawing_data FROM inspections WHERE drawing_path<>'' "
                         "UNION ALL SELECT photo1, NULL FROM inspections WHERE photo1<>'' "
                         "UNION ALL SELECT photo2, NULL FROM inspections WHERE photo2<>'' "
                         "UNION ALL SELECT photo3, NULL FROM inspections WHERE photo3<>''");
    Statement insertBytes(copy, "INSERT INTO norv_backup_assets(path,data) VALUES(?,?)");
    Statement insertSized(copy, "INSERT INTO norv_backup_assets(path,data) VALUES(?,zeroblob(?))");
    BlobStreamer streamer;
    // The first reference that has bytes gives a path its asset; one without
    // bytes (an empty drawing or file) is dropped and hides nothing. Every
    // reference to a file needs the file, but a file read once is not read
    // again.
    std::unordered_set<std::string> stored;
    std::unordered_set<std::string> filesRead;
    while (references.stepRow()) {
        std::string path = references.columnText(0);
        if (!references.columnIsNull(1)) {
            const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(references.handle(), 1));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(references.handle(), 1));
            if (size == 0 || stored.contains(path)) continue;
            insertBytes.bindText(1, path);
            insertBytes.bindBlob(2, std::span(bytes, size));
            insertBytes.stepDone();
            sqlite3_reset(insertBytes.handle());
        } else {
            if (!filesRead.insert(path).second) continue;
            const MediaFile media = openStoredMedia(dataFolder, path);
            if (media.size == 0 || stored.contains(path)) continue;
            insertSized.bindText(1, path);
            insertSized.bindInt64(2, static_cast<std::int64_t>(media.size));
            insertSized.stepDone();
            sqlite3_reset(insertSized.handle());
            streamer.fileIntoBlob(media.file.get(), media.size, copy,
                                  {"norv_backup_assets", "data", sqlite3_last_insert_rowid(copy)});
        }
        stored.insert(std::move(path));
    }
}

// The backup's own file beside the target; a folder that takes no new file
// (read-only, or not the user's) is said plainly, not in SQLite's words.
ConnectionHandle openBackupTemporary(const std::filesystem::path& temporary) {
    try {
        return openDatabaseFile(temporary, false);
    } catch (const std::runtime_error&) {
        throw std::runtime_error(std::string(saveOutputFailure));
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
    makeConnectionDefensive(connection.get());
    return connection;
}

void makeConnectionDefensive(sqlite3* connection) {
    int enabled = 0;
    if (sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, &enabled) != SQLITE_OK || enabled != 1)
        throw std::runtime_error(databaseMessage(connection));
    execSql(connection, "PRAGMA trusted_schema=OFF");
}

void refuseExecutableSchemaObjects(sqlite3* connection, const std::string& message) {
    // Decided by what SQLite made of the schema, never by its text: a
    // virtual table has no pages of its own (root page 0), and SQLite lists
    // it and its shadow tables by their kind.
    Statement objects(connection,
                      "SELECT 1 FROM sqlite_master WHERE type IN ('trigger','view') OR (type='table' AND rootpage=0) "
                      "UNION ALL SELECT 1 FROM pragma_table_list WHERE schema='main' "
                      "AND type<>'table' LIMIT 1");
    if (objects.stepRow()) throw std::runtime_error(message);
    // Reading a generated column runs the file's expression as well.
    Statement generated(connection,
                        "SELECT 1 FROM sqlite_master AS m JOIN pragma_table_xinfo(m.name) AS c "
                        "WHERE m.type='table' AND c.hidden IN (2,3) LIMIT 1");
    if (generated.stepRow()) throw std::runtime_error(message);
}

void BackupStore::createBackup(const std::filesystem::path& target) const {
    const auto fileName = database_.fileName();
    if (isSameFile(target, fileName))
        throw std::runtime_error("Choose a backup filename different from the live database.");
    const auto dataFolder = fileName.parent_path();
    removeTemporariesOf(target);  // what an interrupted backup to this target left
    replaceFile(target, [&](const std::filesystem::path& temporary) {
        // Flushed once, whole, before it takes the target's name.
        auto copy = openBackupTemporary(temporary);
        execSql(copy.get(), "PRAGMA synchronous=OFF");
        copyDatabase(copy.get(), database_.connection());
        execSql(copy.get(), "PRAGMA journal_mode=DELETE");
        SavepointGuard guard(copy.get());
        storeAssets(copy.get(), dataFolder);
        guard.release();
        // The file heads for the disk while it is verified; replaceFile's
        // own flush then finds little left and reports any failure.
        auto flushing = std::async(std::launch::async, [&temporary] { (void)platform::syncFile(temporary); });
        verifyBackup(copy.get());
    });
}

}  // namespace pole
