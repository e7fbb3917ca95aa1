/*
 * Connects the backup members of Database and UploadSnapshot to BackupStore, which is made afresh
 * for each call and holds only a reference to the database. A sync upload takes the digest first
 * and the backup second, both inside one snapshot.
 */
#include "Records/BackupStore.h"

#include "Records/Database.h"
#include "Records/Statement.h"

namespace pole {

void UploadSnapshot::createBackup(const std::filesystem::path& target) const {
    BackupStore(database_).createBackup(target);
}

void UploadSnapshot::release() { guard_.release(); }

std::string BackupStore::prepareSyncUpload(const std::filesystem::path& backupFile) const {
    // One read snapshot for both, so the backup holds exactly the digested records.
    UploadSnapshot snapshot(database_);
    auto digest = snapshot.recordDigest();
    snapshot.createBackup(backupFile);
    // Released only once both results exist; if either step throws, the snapshot's destructor ends
    // it instead.
    snapshot.release();
    return digest;
}

void Database::createBackup(const std::filesystem::path& target) const { BackupStore(*this).createBackup(target); }

void Database::restoreBackup(const std::filesystem::path& backupFile, const std::filesystem::path& dataFolder,
                             RestoreInto into) {
    BackupStore(*this).restoreBackup(backupFile, dataFolder, *replacedMedia_, into);
}

std::string Database::recordDigest() const { return BackupStore(*this).recordDigest(); }

std::string Database::prepareSyncUpload(const std::filesystem::path& backupFile) {
    return BackupStore(*this).prepareSyncUpload(backupFile);
}

}  // namespace pole
