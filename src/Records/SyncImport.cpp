/*
 * Merges a downloaded backup into the local database and clears the local records after an upload.
 * An import checks the file, restores it into a staging database in its own folder, then matches
 * records by uuid and inserts, overwrites or skips each one inside a single savepoint, so an
 * exception undoes all its row changes. Clearing first collects the media paths, deletes the rows
 * in a savepoint, and removes files only after that is released. Both compare the record digest
 * inside the write guard, so another connection cannot change records between the check and the
 * deletion or merge.
 */
#include "Records/SyncImport.h"

#include "Configuration/Diagnostics.h"
#include "Configuration/Files.h"
#include "Platform/FolderSweep.h"
#include "Platform/Utf.h"
#include "Records/Backup.h"
#include "Records/ColumnGroups.h"
#include "Records/Database.h"
#include "Records/Leftovers.h"
#include "Records/MediaPaths.h"
#include "Records/RemovalGuard.h"
#include "Records/Statement.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace pole {

namespace {

// Checks a downloaded backup without staging anything and tells whether it
// carries the EDM column (schema 17 or later).
bool checkDownload(const std::filesystem::path& file) {
    auto download = openOutsideDatabaseFile(file);
    refuseForeignSchema(download.get(), "Sync backups may not contain executable schema objects.");
    verifyBackup(download.get());
    Statement version(download.get(), "SELECT schema_version FROM norv_backup_metadata LIMIT 1");
    // A missing row or a NULL version counts as a file without the column: 17 gives true, 16
    // false.
    return version.stepRow() && !version.columnIsNull(0) && version.columnInt64(0) >= 17;
}

std::optional<std::int64_t> recordIdOfUuid(sqlite3* connection, const std::string& uuid) {
    Statement statement(connection, "SELECT id FROM inspections WHERE uuid=? LIMIT 1");
    statement.bindText(1, uuid);
    if (!statement.stepRow()) return std::nullopt;
    return statement.columnInt64(0);
}

// Gives nothing both for a missing record and for a NULL value. The number is read as text because
// record fields hold strings: 350 comes back as "350".
std::optional<std::string> storedEdm(sqlite3* connection, std::int64_t id) {
    Statement statement(connection, "SELECT EDM FROM inspections WHERE id=?");
    statement.bindInt64(1, id);
    if (!statement.stepRow()) return std::nullopt;
    return statement.columnOptionalText(0);
}

// Gives the database's GPS switch its former value back when the scope is left.
class GpsSwitchOverride {
public:
    // The former value is read in the initialiser list, before the body overwrites the switch.
    GpsSwitchOverride(Database& database, bool value) : database_(database), former_(database.gpsEnabled()) {
        database_.setGpsEnabled(value);
    }
    ~GpsSwitchOverride() { database_.setGpsEnabled(former_); }
    GpsSwitchOverride(const GpsSwitchOverride&) = delete;
    GpsSwitchOverride& operator=(const GpsSwitchOverride&) = delete;

private:
    Database& database_;
    bool former_;
};

// Names the files in lines of the log's size.
void logMediaLeftBehind(const std::string& reason, const std::vector<std::string>& files) {
    diagnostics::log("Records cleared after upload; their media files stay because the remaining records could "
                     "not be read: " + reason);
    std::string line;
    for (const auto& file : files) {
        // The line is written out before a name would take it past 3000: 2990 characters and a
        // name of 20 start a new line. The separator is not counted, so a line may end slightly
        // above. A single longer name gets a line of its own.
        if (!line.empty() && line.size() + file.size() > 3000) {
            diagnostics::log("Media files left behind: " + line);
            line.clear();
        }
        line += (line.empty() ? "" : ", ") + file;
    }
    if (!line.empty()) diagnostics::log("Media files left behind: " + line);
}

}  // namespace

// Empties all nine position columns together. The import calls it before saving over a local
// record, so parts of the old position cannot remain beside the downloaded one. An id without a
// record changes nothing.
void clearGpsColumns(sqlite3* connection, std::int64_t recordId) {
    Statement statement(connection,
                        "UPDATE inspections SET latitude=NULL,longitude=NULL,GPSDateTimeUTC=NULL,"
                        "GPSHorizontalAccuracy=NULL,GPSFixQuality=NULL,GPSSatellitesUsed=NULL,GPSHDOP=NULL,"
                        "GPSPositionSource=NULL,GPSAccuracyMethod=NULL WHERE id=?");
    statement.bindInt64(1, recordId);
    statement.stepDone();
}

void SyncImport::clearInspections() {
    sqlite3* const connection = database_.connection();
    // Nests inside the caller's savepoint, so these deletions are undone with it if a later step
    // of the import or clearing throws.
    SavepointGuard guard(connection);
    execSql(connection, "DELETE FROM inspections");
    // The table may not exist, and preparing a DELETE on a missing table would throw and undo the
    // whole clearing.
    bool hasReceipts = false;
    {
        Statement receipts(connection, "SELECT 1 FROM sqlite_master WHERE name='sync_receipts'");
        hasReceipts = receipts.stepRow();
    }
    if (hasReceipts) execSql(connection, "DELETE FROM sync_receipts");
    guard.release();
}

// Each downloaded uuid that already exists locally needs an entry in decisions: 1 keeps the local
// record, another value overwrites it, and no entry stops the import. With replaceAll the local
// rows are deleted first, so they cause no conflicts. An empty expectedDigest skips the
// comparison.
SyncImportCounts SyncImport::importSyncBackup(const std::filesystem::path& downloadedFile,
                                              const std::filesystem::path& dataFolder,
                                              const std::map<std::string, int>& decisions, bool replaceAll,
                                              const std::string& expectedDigest) {
    sqlite3* const connection = database_.connection();
    const bool carriesEdm = checkDownload(downloadedFile);
    const auto media = mediaFolderOf(dataFolder);
    // Resolving symbolic links must give the same path back. This is tested before a directory is
    // created, so nothing is written through a redirected folder.
    if (std::filesystem::weakly_canonical(media) != media) throw std::runtime_error("Sync media folder is redirected.");
    const auto stagingFolder = temporaryPathNextTo(media / "sync-import");
    std::filesystem::create_directories(media);
    // Held while the staging folder is in use, so no sweep takes it.
    std::optional<platform::FolderHold> mediaHold(std::in_place, media);
    std::filesystem::create_directories(stagingFolder);
    RemovalGuard stagingRemoval(stagingFolder, false);

    SyncImportCounts counts;
    const auto stagedFile = stagingFolder / "stage.sqlite3";
    {
        Database staged(stagedFile, database_.inspector(), database_.timeZone(), false);
        staged.restoreBackup(downloadedFile, stagingFolder, RestoreInto::readOnlyStaging);
        const auto records = staged.searchInspections("");

        SavepointGuard guard(connection);
        if (!expectedDigest.empty() && database_.recordDigest() != expectedDigest)
            throw std::runtime_error("The database changed after preparation. Retry synchronization.");
        if (replaceAll) clearInspections();
        for (auto record : records) {
            // Kept because record.id becomes the local id below, while the staged photos are still
            // looked up by the id in the staging database.
            const auto stagedId = record.id;
            if (const auto localId = recordIdOfUuid(connection, record.uuid)) {
                const auto decision = decisions.find(record.uuid);
                if (decision == decisions.end()) throw std::runtime_error("An unresolved UUID conflict remains.");
                if (decision->second == 1) {
                    ++counts.skipped;
                    continue;
                }
                // A file from before schema 17 has no EDM to offer, so the local value is copied
                // into the record and survives the save. From 17 on, the download's own value
                // stands, even if it is empty.
                if (!carriesEdm) {
                    if (const auto edm = storedEdm(connection, *localId)) record.fields["EDM"] = *edm;
                }
                // Only photos present in the download are saved below, so a local photo in slot 3
                // would otherwise stay when the download fills just slots 1 and 2.
                clearPhotoColumns(connection, *localId);
                clearGpsColumns(connection, *localId);
                ++counts.updated;
                record.id = *localId;
            } else {
                // Creates a bare row to obtain an id; saveInspection then fills in the rest.
                execSqlWithText(connection, "INSERT INTO inspections(uuid,created_local,customer) VALUES(?,?,?)",
                                {record.uuid, record.created_local, record.header.customer});
                ++counts.inserted;
                // Read at once, since a later insert on this connection would change it.
                record.id = sqlite3_last_insert_rowid(connection);
            }
            {
                // A downloaded position is kept whatever the device's setting.
                GpsSwitchOverride gps(database_, true);
                database_.saveInspection(record);
                for (int slot = 1; slot <= 3; ++slot)
                    if (const auto photo = staged.photo(stagedId, slot)) database_.savePhoto(record, slot, *photo);
            }
            // Runs after the save, so that uuid, creation time and status end as they are in the
            // download. A status other than Completed is stored as Draft.
            Statement identity(connection, "UPDATE inspections SET uuid=?,created_local=?,status=? WHERE id=?");
            identity.bindText(1, record.uuid);
            identity.bindText(2, record.created_local);
            identity.bindText(3, record.status == InspectionStatus::Completed ? "Completed" : "Draft");
            identity.bindInt64(4, record.id);
            identity.stepDone();
        }
        // The rows are committed before keep() is reached; if the commit throws, the staging
        // folder is not marked to stay.
        guard.release();
        stagingRemoval.keep();  // the imported records' media files live here now
    }
    // The staging database went out of scope with the block above, so its file is no longer open
    // through it.
    removeFileAndSidecars(stagedFile);
    // Let go before the sweep, which this function's own hold would otherwise keep away from the
    // media folder.
    mediaHold.reset();
    // Earlier imports' media copies that no record uses any more go now.
    sweepLeftoversAfter(database_, {downloadedFile});
    return counts;
}

UploadClearing SyncImport::clearAfterUpload(const std::string& expectedDigest) {
    std::set<std::string> named;
    {
        SavepointGuard guard(database_.connection());
        if (database_.recordDigest() != expectedDigest)
            throw std::runtime_error("Records changed during sync. Nothing on the device was cleared; upload again.");
        for (const auto& record : database_.searchInspections(""))
            for (const char* key : {"drawing_path", "photo1", "photo2", "photo3"}) {
                auto path = inspectionFieldText(record, key);
                if (path.empty()) continue;
                // Throws while the savepoint is still open, so one unreadable path leaves every
                // record in place.
                if (!platform::decodeUtf8(path)) throw std::runtime_error("Invalid UTF-8.");
                named.insert(std::move(path));
            }
        clearInspections();
        guard.release();
    }

    // Past this point the records are gone; a file that cannot go simply
    // stays, and so does every file while the remaining records are unknown.
    UploadClearing result;
    const auto dataFolder = database_.mediaFolder().parent_path();
    std::set<std::string> referenced;
    // The records are read again after the commit because another connection may have added some
    // since. Values of all fields are collected, not just the media ones, which can only cause
    // more files to be kept.
    try {
        for (const auto& record : database_.searchInspections(""))
            for (const auto& [key, value] : record.fields) referenced.insert(value);
    } catch (const std::exception& error) {
        result.mediaRemoved = false;
        for (const auto& path : named)
            if (storedMediaFile(dataFolder, path)) result.mediaLeft.push_back(path);
        logMediaLeftBehind(error.what(), result.mediaLeft);
        return result;
    }
    for (const auto& path : named) {
        // A path that a remaining record still names must keep its file.
        if (referenced.contains(path)) continue;
        if (const auto file = storedMediaFile(dataFolder, path)) {
            std::error_code ignored;
            std::filesystem::remove(*file, ignored);
        }
    }
    return result;
}

}  // namespace pole
