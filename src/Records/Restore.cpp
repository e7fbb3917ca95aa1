#include "Configuration/Files.h"
#include "Records/Backup.h"
#include "Records/Database.h"
#include "Records/DatabaseCopy.h"
#include "Records/Leftovers.h"
#include "Records/MediaPaths.h"
#include "Records/RemovalGuard.h"

#include <fmt/format.h>

#include <stdexcept>
#include <system_error>

namespace pole {

namespace {

// Writes the backup's media files into `folder` and points the staged records
// at them. Afterwards every drawing with bytes names a file in the folder.
void restoreMediaFiles(sqlite3* staged, const std::filesystem::path& folder) {
    execSql(staged, "CREATE TEMP TABLE restored_paths(path TEXT PRIMARY KEY, file TEXT NOT NULL)");
    {
        int number = 0;
        Statement assets(staged, "SELECT path, data FROM norv_backup_assets ORDER BY rowid");
        Statement record(staged, "INSERT INTO temp.restored_paths(path,file) VALUES(?,?)");
        while (assets.stepRow()) {
            if (static_cast<std::uintmax_t>(sqlite3_column_bytes(assets.handle(), 1)) > maxMediaFileBytes)
                throw std::runtime_error("Backup asset exceeds the supported size.");
            const auto file = folder / fmt::format("asset-{}.bin", ++number);
            writeRestoredMediaFile(file, assets.columnBlob(1));
            record.bindText(1, assets.columnText(0));
            record.bindText(2, file.string());
            record.stepDone();
            sqlite3_reset(record.handle());
        }
    }
    // Every record naming an asset's path names its file instead; a drawing
    // also takes the asset's bytes.
    execSql(staged,
            "UPDATE inspections SET "
            "drawing_data=(SELECT data FROM norv_backup_assets a WHERE a.path=inspections.drawing_path),"
            "drawing_path=(SELECT file FROM temp.restored_paths r WHERE r.path=inspections.drawing_path) "
            "WHERE drawing_path IN (SELECT path FROM temp.restored_paths)");
    for (const char* column : {"photo1", "photo2", "photo3"})
        execSql(staged, fmt::format("UPDATE inspections SET {0}=(SELECT file FROM temp.restored_paths r "
                                    "WHERE r.path=inspections.{0}) WHERE {0} IN (SELECT path FROM temp.restored_paths)",
                                    column));
    execSql(staged, "DROP TABLE temp.restored_paths");

    // A drawing whose bytes came without a restored file gets one; a path
    // that names no restored file is never kept, so nothing outside the
    // restore folder is read later on the strength of a backup.
    const std::string prefix = (folder / "").string();
    std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> drawings;
    {
        Statement unplaced(staged,
                           "SELECT id, drawing_data FROM inspections WHERE drawing_data IS NOT NULL AND "
                           "(drawing_path IS NULL OR substr(drawing_path,1,length(?1)) IS NOT ?1)");
        unplaced.bindText(1, prefix);
        while (unplaced.stepRow()) drawings.emplace_back(unplaced.columnInt64(0), unplaced.columnBlob(1));
    }
    for (const auto& [id, bytes] : drawings) {
        const auto file = folder / fmt::format("diagram-{}.bin", id);
        writeRestoredMediaFile(file, bytes);
        Statement update(staged, "UPDATE inspections SET drawing_path=? WHERE id=?");
        update.bindText(1, file.string());
        update.bindInt64(2, id);
        update.stepDone();
    }
}

bool isAtOrBelow(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Removes what the former records used from the media folder: everything
// directly inside it but this restore's folder, the backup file (or a folder
// holding it) and links that lead elsewhere.
void tidyMediaFolder(const std::filesystem::path& media, const std::filesystem::path& restored,
                     const std::filesystem::path& backupFile) {
    const auto backup = std::filesystem::weakly_canonical(backupFile);
    for (const auto& entry : std::filesystem::directory_iterator(media)) {
        const auto& path = entry.path();
        if (path == restored) continue;
        std::error_code error;
        const auto canonical = std::filesystem::weakly_canonical(path, error);
        if (error || canonical != path || canonical.parent_path() != media) continue;
        if (isAtOrBelow(backup, canonical)) continue;
        std::filesystem::remove_all(path, error);
    }
}

}  // namespace

void Database::restoreBackup(const std::filesystem::path& backupFile, const std::filesystem::path& dataFolder) {
    if (isSameFile(backupFile, fileName()))
        throw std::runtime_error("Select an application backup, not the live database.");
    auto backup = openOutsideDatabaseFile(backupFile);
    verifyBackup(backup.get());
    refuseExecutableSchemaObjects(backup.get(), "Backups may not contain executable schema objects.");

    const auto stagedPath = temporaryPathNextTo(fileName());
    RemovalGuard stagedRemoval(stagedPath, true);
    {
        // The staged file is scratch until its content is copied into the
        // live database, so it is never flushed.
        auto staged = openDatabaseFile(stagedPath, false);
        execSql(staged.get(), "PRAGMA synchronous=OFF");
        copyDatabase(staged.get(), backup.get());
    }

    const auto media = std::filesystem::weakly_canonical(std::filesystem::absolute(dataFolder)) / "media";
    if (std::filesystem::weakly_canonical(media) != media)
        throw std::runtime_error("Restore refused: media folder is redirected.");
    const auto restored = temporaryPathNextTo(media / "restored");
    std::filesystem::create_directories(restored);
    RemovalGuard restoredRemoval(restored, false);
    {
        Database staged(stagedPath, inspector_, timeZone_, false);
        execSql(staged.connection(), "PRAGMA synchronous=OFF");
        {
            SavepointGuard guard(staged.connection());
            restoreMediaFiles(staged.connection(), restored);
            execSql(staged.connection(), "DROP TABLE norv_backup_assets");
            execSql(staged.connection(), "DROP TABLE norv_backup_metadata");
            guard.release();
        }
        execSql(staged.connection(), "VACUUM");
        if (staged.integrityCheck() != "ok") throw std::runtime_error("Staged restore integrity check failed.");
        copyDatabase(connection_, staged.connection());
        restoredRemoval.keep();
    }
    tidyMediaFolder(media, restored, backupFile);
    sweepLeftoversAfter(*this, {restored, backupFile});
}

}  // namespace pole
