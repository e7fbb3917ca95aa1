#include "Configuration/Diagnostics.h"
#include "Configuration/Files.h"
#include "Platform/BackgroundRemoval.h"
#include "Platform/DurableFile.h"
#include "Platform/FileDescriptor.h"
#include "Platform/FolderSweep.h"
#include "Records/Backup.h"
#include "Records/BackupStore.h"
#include "Records/BlobStreamer.h"
#include "Records/Connection.h"
#include "Records/Database.h"
#include "Records/DatabaseCopy.h"
#include "Records/Leftovers.h"
#include "Records/MediaPaths.h"
#include "Records/ParallelWork.h"
#include "Records/RemovalGuard.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <future>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <stdexcept>
#include <system_error>

namespace pole {

namespace {

constexpr const char* schemaRefusal = "Backups may not contain executable schema objects.";

// Creates `file` and streams the cell into it, unflushed; its writing to
// the disk is started, so that the flush later finds less to wait for.
void writeCellToFile(BlobStreamer& streamer, sqlite3* connection, const BlobCell& cell,
                     const std::filesystem::path& file) {
    platform::FileDescriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out) throw std::runtime_error("Cannot write restored image/drawing.");
    streamer.blobIntoFile(connection, cell, out.get());
    platform::startWriteback(out.get(), 0, 0);
    if (::close(out.release()) != 0) throw std::runtime_error("Cannot write restored image/drawing.");
}

// A media file of the backup and the file it is written to.
struct RestoredAsset {
    std::string path;  // as the records name it
    std::filesystem::path file;
    std::int64_t rowid = 0;
};

// The media files of the backup and their files in `folder`, in the order
// of their rows.
std::vector<RestoredAsset> assetFilesOf(sqlite3* backup, const std::filesystem::path& folder) {
    std::vector<RestoredAsset> assets;
    Statement listed(backup, "SELECT rowid, path, length(data) FROM norv_backup_assets ORDER BY rowid");
    while (listed.stepRow()) {
        if (static_cast<std::uintmax_t>(listed.columnInt64(2)) > maxMediaFileBytes)
            throw std::runtime_error("Backup asset exceeds the supported size.");
        assets.push_back({listed.columnText(1), folder / fmt::format("asset-{}.bin", assets.size() + 1),
                          listed.columnInt64(0)});
    }
    return assets;
}

// Writes the media files of the (verified) backup, unflushed.
void writeAssetFiles(sqlite3* backup, const std::vector<RestoredAsset>& assets) {
    BlobStreamer streamer;
    for (const auto& asset : assets)
        writeCellToFile(streamer, backup, {"norv_backup_assets", "data", asset.rowid}, asset.file);
}

constexpr const char* restoredFileFunction = "norv_restored_file";

// The file an asset's path was restored to, as the SQL function
// restoredFileFunction(path) of one connection gives it: NULL for any other
// value.
class RestoredFiles {
public:
    RestoredFiles(sqlite3* connection, const std::vector<RestoredAsset>& assets) : connection_(connection) {
        files_.reserve(assets.size());
        for (const auto& asset : assets) files_.emplace(asset.path, asset.file.string());
        if (sqlite3_create_function_v2(connection, restoredFileFunction, 1,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, this,
                                       &RestoredFiles::call, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(databaseMessage(connection));
    }
    ~RestoredFiles() {
        sqlite3_create_function_v2(connection_, restoredFileFunction, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                   nullptr, nullptr, nullptr, nullptr);
    }
    RestoredFiles(const RestoredFiles&) = delete;
    RestoredFiles& operator=(const RestoredFiles&) = delete;

private:
    static void call(sqlite3_context* context, int, sqlite3_value** values) {
        const auto& files = static_cast<RestoredFiles*>(sqlite3_user_data(context))->files_;
        if (sqlite3_value_type(values[0]) != SQLITE_TEXT) return sqlite3_result_null(context);
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
        const auto found = files.find(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(values[0]))));
        if (found == files.end()) return sqlite3_result_null(context);
        sqlite3_result_text(context, found->second.data(), static_cast<int>(found->second.size()), SQLITE_STATIC);
    }

    // Hashes and compares the paths' bytes, as text in SQL compares.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    sqlite3* connection_;
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> files_;
};

// Points the staged records at the written media files; the photo columns
// too unless `photosPlaced` (the staged copy did). Afterwards every drawing
// with bytes names a file in `folder`. Returns the drawing files it writes,
// which are not yet flushed.
std::vector<std::filesystem::path> placeMediaFiles(sqlite3* staged, sqlite3* backup, const std::filesystem::path& folder,
                                                   const std::vector<RestoredAsset>& assets, bool photosPlaced) {
    std::vector<std::filesystem::path> written;
    BlobStreamer streamer;
    const RestoredFiles restoredFiles(staged, assets);
    // Every record naming an asset's path names its file instead; a drawing
    // also takes the asset's bytes, read from the verified backup.
    {
        std::vector<std::string> drawings;
        {
            Statement named(staged,
                            "SELECT DISTINCT drawing_path FROM inspections WHERE norv_restored_file(drawing_path) "
                            "IS NOT NULL");
            while (named.stepRow()) drawings.push_back(named.columnText(0));
        }
        Statement bytes(backup, "SELECT data FROM norv_backup_assets WHERE path=?");
        Statement update(staged,
                         "UPDATE inspections SET drawing_data=?1,drawing_path=norv_restored_file(?2) "
                         "WHERE drawing_path=?2");
        for (const auto& path : drawings) {
            sqlite3_reset(bytes.handle());
            bytes.bindText(1, path);
            if (!bytes.stepRow()) throw std::runtime_error("Backup is missing a referenced image/drawing.");
            sqlite3_reset(update.handle());
            if (sqlite3_bind_value(update.handle(), 1, sqlite3_column_value(bytes.handle(), 0)) != SQLITE_OK)
                throw std::runtime_error(databaseMessage(staged));
            update.bindText(2, path);
            update.stepDone();
        }
    }
    // The three photo columns in one pass over the records.
    if (!photosPlaced)
        execSql(staged,
                "UPDATE inspections SET photo1=coalesce(norv_restored_file(photo1),photo1),"
                "photo2=coalesce(norv_restored_file(photo2),photo2),photo3=coalesce(norv_restored_file(photo3),photo3) "
                "WHERE norv_restored_file(photo1) IS NOT NULL OR norv_restored_file(photo2) IS NOT NULL OR "
                "norv_restored_file(photo3) IS NOT NULL");

    // A drawing whose bytes came without a restored file gets one; a path
    // that names no restored file is never kept, so nothing outside the
    // restore folder is read later on the strength of a backup.
    const std::string prefix = (folder / "").string();
    std::vector<std::int64_t> unplacedIds;
    {
        Statement unplaced(staged,
                           "SELECT id FROM inspections WHERE drawing_data IS NOT NULL AND "
                           "(drawing_path IS NULL OR substr(drawing_path,1,length(?1)) IS NOT ?1)");
        unplaced.bindText(1, prefix);
        while (unplaced.stepRow()) unplacedIds.push_back(unplaced.columnInt64(0));
    }
    Statement update(staged, "UPDATE inspections SET drawing_path=? WHERE id=?");
    for (const std::int64_t id : unplacedIds) {
        auto file = folder / fmt::format("diagram-{}.bin", id);
        writeCellToFile(streamer, staged, {"inspections", "drawing_data", id}, file);
        update.bindText(1, file.string());
        update.bindInt64(2, id);
        update.stepDone();
        sqlite3_reset(update.handle());
        written.push_back(std::move(file));
    }
    return written;
}

// Flushes restored files, several at a time.
void flushRestoredFiles(const std::vector<std::filesystem::path>& files) {
    runInParallel(files.size(), [&](std::size_t index) { flushFile(files[index]); });
}

bool isAtOrBelow(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Attaches the restore's private copy of the backup as "backup". Nothing is
// written to it, but it is opened for writing unless it is in WAL mode (an
// open for writing would make a -wal beside it): SQLite reads the CHECK
// constraints of a read-only file's tables as absent, and only a table whose
// constraints match its copy's is copied as its rows are stored, not row by
// row.
void attachBackup(sqlite3* copy, sqlite3* backup, const std::filesystem::path& backupFile) {
    const auto attach = [&](const std::string& uri) {
        Statement statement(copy, "ATTACH ? AS backup");
        statement.bindText(1, uri);
        statement.stepDone();
    };
    {
        Statement journal(backup, "PRAGMA journal_mode");
        if (journal.stepRow() && journal.columnText(0) != "wal") {
            try {
                return attach(fileUri(backupFile, "mode=rw"));
            } catch (const std::runtime_error&) {
                // A file this user may not write: read-only, row by row.
            }
        }
    }
    attach(outsideFileUri(backupFile));
}

std::string quotedName(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// One number the backup reports through a pragma.
std::int64_t pragmaNumber(sqlite3* connection, const char* pragma) {
    Statement value(connection, std::string("PRAGMA ") + pragma);
    if (!value.stepRow()) throw std::runtime_error(databaseMessage(connection));
    return value.columnInt64(0);
}

// The layout the store's own file has, which the staged copy takes.
struct StoreLayout {
    std::int64_t pageSize = 0;
    std::string encoding;
};

StoreLayout layoutOf(sqlite3* store) {
    Statement encoding(store, "PRAGMA encoding");
    if (!encoding.stepRow()) throw std::runtime_error(databaseMessage(store));
    return {pragmaNumber(store, "page_size"), encoding.columnText(0)};
}

// The backup's columns of inspections in their order, each photo path
// replaced by the file it was restored to (a path of no asset is kept).
std::string photosPlacedColumns(sqlite3* copy) {
    std::string columns;
    Statement listed(copy, "SELECT name FROM pragma_table_info('inspections','backup') ORDER BY cid");
    while (listed.stepRow()) {
        const std::string name = listed.columnText(0);
        const std::string quoted = quotedName(name);
        if (!columns.empty()) columns += ',';
        columns += name == "photo1" || name == "photo2" || name == "photo3"
                       ? fmt::format("coalesce({}({}),{})", restoredFileFunction, quoted, quoted)
                       : quoted;
    }
    if (columns.empty()) throw std::runtime_error(databaseMessage(copy));
    return columns;
}

// A counter this far past its table's largest id is no count the store
// made; at its end it would fail every later insert.
constexpr std::int64_t counterMargin = std::int64_t{1} << 32;

// An AUTOINCREMENT counter of the staged copy that does not fit its table's
// rows starts again from them.
void fitCounters(sqlite3* copy) {
    std::vector<std::string> tables;
    {
        Statement counted(copy,
                          "SELECT s.name FROM main.sqlite_sequence s JOIN main.sqlite_master m "
                          "ON m.type='table' AND m.name=s.name");
        while (counted.stepRow()) tables.push_back(counted.columnText(0));
    }
    for (const auto& table : tables) {
        const std::string largest = "(SELECT coalesce(max(rowid),0) FROM main." + quotedName(table) + ")";
        Statement fit(copy, "UPDATE main.sqlite_sequence SET seq=" + largest + " WHERE name=?1 AND seq>" + largest +
                                "+?2");
        fit.bindText(1, table);
        fit.bindInt64(2, counterMargin);
        fit.stepDone();
        if (sqlite3_changes(copy) > 0)
            diagnostics::log("Restore: the backup's record counter of " + table +
                             " did not fit its rows and starts from the largest id.");
    }
}

constexpr std::int64_t largestId = std::numeric_limits<std::int64_t>::max();

// A table with AUTOINCREMENT gives a new row the id after the largest its
// counter or its rows hold, and there is none after the largest int64: a
// store whose ids leave less room than counterMargin would fail new rows,
// at once or soon, with "database or disk is full". Ids are kept as the
// backup holds them (a record's media folder is named after its id), so
// such a backup is refused.
void refuseIdsWithoutRoom(sqlite3* copy) {
    std::vector<std::string> tables;
    {
        Statement listed(copy, "SELECT name FROM main.sqlite_master WHERE type='table' AND sql LIKE '%AUTOINCREMENT%'");
        while (listed.stepRow()) tables.push_back(listed.columnText(0));
    }
    for (const auto& table : tables) {
        Statement next(copy, "SELECT max((SELECT coalesce(max(rowid),0) FROM main." + quotedName(table) +
                                 "),(SELECT coalesce(max(CAST(seq AS INTEGER)),0) FROM main.sqlite_sequence "
                                 "WHERE name=?1))>?2");
        next.bindText(1, table);
        next.bindInt64(2, largestId - counterMargin);
        if (next.stepRow() && next.columnInt64(0) != 0)
            throw std::runtime_error(
                "The backup was not restored: its records are numbered so high that no new record could be added "
                "after them.");
    }
}

// Copies the backup into the staged file as VACUUM copies a database, but
// without the backup's media and tag tables and in the store's own layout
// (page size, text encoding), so its pages can replace the store's: the
// auto-vacuum setting, each table's rows and then its indexes, the
// AUTOINCREMENT counters (fitted to the rows) and the header numbers the
// store reads. Planner statistics stay behind. The records of a backup
// already in the wide layout (schema 16 on) have their photo paths pointed
// at the restored files as they are copied, which saves rewriting every
// record after; returns whether it did. The staged file is scratch until
// its content is copied into the live database, so it is never flushed: it
// is switched to WAL here, unflushed, so the store's own open finds nothing
// to switch. A copy into the store must leave its ids room for new records.
bool stageCopy(const std::filesystem::path& backupFile, const std::filesystem::path& stagedPath,
               const StoreLayout& layout, const std::vector<RestoredAsset>& assets, RestoreInto into) {
    const auto backup = openOutsideDatabaseFile(backupFile);
    const auto staged = openConnection(stagedPath, DatabaseFile::Staging);
    sqlite3* copy = staged.get();
    limitStatementSteps(copy);
    execSql(copy, "PRAGMA synchronous=OFF");
    execSql(copy, "PRAGMA journal_mode=MEMORY");
    execSql(copy, fmt::format("PRAGMA page_size={}", layout.pageSize));
    execSql(copy, fmt::format("PRAGMA auto_vacuum={}", pragmaNumber(backup.get(), "auto_vacuum")));
    execSql(copy, "PRAGMA encoding='" + layout.encoding + "'");
    attachBackup(copy, backup.get(), backupFile);
    const RestoredFiles restoredFiles(copy, assets);
    const bool placePhotos = pragmaNumber(backup.get(), "user_version") >= 16;
    execSql(copy, "BEGIN");
    const std::string skipped = "('norv_backup_assets','norv_backup_metadata')";
    struct SchemaObject {
        std::string name, sql;
        bool table;
    };
    std::vector<SchemaObject> objects;
    {
        // Virtual tables (no pages of their own) are refused by the
        // verification running meanwhile.
        Statement listed(copy,
                         "SELECT type='table',name,sql FROM backup.sqlite_master WHERE sql IS NOT NULL "
                         "AND type IN ('table','index') AND rootpage>0 AND tbl_name NOT IN " + skipped +
                         " AND substr(name,1,7)<>'sqlite_' ORDER BY type='index', rowid");
        while (listed.stepRow())
            objects.push_back({listed.columnText(1), listed.columnText(2), listed.columnInt64(0) != 0});
    }
    for (const auto& object : objects) {
        Statement(copy, object.sql).stepDone();
        if (!object.table) continue;
        const bool records = placePhotos && object.name == "inspections";
        // Rows go in as they are stored, rules unchecked, as the copy of a
        // whole table does: the staged copy's check judges them.
        if (records) execSql(copy, "PRAGMA ignore_check_constraints=ON");
        execSql(copy, "INSERT INTO main." + quotedName(object.name) + " SELECT " +
                          (records ? photosPlacedColumns(copy) : std::string("*")) + " FROM backup." +
                          quotedName(object.name));
        if (records) execSql(copy, "PRAGMA ignore_check_constraints=OFF");
    }
    const auto hasSequence = [copy](const char* schema) {
        Statement table(copy, fmt::format("SELECT 1 FROM {}.sqlite_master WHERE name='sqlite_sequence'", schema));
        return table.stepRow();
    };
    if (hasSequence("main") && hasSequence("backup")) {
        execSql(copy, "DELETE FROM main.sqlite_sequence");
        execSql(copy, "INSERT INTO main.sqlite_sequence SELECT * FROM backup.sqlite_sequence WHERE name NOT IN " +
                          skipped);
        fitCounters(copy);
    }
    if (into == RestoreInto::store) refuseIdsWithoutRoom(copy);
    execSql(copy, fmt::format("PRAGMA main.user_version={}", pragmaNumber(backup.get(), "user_version")));
    execSql(copy, fmt::format("PRAGMA main.application_id={}", pragmaNumber(backup.get(), "application_id")));
    execSql(copy, "COMMIT");
    execSql(copy, "DETACH backup");
    execSql(copy, "PRAGMA journal_mode=WAL");
    return placePhotos;
}

// Removes the paths with everything below them, errors ignored. The files
// are unlinked several at a time first; links are removed, never followed.
void removeAllInParallel(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> files;
    for (const auto& path : paths) {
        std::error_code error;
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
            files.push_back(path);
            continue;
        }
        for (std::filesystem::recursive_directory_iterator walk(path, error), end; !error && walk != end;
             walk.increment(error)) {
            if (!walk->is_directory(error) || walk->is_symlink(error)) files.push_back(walk->path());
        }
    }
    runInParallel(files.size(), [&](std::size_t index) { ::unlink(files[index].c_str()); });
    for (const auto& path : paths) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

// Takes what the former records used out of the media folder: everything
// directly inside it but this restore's folder, the backup file (or a folder
// holding it), links that lead elsewhere and the copies of writers still
// holding the folder. Each entry is renamed into a new folder
// "media-removed-{GUID}" beside the media folder, which `replacedMedia`
// removes while the caller goes on (and the data folder's start-up sweep
// after a kill); an entry that cannot be moved so is removed here.
void tidyMediaFolder(const std::filesystem::path& media, const std::filesystem::path& restored,
                     const std::filesystem::path& backupFile, platform::BackgroundRemoval& replacedMedia) {
    const auto backup = std::filesystem::weakly_canonical(backupFile);
    std::vector<std::filesystem::path> removed;
    {
        // A restore or an import still running elsewhere holds the folder: its
        // copy stays, for the leftover sweep to take once no record uses it.
        // Taken while the entries are listed only: a copy begun later is new.
        const platform::FolderSweep sweep(media);
        for (const auto& entry : std::filesystem::directory_iterator(media)) {
            const auto& path = entry.path();
            if (path == restored || (!sweep.taken() && isMediaCopyName(path.filename().native()))) continue;
            std::error_code error;
            const auto canonical = std::filesystem::weakly_canonical(path, error);
            if (error || canonical != path || canonical.parent_path() != media) continue;
            if (isAtOrBelow(backup, canonical)) continue;
            removed.push_back(path);
        }
    }
    if (removed.empty()) return;
    std::filesystem::path aside;
    try {
        aside = temporaryPathNextTo(media.parent_path() / "media-removed");
        std::error_code error;
        if (!std::filesystem::create_directory(aside, error) || error) aside.clear();
    } catch (const std::exception&) {
        aside.clear();
    }
    std::vector<std::filesystem::path> unmoved;
    for (const auto& path : removed)
        if (aside.empty() || ::rename(path.c_str(), (aside / path.filename()).c_str()) != 0) unmoved.push_back(path);
    removeAllInParallel(unmoved);
    if (!aside.empty()) replacedMedia.removeLater(aside);
}

// Copies the whole of `from` into `to`, in the kernel where it can; the
// system's error number of a read or a write that fails, else 0.
int copyFileContent(int from, int to) {
    constexpr std::size_t runBytes = std::size_t{1} << 30;
    for (off_t in = 0, out = 0;;) {
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, runBytes, 0);
        if (copied == 0) return 0;
        if (copied > 0 || errno == EINTR) continue;
        // Files the kernel cannot copy between are copied here.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
        std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
        for (;;) {
            const ssize_t read = ::pread(from, buffer.data(), buffer.size(), in);
            if (read == 0) return 0;
            if (read < 0 && errno == EINTR) continue;
            if (read < 0) return errno;
            for (ssize_t done = 0; done < read;) {
                const ssize_t written =
                    ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(read - done), in + done);
                if (written < 0 && errno == EINTR) continue;
                if (written <= 0) return written < 0 ? errno : EIO;
                done += written;
            }
            in += read;
        }
    }
}

// Copies the backup file, as it is read immutable, into a private file that
// everything after reads: what is checked is what is copied, whatever comes
// to lie at the backup's path meanwhile. Nothing is read before the file's
// schema is known to be the store's own.
void copyBackupFile(const std::filesystem::path& backupFile, const std::filesystem::path& copyPath) {
    const auto file = outsideDatabaseFile(backupFile, "Cannot open backup");
    platform::FileDescriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    {
        const auto original = openOutsideDatabaseFile(backupFile);
        refuseForeignSchema(original.get(), schemaRefusal);
    }
    if (!in) throw std::runtime_error("Cannot open backup");
    platform::FileDescriptor out(::open(copyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    int error = out ? copyFileContent(in.get(), out.get()) : errno;
    if (!error && ::close(out.release()) != 0) error = errno;
    if (error) {
        diagnostics::logFailure("Database copy could not finish:", static_cast<std::uint32_t>(error),
                                std::strerror(error));
        throw std::runtime_error("Database copy could not finish; existing records were retained.");
    }
    outsideDatabaseFile(backupFile, "Cannot open backup");  // a writer may have begun while it was copied
}

}  // namespace

void BackupStore::restoreBackup(const std::filesystem::path& backupFile, const std::filesystem::path& dataFolder,
                                platform::BackgroundRemoval& replacedMedia, RestoreInto into) const {
    const auto liveFile = database_.fileName();
    if (isSameFile(backupFile, liveFile))
        throw std::runtime_error("Select an application backup, not the live database.");
    // The data folder is held while this restore's copies lie in it, so no
    // sweep (of this program run again, say) takes them.
    std::optional<platform::FolderHold> dataHold(std::in_place, liveFile.parent_path());
    const auto copyPath = temporaryPathNextTo(liveFile);
    RemovalGuard copyRemoval(copyPath, true);
    copyBackupFile(backupFile, copyPath);
    auto backup = openOutsideDatabaseFile(copyPath);
    // The copy is checked and gives the media files; nothing writes it.
    execSql(backup.get(), "BEGIN");
    refuseForeignSchema(backup.get(), schemaRefusal);
    auto checked = openOutsideDatabaseFile(copyPath);
    execSql(checked.get(), "BEGIN");
    refuseForeignSchema(checked.get(), schemaRefusal);
    const StoreLayout layout = layoutOf(database_.connection());
    const auto stagedPath = temporaryPathNextTo(liveFile);
    RemovalGuard stagedRemoval(stagedPath, true);
    // The media files are written into a folder removed unless the restore
    // ends well; a failed verification is what the user is told.
    std::vector<RestoredAsset> assets;
    std::filesystem::path restored;
    std::optional<RemovalGuard> restoredRemoval;
    std::optional<platform::FolderHold> mediaHold;
    std::exception_ptr writing;
    try {
        const auto media = std::filesystem::weakly_canonical(std::filesystem::absolute(dataFolder)) / "media";
        if (std::filesystem::weakly_canonical(media) != media)
            throw std::runtime_error("Restore refused: media folder is redirected.");
        restored = temporaryPathNextTo(media / "restored");
        std::filesystem::create_directories(media);
        mediaHold.emplace(media);
        std::filesystem::create_directories(restored);
        restoredRemoval.emplace(restored, false);
        assets = assetFilesOf(backup.get(), restored);
    } catch (...) {
        writing = std::current_exception();
    }
    // The staged copy, its records pointed at the media files, and the
    // drawing files that writes.
    std::optional<Database> staged;
    std::vector<std::filesystem::path> drawings;
    std::exception_ptr placing;
    // The staged copy is taken, pointed at the media files and checked
    // through connections of its own while the backup is verified and its
    // media files are written. It is scratch, removed however the restore
    // ends, so a file that fails verification still changes nothing.
    auto staging = std::async(std::launch::async, [&, place = !writing] {
        const bool photosPlaced = stageCopy(copyPath, stagedPath, layout, assets, into);
        if (!place) return;
        try {
            staged.emplace(stagedPath, database_.inspector(), database_.timeZone(), false);
            sqlite3* scratch = staged->connection();
            execSql(scratch, "PRAGMA synchronous=OFF");
            // Freed pages of the scratch copy need no zeroing: it is deleted.
            execSql(scratch, "PRAGMA secure_delete=OFF");
            // The records' pages stay in memory while their paths are rewritten.
            execSql(scratch, "PRAGMA cache_size=-262144");
            {
                SavepointGuard guard(scratch);
                drawings = placeMediaFiles(scratch, backup.get(), restored, assets, photosPlaced);
                guard.release();
            }
            if (staged->integrityCheck() != "ok") throw std::runtime_error("Staged restore integrity check failed.");
        } catch (...) {
            placing = std::current_exception();
        }
    });
    auto verifying = std::async(std::launch::async, [&] { verifyBackup(checked.get()); });
    // The media files reach the disk while the backup is checked and the
    // records are pointed at them; the wait ends before the point of no
    // return, and before the folder goes on any failure.
    std::future<void> assetsFlushed;
    if (!writing) {
        try {
            writeAssetFiles(backup.get(), assets);
            assetsFlushed = std::async(std::launch::async, [&assets] {
                std::vector<std::filesystem::path> files;
                for (const auto& asset : assets) files.push_back(asset.file);
                flushRestoredFiles(files);
            });
        } catch (...) {
            writing = std::current_exception();
        }
    }
    verifying.get();
    if (writing) std::rethrow_exception(writing);
    const auto media = restored.parent_path();
    staging.get();
    if (placing) std::rethrow_exception(placing);
    execSql(backup.get(), "COMMIT");
    // All that is read of the backup's copy has been read.
    backup.reset();
    checked.reset();
    removeFileAndSidecars(copyPath);
    {
        // The drawings' files, then the folder.
        flushRestoredFiles(drawings);
        if (platform::syncFolder(restored)) throw std::runtime_error("Cannot flush output file.");
        assetsFlushed.get();
        copyDatabase(database_.connection(), staged->connection());
        restoredRemoval->keep();
    }
    staged.reset();
    removeFileAndSidecars(stagedPath);
    mediaHold.reset();
    dataHold.reset();
    tidyMediaFolder(media, restored, backupFile, replacedMedia);
    sweepLeftoversAfter(database_, {restored, backupFile});
}

}  // namespace pole
