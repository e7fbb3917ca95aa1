#pragma once

#include "Records/Inspection.h"
#include "Records/Statement.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// What a list of records needs before one is opened: its id and status.
struct RecordListing {
    std::int64_t id = 0;
    InspectionStatus status = InspectionStatus::Draft;

    friend bool operator==(const RecordListing&, const RecordListing&) = default;
};

// The id and status of every record, newest first (the order of
// Database::searchInspections with the empty text). Throws
// std::runtime_error with SQLite's message.
std::vector<RecordListing> listRecords(sqlite3* connection);

// The identity and header columns a record read starts with, and the step
// that fills a record from them.
const std::string& headerColumnList();
void fillHeaderColumns(const Statement& statement, Inspection& record);

// Fills the record from a row of headerColumnList followed by recordColumnList.
void fillRecordRow(const Statement& statement, Inspection& record);

// A read-only connection to the database file for one thread at a time
// (without SQLite's per-call locking), inside a read transaction whose
// snapshot is already taken. Throws std::runtime_error.
ConnectionHandle openSnapshotReader(const std::filesystem::path& file);

// The write lock of a connection outside a transaction, taken only when no
// other connection holds it; rolled back when the scope ends (nothing is
// written under it). While it is held no commit comes, so what the
// connection reads and the snapshots that readers take agree.
class WriteLock {
public:
    explicit WriteLock(sqlite3* connection);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool held() const { return held_; }

private:
    sqlite3* connection_;
    bool held_ = false;
};

// The ids of the records `text` matches as the search matches them, newest
// first: all of them, or those below `belowId`.
std::vector<std::int64_t> matchingIds(sqlite3* connection, const std::string& text,
                                      std::optional<std::int64_t> belowId = std::nullopt);

// Reads the records of `ids` (matches of `text`, newest first) into the same
// places of `records`, the ids shared out in runs of about equal length over
// the readers of one snapshot, each run on a thread of its own. Throws
// "Inspection list changed while it was read" when the snapshot does not
// hold exactly those matches.
void readRecordsInRuns(const std::vector<ConnectionHandle>& readers, const std::string& text,
                       const std::vector<std::int64_t>& ids, std::vector<Inspection>& records);

// The records of the database file that `text` matches as the search
// matches them (every record for the empty text), newest first, read in a
// few runs of ids at once, each on a read connection of its own (a few
// matches on `connection` itself). `connection` holds the write lock while
// it lists the matching ids and the readers take their snapshots, so all of
// them see the same records. None (and nothing read) when `connection` is inside a transaction
// (the readers would miss its changes), cannot take the lock at once, or the
// records are too few to share out.
std::optional<std::vector<Inspection>> readAllRecordsInParallel(sqlite3* connection,
                                                               const std::filesystem::path& file,
                                                               const std::string& text = "");

}  // namespace pole
