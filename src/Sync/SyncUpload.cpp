/*
 * Produces the backup file that an upload sends and checks what the server answers about it.
 * stageUpload writes the backup in a staging folder, moves it to its dated name and hashes it
 * there. verifyPrepared compares that hash with the prepare answer and starts the commit fields,
 * to which setDecision adds one entry per answered conflict. isVerifiedReceipt then tells whether
 * a receipt speaks of the same upload id and the same file.
 */
#include "Sync/SyncUpload.h"

#include "Configuration/Files.h"
#include "Platform/DurableFile.h"
#include "Platform/Failure.h"
#include "Platform/FolderSweep.h"
#include "Records/Database.h"
#include "Sync/SyncTransport.h"

#include <fmt/format.h>

#include <ctime>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace pole::sync {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view conflictPrefix = "conflict:";
constexpr std::string_view backupExtension = ".norvbackup";

// Refuses a folder whose path leads through a link anywhere, then makes it.
fs::path privateFolder(const fs::path& folder) {
    // weakly_canonical resolves links in the part of the path that exists and keeps the rest, so
    // this works before the folder is made. If "sync-backup" links to another folder, the resolved
    // path differs and is refused; so is a path containing "..".
    if (fs::weakly_canonical(folder) != folder) fail("Sync directory is redirected.");
    if (const std::error_code ec = platform::createPrivateFolders(folder)) {
        throw fs::filesystem_error("cannot create sync folder", folder, ec);
    }
    return folder;
}

// The backups in the folder; a link or anything but a regular file under a
// backup's name is refused.
std::vector<fs::path> existingBackups(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != backupExtension) continue;
        // is_regular_file follows links, so a link to a regular file would pass without the
        // is_symlink test.
        if (entry.is_symlink() || !entry.is_regular_file()) fail("Unsafe sync backup entry.");
        found.push_back(entry.path());
    }
    return found;
}

}  // namespace

bool isStagedUploadName(std::string_view name) {
    // At most one companion ending is taken off: "-wal" after a backup's name is accepted,
    // "-wal-wal" is not.
    for (const std::string_view companion : {"-journal", "-wal", "-shm"}) {
        if (name.ends_with(companion)) {
            name.remove_suffix(companion.size());
            break;
        }
    }
    // The staged backup "SYNC-{GUID}.norvbackup", and the temporary its
    // writer fills first, "SYNC-{GUID}-{GUID}.norvbackup".
    constexpr std::size_t guidLength = 38;
    if (platform::isGuidNamed(name, "SYNC-", backupExtension)) return true;
    // 5 characters of "SYNC-" and 38 of a GUID in braces put the split at 43: "SYNC-{GUID}" before
    // it, "-{GUID}.norvbackup" after it. The length is tested first because substr throws when its
    // start lies past the end.
    return name.size() > 5 + guidLength && platform::isGuidNamed(name.substr(0, 5 + guidLength), "SYNC-", "") &&
           platform::isGuidNamed(name.substr(5 + guidLength), "-", backupExtension);
}

// 7 March 2024 gives "SYNC030724.norvbackup". Two uploads on one day share a name, so the later
// backup replaces the earlier one.
std::string uploadBackupName(std::chrono::year_month_day date) {
    return fmt::format("SYNC{:02}{:02}{:02}{}", static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()), static_cast<int>(date.year()) % 100, backupExtension);
}

std::chrono::year_month_day localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0: 124 and 2 stand for March 2024.
    return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

UploadPackage stageUpload(Database& database, const fs::path& dataFolder, std::chrono::year_month_day today) {
    const fs::path backups = privateFolder(dataFolder / "sync-backup");
    const fs::path staging = privateFolder(dataFolder / "sync-staging");
    // What stagings killed on the way left; never a staging under way.
    platform::sweepFolder(staging, isStagedUploadName);
    // Held until this function returns, so that another run's sweep leaves the files of this
    // staging alone.
    const platform::FolderHold hold(staging);
    const fs::path staged = temporaryPathNextTo(staging / "SYNC.norvbackup");

    UploadPackage package;
    package.recordDigest = database.prepareSyncUpload(staged);

    // Nothing in "sync-backup" changes until the new backup is in place, so
    // a failure on the way never leaves the folder without one.
    const fs::path target = backups / uploadBackupName(today);
    const std::vector<fs::path> older = existingBackups(backups);
    // Flushed before the move, so the dated name is not given to contents that are still on their
    // way to the disk.
    flushFile(staged);
    if (platform::moveReplacing(staged, target)) fail(saveOutputFailure);
    for (const fs::path& old : older) {
        // On the second upload of a day the list already holds the target's name; without this
        // test the new backup would be deleted.
        if (old != target) fs::remove(old);
    }
    package.path = target;
    package.fileSha256 = sha256File(target);
    return package;
}

PreparedUpload verifyPrepared(const Fields& answer, const std::string& fileSha256) {
    // A mismatch throws before any commit fields exist, so a caller cannot go on to commit a file
    // that arrived differently.
    if (!constantTimeEqual(requireField(answer, "digest"), fileSha256)) {
        fail("Uploaded backup hash does not match. Device records retained.");
    }
    PreparedUpload prepared;
    prepared.commit = {{"digest", fileSha256}, {"id", requireField(answer, "id")}};
    for (const auto& [key, value] : answer) {
        // "conflict:ABC" with the value "17" becomes conflicts["ABC"] = "17".
        if (key.starts_with(conflictPrefix)) prepared.conflicts[key.substr(conflictPrefix.size())] = value;
    }
    return prepared;
}

void setDecision(Fields& commit, const std::string& uid, bool replace) {
    commit["decision:" + uid] = replace ? "replace" : "skip";
}

bool isVerifiedReceipt(const Fields& receipt, const std::string& id, const std::string& digest) noexcept {
    // An exception leaving a noexcept function ends the program, so a missing field becomes a null
    // pointer here and the receipt counts as not verified.
    const auto field = [&receipt](const char* name) -> const std::string* {
        const auto found = receipt.find(name);
        return found == receipt.end() ? nullptr : &found->second;
    };
    const std::string* status = field("status");
    if (!status || *status != "verified") return false;
    const std::string* answeredId = field("id");
    if (!answeredId || *answeredId != id) return false;
    const std::string* answeredDigest = field("digest");
    return answeredDigest && constantTimeEqual(*answeredDigest, digest);
}

}  // namespace pole::sync
