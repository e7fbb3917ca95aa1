/*
 * Provides the single steps of an upload and a download, to be called in order by the caller.
 * checkCredentials returns settings that hold the session; prepareUpload needs them and returns
 * the state that commitUpload or cancelUpload takes. Device records are cleared only at the end of
 * commitUpload, after the server's receipt has been verified. For a download, downloadBackup
 * fetches the file into a path such as newDownloadPath gives, and applyDownload imports it.
 */
#include "Sync/SyncSteps.h"

#include "Configuration/ConfigurationStore.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Files.h"
#include "Platform/FolderSweep.h"
#include "Records/Database.h"
#include "Sync/SyncTransport.h"

#include <stdexcept>

namespace pole::sync {

SyncSettings checkCredentials(platform::HttpsTransport& transport, const std::filesystem::path& dataFolder,
                              const Credentials& login) {
    SyncSettings server = readSyncIni(config::configurationFilePath(dataFolder / "sync.ini"));
    authenticate(transport, server, login.username, login.pin);
    return server;
}

UploadInProgress prepareUpload(platform::HttpsTransport& transport, const SyncSettings& server, Database& database,
                               const std::filesystem::path& dataFolder, const std::string& inspector) {
    UploadInProgress upload;
    // Staged before the request because that sends the package file; its hash is then used to
    // check the answer.
    upload.package = stageUpload(database, dataFolder);
    const Fields answer = post(transport, server, "prepare", {{"inspector", inspector}}, upload.package.path);
    upload.prepared = verifyPrepared(answer, upload.package.fileSha256);
    return upload;
}

void cancelUpload(platform::HttpsTransport& transport, const SyncSettings& server, const UploadInProgress& upload) {
    // at() throws std::out_of_range if the upload was never prepared and has no "id".
    post(transport, server, "cancel", {{"id", upload.prepared.commit.at("id")}});
}

UploadClearing commitUpload(platform::HttpsTransport& transport, const SyncSettings& server, Database& database,
                            const UploadInProgress& upload) {
    const std::string& id = upload.prepared.commit.at("id");
    const Fields receiptRequest = {{"digest", upload.package.fileSha256}, {"id", id}};
    try {
        post(transport, server, "commit", upload.prepared.commit);
    } catch (...) {
        // The commit may have arrived although its answer did not; only the
        // server's receipt tells. A failure of this request replaces the
        // commit's.
        if (requireField(post(transport, server, "receipt", receiptRequest), "status") != "verified") throw;
        // Not yet a success: control goes on to the full receipt check below, which asks the
        // server once more.
        diagnostics::log("Sync commit failed in transport; the server's receipt says it arrived");
    }
    if (!isVerifiedReceipt(post(transport, server, "receipt", receiptRequest), id, upload.package.fileSha256)) {
        throw std::runtime_error("Server receipt could not be verified. Device records retained.");
    }
    // A throw further up skips this call, so the records stay in the database. The digest
    // identifies the records that were packed.
    return SyncImport(database).clearAfterUpload(upload.package.recordDigest);
}

void downloadBackup(platform::HttpsTransport& transport, SyncSettings& server, const std::string& username,
                    std::string& pin, const std::filesystem::path& target) {
    try {
        authenticate(transport, server, username, pin);
    } catch (...) {
        // The caller's own PIN string is wiped, on failure here and on success below, before the
        // download starts. It cannot be reused for another try.
        wipe(pin);
        throw;
    }
    wipe(pin);
    post(transport, server, "download", {{"gps_metadata", "1"}, {"inspection_schema", "17"}}, {}, target);
}

std::filesystem::path newDownloadPath(const std::filesystem::path& dataFolder) {
    return temporaryPathNextTo(dataFolder / "server-download.norvbackup");
}

void removeStaleDownloads(const std::filesystem::path& dataFolder) noexcept {
    platform::sweepFolder(dataFolder, [](std::string_view name) {
        // The empty entry stands for the backup itself, the others for the files SQLite keeps
        // beside a database. For a name ending in ".norvbackup-wal", four characters are cut off
        // before the rest is tested.
        for (const std::string_view companion : {"", "-journal", "-wal", "-shm"})
            if (name.ends_with(companion) &&
                platform::isGuidNamed(name.substr(0, name.size() - companion.size()), "server-download-", ".norvbackup"))
                return true;
        return false;
    });
}

SyncImportCounts applyDownload(Database& database, const std::filesystem::path& download,
                               const std::filesystem::path& dataFolder, const std::map<std::string, int>& keep,
                               bool erase, const std::string& expectedDigest) {
    return SyncImport(database).importSyncBackup(download, dataFolder, keep, erase, expectedDigest);
}

}  // namespace pole::sync
