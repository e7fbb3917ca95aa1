#pragma once

#include "Sync/SyncMessage.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace pole {
class Database;
}

namespace pole::sync {

// The staged upload: the backup in "sync-backup", the record digest taken
// with it and the file's SHA-256.
struct UploadPackage {
    std::filesystem::path path;
    std::string recordDigest;
    std::string fileSha256;  // 64 lower-case hex digits
};

// The server's "prepare" answer, checked: the coming commit's fields and the
// records the server already holds (UID to the text shown after "Pole: ").
struct PreparedUpload {
    Fields commit;
    std::map<std::string, std::string> conflicts;
};

// A staged backup in "sync-staging" or its writer's temporary, alone or
// with a "-journal", "-wal" or "-shm" after it.
bool isStagedUploadName(std::string_view name);

// "SYNC" + MMDDYY + ".norvbackup" for a date.
std::string uploadBackupName(std::chrono::year_month_day date);
// Today's date on this machine's clock and zone.
std::chrono::year_month_day localToday();

// Writes the backup of every record into the data folder's "sync-staging",
// then moves it into "sync-backup" under today's name, and only then
// deletes the older backups there. Either folder reached through a link is
// refused before anything is written; an entry of "sync-backup" ending in
// ".norvbackup" that is a link or no regular file is refused before
// anything there changes. Throws std::runtime_error (and the file system's
// errors); a staged file left by a failure stays in "sync-staging" until
// the next staging, which first removes what earlier ones left there
// (isStagedUploadName) unless another staging is under way.
UploadPackage stageUpload(Database& database, const std::filesystem::path& dataFolder,
                          std::chrono::year_month_day today = localToday());

// Checks the prepare answer's "digest" against the staged file's SHA-256 in
// constant time and reads its upload "id" and "conflict:" fields.
PreparedUpload verifyPrepared(const Fields& answer, const std::string& fileSha256);

// Records the answer to one conflict ("decision:" + UID) in the commit fields.
void setDecision(Fields& commit, const std::string& uid, bool replace);

// True only for a receipt with status "verified", the same upload id and the
// same digest. Never throws.
bool isVerifiedReceipt(const Fields& receipt, const std::string& id, const std::string& digest) noexcept;

}  // namespace pole::sync
