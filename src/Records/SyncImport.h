#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pole {

class Database;

// What a sync import did with the downloaded records.
struct SyncImportCounts {
    std::int32_t inserted = 0;  // added as new records
    std::int32_t updated = 0;   // overwrote the local record of the same uuid
    std::int32_t skipped = 0;   // left out; the local record was kept
};

// What clearing after an upload did with the media files of the cleared
// records.
struct UploadClearing {
    // False when the records left after the clear could not be read, so no
    // media file was removed; mediaLeft names the files left behind, and so
    // does the log.
    bool mediaRemoved = true;
    std::vector<std::string> mediaLeft;
};

// Sets the nine GPS columns of the record to NULL in one UPDATE.
void clearGpsColumns(sqlite3* connection, std::int64_t recordId);

// The sync exchange's writes into the database: downloaded records in, the
// device's records out after an upload.
class SyncImport {
public:
    explicit SyncImport(Database& database) : database_(database) {}

    // Applies a downloaded backup in one transaction: merges its records by
    // uuid (a decision of 1 keeps the local record, any other value takes the
    // download; a conflict without one fails) or replaces all records. A
    // non-empty expectedDigest must match the records first.
    SyncImportCounts importSyncBackup(const std::filesystem::path& downloadedFile,
                                      const std::filesystem::path& dataFolder,
                                      const std::map<std::string, int>& decisions, bool replaceAll,
                                      const std::string& expectedDigest);
    // Deletes every record, then the media files inside the media folder they
    // named, only when the records still have the expected digest.
    UploadClearing clearAfterUpload(const std::string& expectedDigest);
    // Deletes every record (and every sync receipt); media files stay.
    void clearInspections();

private:
    Database& database_;
};

}  // namespace pole
