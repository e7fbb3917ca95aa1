#pragma once

#include "Platform/FolderRemoval.h"
#include "Records/Inspection.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pole {

namespace platform {
class BackgroundRemoval;
}
class StatementCache;

// What a restore fills: the store itself, whose records take new ones after
// them, or a staging copy that is only read (a sync import's, whose records
// take ids of the device store's own).
enum class RestoreInto { store, readOnlyStaging };

// The inspection database "inspections.sqlite3": one connection, opened and
// brought to the current schema by the constructor.
class Database {
public:
    // An empty timeZone means the machine's default zone. `removal` takes
    // away, in the background, the media a restore replaced; the destructor
    // waits for it. Throws std::runtime_error; a constructor that throws
    // leaves nothing open.
    Database(const std::filesystem::path& path, std::string inspector, std::string timeZone,
             bool preserveSnapshots,
             std::shared_ptr<platform::FolderRemoval> removal = platform::systemFolderRemoval());
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Inspector and zone of new records; "Select a supported US time zone."
    void setRecordDefaults(std::string inspector, std::string timeZone);

    std::filesystem::path fileName() const;

    // The first row of "PRAGMA integrity_check" ("ok" for a sound file).
    std::string integrityCheck() const;

    sqlite3* connection() const { return connection_; }
    const std::string& inspector() const { return inspector_; }
    const std::string& timeZone() const { return timeZone_; }

    using WeatherProvider = std::function<std::string(const Header&)>;
    // Supplies the weather text of newly created records once set.
    void setWeatherProvider(WeatherProvider provider) { weatherProvider_ = std::move(provider); }

    // When off, saving a record leaves its GPS columns alone; on at
    // construction, then the device setting's.
    bool gpsEnabled() const { return gpsEnabled_; }
    void setGpsEnabled(bool enabled) { gpsEnabled_ = enabled; }

    // --- Records and photos ---
    // Operations that write open their own savepoint unless noted; every
    // SQLite failure throws std::runtime_error with SQLite's message.

    Inspection createInspection(std::optional<std::int64_t> sourceId = std::nullopt);
    Inspection loadInspection(std::int64_t id) const;
    std::vector<Inspection> searchInspections(const std::string& text) const;  // newest first
    // The same records one at a time, without holding them all.
    void forEachInspection(const std::string& text, const std::function<void(const Inspection&)>& visit) const;
    std::optional<Inspection> latestDraft() const;
    std::optional<Inspection> previousInspection(std::int64_t id) const;
    void saveInspection(const Inspection& record);
    void saveDraft(const Inspection& record, const PhotoSlots& photos);
    void completeInspection(const Inspection& record);
    void completeWithPhotos(const Inspection& record, const PhotoSlots& photos);
    bool deleteDraft(std::int64_t id, const std::string& uuid);
    void setGpsPosition(std::int64_t id, const GpsReading& reading);

    // Drawing and photo files named by stored records are read only from here:
    // the "media" folder beside the database file.
    std::filesystem::path mediaFolder() const;

    std::optional<Photo> photo(std::int64_t id, int slot) const;
    bool hasPhotoData(std::int64_t id, int slot) const;
    void savePhoto(const Inspection& record, int slot, const Photo& photo);
    Inspection deletePhoto(const Inspection& record, int slot);

    // Backup and restore.
    // Writes a verified backup file of the whole database and the media files
    // its records name; an existing target is replaced only by a sound file.
    void createBackup(const std::filesystem::path& target) const;
    // Replaces every record by those of a backup file; their media files go
    // to a new folder under dataFolder/"media", which loses what the former
    // records used: that is set aside at once and removed in the background.
    // Until the final copy the database is untouched.
    void restoreBackup(const std::filesystem::path& backupFile, const std::filesystem::path& dataFolder,
                       RestoreInto into = RestoreInto::store);
    // Removes what interrupted restores and imports left: staged copies of
    // the database file beside it (with their journals) and, in the media
    // folder, restore and import copies that no record points into, and in
    // each record's media folder the calculator bitmaps no record names and
    // the temporaries of drawing bitmaps. Paths in `keep`, folders holding
    // them and links stay. Throws SQLite's message
    // when the records cannot be read.
    void sweepLeftovers(const std::vector<std::filesystem::path>& keep = {}) const;

    // --- Sync exchange ---
    // SHA-256 (64 lower-case hex digits) of every record with its photos,
    // drawing and the media files it names; equal digests mean equal records.
    std::string recordDigest() const;
    // The digest and a backup file of one snapshot of the database.
    std::string prepareSyncUpload(const std::filesystem::path& backupFile);

private:
    void updateHeader(const Inspection& record);  // inside the caller's savepoint
    // Prepared statements reused by the record reads.
    StatementCache& statementCache() const;

    mutable std::unique_ptr<StatementCache> statementCache_;
    std::unique_ptr<platform::BackgroundRemoval> replacedMedia_;

private:
    WeatherProvider weatherProvider_;
    sqlite3* connection_ = nullptr;
    std::string inspector_;
    std::string timeZone_;
    bool gpsEnabled_ = true;
};

}  // namespace pole
