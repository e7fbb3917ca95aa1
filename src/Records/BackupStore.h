#pragma once

#include "Records/Database.h"
#include "Records/Statement.h"

#include <filesystem>
#include <memory>
#include <string>

namespace pole {

struct DigestReaders;
namespace platform {
class BackgroundRemoval;
}

// Backup files, restores and the record digest of one open database, over
// its connection. The database keeps forwarding members of the same names.
class BackupStore {
public:
    explicit BackupStore(const Database& database) : database_(database) {}

    // Writes a verified backup file of the whole database and the media files
    // its records name; an existing target is replaced only by a sound file.
    void createBackup(const std::filesystem::path& target) const;

    // Replaces every record by those of a backup file; their media files go
    // to a new folder under dataFolder/"media", which loses what the former
    // records used: once the restored records are durable that is moved in
    // one folder "media-removed-{GUID}" beside the media folder and left to
    // `replacedMedia`. Until the final copy the database is untouched.
    // Writes through the database's connection. Into the store, a backup is
    // refused whose ids leave no room for new records after them.
    void restoreBackup(const std::filesystem::path& backupFile, const std::filesystem::path& dataFolder,
                       platform::BackgroundRemoval& replacedMedia, RestoreInto into) const;

    // SHA-256 (64 lower-case hex digits) of every record with its photos,
    // drawing and the media files it names.
    std::string recordDigest() const;

    // The digest and a backup file of one snapshot of the database.
    std::string prepareSyncUpload(const std::filesystem::path& backupFile) const;

private:
    const Database& database_;
};

// One snapshot of the database taken for a sync upload, in a savepoint for
// reading of its connection (it takes no write lock): the digest and the backup taken while it is held hold the
// same records. Unless the connection was in a transaction already or
// another connection is writing, readers of their own on the same snapshot
// are opened for the digest, which it takes once.
class UploadSnapshot {
public:
    explicit UploadSnapshot(const Database& database);
    ~UploadSnapshot();
    UploadSnapshot(const UploadSnapshot&) = delete;
    UploadSnapshot& operator=(const UploadSnapshot&) = delete;

    std::string recordDigest();
    void createBackup(const std::filesystem::path& target) const;
    // Ends the snapshot; otherwise its end undoes nothing either.
    void release();

private:
    const Database& database_;
    bool outside_;  // the connection was outside any transaction
    SavepointGuard guard_;
    std::unique_ptr<DigestReaders> readers_;
};

}  // namespace pole
