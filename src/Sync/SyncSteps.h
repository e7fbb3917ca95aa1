#pragma once

#include "Configuration/SyncSettings.h"
#include "Platform/HttpsTransport.h"
#include "Records/SyncImport.h"
#include "Sync/SyncCredentials.h"
#include "Sync/SyncUpload.h"

#include <filesystem>
#include <map>
#include <string>

namespace pole {
class Database;
}

namespace pole::sync {

// The blocking steps of one sync, each run on a worker thread by the sync
// dialog. None of them shows anything; each throws the text to show.

// Reads the "sync.ini" in force for the data folder and logs in with the
// stored pair; the settings carry the session of this sync.
SyncSettings checkCredentials(platform::HttpsTransport& transport, const std::filesystem::path& dataFolder,
                              const Credentials& login);

// The upload between the prepare answer and the commit.
struct UploadInProgress {
    UploadPackage package;
    PreparedUpload prepared;
};

// Stages the backup, sends it with "prepare" and checks the answer.
UploadInProgress prepareUpload(platform::HttpsTransport& transport, const SyncSettings& server, Database& database,
                               const std::filesystem::path& dataFolder, const std::string& inspector);

// Withdraws a prepared upload ("cancel").
void cancelUpload(platform::HttpsTransport& transport, const SyncSettings& server, const UploadInProgress& upload);

// Sends "commit", then clears the device only after a receipt confirms the
// upload id and the file's digest, and only when the records did not change
// since the backup. A commit that fails in transport counts when a receipt
// says "verified" (then confirmed by the full check); otherwise its error is
// thrown and nothing is cleared.
UploadClearing commitUpload(platform::HttpsTransport& transport, const SyncSettings& server, Database& database,
                            const UploadInProgress& upload);

// Logs in again with the typed PIN, which is wiped once sent, and saves the
// server's backup to `target`.
void downloadBackup(platform::HttpsTransport& transport, SyncSettings& server, const std::string& username,
                    std::string& pin, const std::filesystem::path& target);

// The data folder's name for a download in progress: "server-download-"
// and a GUID in braces, ".norvbackup".
std::filesystem::path newDownloadPath(const std::filesystem::path& dataFolder);
// Removes the download files (newDownloadPath's names, and their SQLite
// companions) that a run killed before it could delete them left in the
// data folder, unless a run holds the folder (platform::FolderHold). Never
// throws.
void removeStaleDownloads(const std::filesystem::path& dataFolder) noexcept;

// Merges the download into the records (a keep flag of 1 keeps the device's
// record of that UUID) or replaces them, only when the records still have
// the digest taken after the download.
SyncImportCounts applyDownload(Database& database, const std::filesystem::path& download,
                               const std::filesystem::path& dataFolder, const std::map<std::string, int>& keep,
                               bool erase, const std::string& expectedDigest);

}  // namespace pole::sync
