#include "Records/Backup.h"

#include "Configuration/Files.h"
#include "Platform/DurableFile.h"
#include "Platform/FileDescriptor.h"
#include "Records/BackupStore.h"
#include "Records/BlobStreamer.h"
#include "Records/Connection.h"
#include "Records/Database.h"
#include "Records/DatabaseCopy.h"
#include "Records/Leftovers.h"
#include "Records/MediaPaths.h"
#include "Records/SchemaCatalogue.h"
#include "Records/SchemaMigration.h"
#include "Records/WriteAheadLog.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <cctype>
#include <fstream>
#include <future>
#include <map>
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

constexpr const char* unwrittenWalRefusal =
    "The file was not read: changes in a \"-wal\" file beside it were not written into the file.";

constexpr const char* metadataTable =
    "CREATE TABLE norv_backup_metadata(application TEXT, format INTEGER, schema_version INTEGER)";
constexpr const char* assetTable = "CREATE TABLE norv_backup_assets(path TEXT PRIMARY KEY, data BLOB NOT NULL)";

// The objects a backup of `version` may hold: those of the store's layout
// for that version and the backup's own two tables. A version no backup has
// is given every layout, and the verification refuses it.
const SchemaCatalogue& backupCatalogue(std::int64_t version) {
    static const auto catalogues = [] {
        SchemaCatalogue tags;
        {
            const auto tagTables = openConnection(":memory:", DatabaseFile::Scratch);
            execSql(tagTables.get(), metadataTable);
            execSql(tagTables.get(), assetTable);
            tags.addObjectsOf(tagTables.get());
        }
        std::map<std::int64_t, SchemaCatalogue> byVersion;
        SchemaCatalogue any = tags;
        visitSchemaLayouts([&](sqlite3* layout, std::initializer_list<std::uint32_t> versions) {
            for (const auto version : versions) {
                auto& catalogue = byVersion.emplace(version, tags).first->second;
                catalogue.addObjectsOf(layout);
            }
            any.addObjectsOf(layout);
        });
        byVersion.emplace(-1, std::move(any));
        return byVersion;
    }();
    const auto found = catalogues.find(version);
    return found != catalogues.end() ? found->second : catalogues.at(-1);
}

void writeTag(sqlite3* copy) {
    execSql(copy, "DROP TABLE IF EXISTS norv_backup_metadata");
    execSql(copy, "DROP TABLE IF EXISTS norv_backup_assets");
    execSql(copy, metadataTable);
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
    execSql(copy, assetTable);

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

// A statement on a file from elsewhere may take this many SQLite steps
// from its start: the store's own statements on the largest files (a copy of
// millions of cadastral vertices) take a fraction of it, so only SQL the file
// brought along could reach it.
constexpr int progressInterval = 100000;
constexpr int maxOutsideStatementSteps = 200'000'000;

struct StatementBudget {
    int intervalsLeft = 0;
};

int startStatementBudget(unsigned, void* budget, void*, void*) {
    static_cast<StatementBudget*>(budget)->intervalsLeft = maxOutsideStatementSteps / progressInterval;
    return 0;
}

int spendStatementBudget(void* budget) { return --static_cast<StatementBudget*>(budget)->intervalsLeft < 0 ? 1 : 0; }

void noResult(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }

void freeStatementBudget(void* budget) { delete static_cast<StatementBudget*>(budget); }

// The backup's own file beside the target; a folder that takes no new file
// (read-only, or not the user's) is said plainly, not in SQLite's words.
ConnectionHandle openBackupTemporary(const std::filesystem::path& temporary) {
    try {
        return openConnection(temporary, DatabaseFile::Scratch);
    } catch (const std::runtime_error&) {
        throw std::runtime_error(std::string(saveOutputFailure));
    }
}

}  // namespace

std::filesystem::path outsideDatabaseFile(const std::filesystem::path& path, const std::string& message) {
    std::error_code error;
    const auto file = std::filesystem::canonical(path, error);
    if (error) return path;  // nothing there: the opener says so in its own words
    if (!std::filesystem::is_regular_file(file, error)) throw std::runtime_error(message);
    // SQLite's test: a journal that is there and does not begin with a zero.
    const auto journal = std::filesystem::path(file.string() + "-journal");
    const auto status = std::filesystem::status(journal, error);
    if (status.type() != std::filesystem::file_type::not_found) {
        if (error || status.type() != std::filesystem::file_type::regular) throw std::runtime_error(message);
        std::ifstream in(journal, std::ios::binary);
        char first = 0;
        if (!in || (in.get(first) && first != 0)) throw std::runtime_error(message);
    }
    // The file is read alone (immutable), never with a -wal beside it.
    switch (walBeside(file)) {
    case WalBeside::nothingNew:
        return file;
    case WalBeside::changes:
        throw std::runtime_error(unwrittenWalRefusal);
    case WalBeside::unreadable:
        break;
    }
    throw std::runtime_error(message);
}

std::string fileUri(const std::filesystem::path& path, std::string_view query) {
    std::string uri = "file:";
    for (const unsigned char c : std::filesystem::absolute(path).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            uri += static_cast<char>(c);
        else
            uri += fmt::format("%{:02X}", c);
    }
    return uri + "?" + std::string(query);
}

std::string outsideFileUri(const std::filesystem::path& path) { return fileUri(path, "mode=ro&immutable=1"); }

// Interrupts a statement once it has run the budget's steps. The
// connection owns the budget: SQLite frees it with the function it is the
// data of, when the connection closes (or the function is made again).
void limitStatementSteps(sqlite3* connection) {
    auto* budget = new StatementBudget;
    if (sqlite3_create_function_v2(connection, "norv_statement_budget", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, budget,
                                   noResult, nullptr, nullptr, freeStatementBudget) != SQLITE_OK)
        throw std::runtime_error(databaseMessage(connection));
    if (sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, startStatementBudget, budget) != SQLITE_OK)
        throw std::runtime_error(databaseMessage(connection));
    sqlite3_progress_handler(connection, progressInterval, spendStatementBudget, budget);
}

ConnectionHandle openOutsideDatabaseFile(const std::filesystem::path& path) {
    // Immutable: no lock is taken and nothing is written beside the file, a
    // WAL-mode file included, whose -wal is not read (outsideDatabaseFile
    // refuses one that holds changes).
    const auto file = outsideDatabaseFile(path, "Cannot open backup");
    auto connection = openConnection(outsideFileUri(file), DatabaseFile::Outside);
    limitStatementSteps(connection.get());
    return connection;
}

void makeConnectionDefensive(sqlite3* connection) {
    int enabled = 0;
    if (sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, &enabled) != SQLITE_OK || enabled != 1)
        throw std::runtime_error(databaseMessage(connection));
    execSql(connection, "PRAGMA trusted_schema=OFF");
    limitStatementSteps(connection);
}

void refuseForeignSchema(sqlite3* connection, const std::string& message) {
    runBackupCheck([&] {
        std::int64_t version = 0;
        {
            Statement header(connection, "PRAGMA user_version");
            if (header.stepRow()) version = header.columnInt64(0);
        }
        if (!backupCatalogue(version).holdsEveryObjectOf(connection)) throw std::runtime_error(message);
    });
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
