/*
 * Reads lists of inspections from SQLite, newest first, and shares long reads out over several
 * connections. readAllRecordsInParallel lists the matching ids and opens the snapshot readers
 * under one WriteLock, then readRecordsInRuns gives each reader a run of places in a vector
 * already at full size. readRun checks every row against the id list, so ids and rows must come
 * from the same state of the table. The column order in headerColumnList is what the fill
 * functions rely on.
 */
#include "Records/RecordList.h"

#include "Platform/Memory.h"
#include "Records/Connection.h"
#include "Records/Database.h"
#include "Records/ParallelWork.h"
#include "Records/RecordColumns.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace pole {

namespace {

// Fewer records are read sooner on one connection.
constexpr std::int64_t minimumParallelRecords = 4096;
constexpr std::size_t maximumParts = 4;
// Fewer matches are read at once on the calling connection.
constexpr std::size_t fewRecords = 512;

std::optional<std::int32_t> optionalNumber(const Statement& statement, int index) {
    if (statement.columnIsNull(index)) return std::nullopt;
    return static_cast<std::int32_t>(statement.columnInt64(index));
}

// Copies a text column into `target`, reusing its buffer; NULL gives "".
void assignText(std::string& target, const Statement& statement, int index) {
    target.assign(statement.columnView(index).value_or(std::string_view()));
}

// Whether the ids span enough records to share the read out.
bool worthSharing(sqlite3* connection) {
    // Each bound alone is one look-up; max(id)-min(id) would scan the table.
    Statement span(connection, "SELECT (SELECT max(id) FROM inspections)-(SELECT min(id) FROM inspections)");
    // Gaps count too: ids 10 to 4106 span 4096 and pass even if few of them remain, which the
    // later count against fewRecords catches.
    return span.stepRow() && span.columnInt64(0) >= minimumParallelRecords;
}

// Which records a search text matches: every record for the empty text,
// else those whose pole number contains it or whose id is it in decimal.
const std::string matchingText = "(?3='' OR instr(pole_number,?3)>0 OR CAST(id AS TEXT)=?3)";

// Reads the matching records of ids[first] to ids[end - 1] (newest first)
// into the same places of `records`; only the rows between those ids are
// visited.
void readRun(sqlite3* reader, const std::string& text, const std::vector<std::int64_t>& ids, std::size_t first,
             std::size_t end, std::vector<Inspection>& records) {
    // An empty run has no last id, and with end at 0 the look-up of ids[end - 1] would wrap round.
    if (first == end) return;
    static const std::string select = "SELECT " + headerColumnList() + "," + recordColumnList() +
                                      " FROM inspections WHERE id<=?1 AND id>=?2 AND " + matchingText +
                                      " ORDER BY id DESC";
    Statement statement(reader, select);
    // The ids descend, so the first is the upper bound and the last the lower, both inclusive.
    statement.bindInt64(1, ids[first]);
    statement.bindInt64(2, ids[end - 1]);
    statement.bindText(3, text);
    // Counts places in the whole list, not in the run, so runs on different threads write separate
    // elements and need no lock between them.
    std::size_t index = first;
    for (; statement.stepRow(); ++index) {
        // One snapshot holds the same rows as the id list.
        if (index == end || statement.columnInt64(0) != ids[index])
            throw std::runtime_error("Inspection list changed while it was read");
        fillRecordRow(statement, records[index]);
    }
    // Rows ran out before the ids did; without this check the remaining places would keep default
    // records.
    if (index != end) throw std::runtime_error("Inspection list changed while it was read");
}

}  // namespace

ConnectionHandle openSnapshotReader(const std::filesystem::path& file) {
    auto reader = openConnection(file, DatabaseFile::StoreReader);
    // A plain BEGIN is deferred and reads nothing yet, so by itself it would not fix which rows
    // the reader sees.
    execSql(reader.get(), "BEGIN");
    execSql(reader.get(), "SELECT 1 FROM inspections LIMIT 1");  // the first read takes the snapshot
    return reader;
}

const std::string& headerColumnList() {
    // The order is fixed by the indexes in fillHeaderColumns, and the number of columns by
    // headerColumnCount; a change here needs both changed too.
    static const std::string columns =
        "id,uuid,created_local,status,customer,inspector,weather,map_number,location,township,"
        "township_direction,range_number,range_direction,section,side,pole_number,notes,job_number";
    return columns;
}

void fillHeaderColumns(const Statement& statement, Inspection& record) {
    record.id = statement.columnInt64(0);
    assignText(record.uuid, statement, 1);
    assignText(record.created_local, statement, 2);
    // Any other text, and NULL too, reads as Draft.
    record.status = statement.columnView(3) == "Completed" ? InspectionStatus::Completed : InspectionStatus::Draft;
    auto& header = record.header;
    assignText(header.customer, statement, 4);
    assignText(header.inspector, statement, 5);
    assignText(header.weather, statement, 6);
    assignText(header.map_number, statement, 7);
    assignText(header.location, statement, 8);
    // Unlike the text columns, a NULL number stays distinct from a stored value.
    header.township = optionalNumber(statement, 9);
    assignText(header.township_direction, statement, 10);
    header.range_number = optionalNumber(statement, 11);
    assignText(header.range_direction, statement, 12);
    header.section = optionalNumber(statement, 13);
    assignText(header.side, statement, 14);
    assignText(record.pole_number, statement, 15);
    assignText(record.notes, statement, 16);
    assignText(header.job_number, statement, 17);
}

void fillRecordRow(const Statement& statement, Inspection& record) {
    // The header columns take indexes 0 to 17, so the record columns start at 18.
    static constexpr int headerColumnCount = 18;
    fillHeaderColumns(statement, record);
    fillRecordColumns(statement, headerColumnCount, record);
}

std::optional<std::vector<Inspection>> readAllRecordsInParallel(sqlite3* connection,
                                                               const std::filesystem::path& file,
                                                               const std::string& text) {
    const std::size_t parts = std::min(availableProcessors(), maximumParts);
    // The plain checks come first, so the span query runs only when the rest allows a shared read.
    if (parts < 2 || file.empty() || !sqlite3_get_autocommit(connection) || !worthSharing(connection))
        return std::nullopt;

    std::vector<std::int64_t> ids;
    std::vector<ConnectionHandle> readers;
    {
        // No commit can come between the id list and the readers' snapshots
        // while this is held.
        const WriteLock lock(connection);
        if (!lock.held()) return std::nullopt;
        ids = matchingIds(connection, text);
        // The lock's own transaction is still open here, so the rows read below agree with the
        // ids; no match gives an empty list, not nullopt.
        if (ids.size() < fewRecords) {
            std::vector<Inspection> records(ids.size());
            readRun(connection, text, ids, 0, ids.size(), records);
            return records;
        }
        try {
            for (std::size_t part = 0; part < parts; ++part) readers.push_back(openSnapshotReader(file));
        } catch (const std::exception&) {
            // A reader that cannot be opened makes the whole call decline rather than throw; those
            // already opened are closed with the vector.
            return std::nullopt;
        }
    }

    std::vector<Inspection> records;
    // The lock is released by now; the open snapshots keep the rows in step with the ids.
    readRecordsInRuns(readers, text, ids, records);
    return records;
}

WriteLock::WriteLock(sqlite3* connection) : connection_(connection) {
    // SQLite has no nested BEGIN, so inside a transaction the lock counts as not held.
    if (!sqlite3_get_autocommit(connection)) return;
    // With no busy timeout, BEGIN IMMEDIATE fails at once instead of waiting for another writer.
    sqlite3_busy_timeout(connection, 0);
    held_ = sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Set again whether or not the lock was taken, or later statements would also give up at once.
    sqlite3_busy_timeout(connection, busyTimeoutMilliseconds);
}

WriteLock::~WriteLock() {
    // Without the test, a lock refused because the caller had a transaction open would roll back
    // the caller's changes.
    if (held_) sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Status is mapped as in fillHeaderColumns, and the two must stay alike for a listing to agree
// with its full record.
std::vector<RecordListing> listRecords(sqlite3* connection) {
    std::vector<RecordListing> records;
    Statement listing(connection, "SELECT id,status FROM inspections ORDER BY id DESC");
    while (listing.stepRow())
        records.push_back({listing.columnInt64(0), listing.columnView(1) == "Completed" ? InspectionStatus::Completed
                                                                                        : InspectionStatus::Draft});
    return records;
}

std::vector<std::int64_t> matchingIds(sqlite3* connection, const std::string& text,
                                      std::optional<std::int64_t> belowId) {
    std::vector<std::int64_t> ids;
    // The bound is exclusive: 100 gives ids from 99 down. The parentheses in matchingText make it
    // apply to every alternative of the match.
    Statement matching(connection, std::string("SELECT id FROM inspections WHERE ") + (belowId ? "id<?1 AND " : "") +
                                       matchingText + " ORDER BY id DESC");
    if (belowId) matching.bindInt64(1, *belowId);
    matching.bindText(3, text);
    while (matching.stepRow()) ids.push_back(matching.columnInt64(0));
    return ids;
}

void readRecordsInRuns(const std::vector<ConnectionHandle>& readers, const std::string& text,
                       const std::vector<std::int64_t>& ids, std::vector<Inspection>& records) {
    records.clear();
    records.reserve(ids.size());
    // Comes between reserve and resize because the memory must exist but not yet be touched;
    // resize then stays within the capacity and does not move it.
    platform::adviseHugePages(records.data(), ids.size() * sizeof(Inspection));
    records.resize(ids.size());
    // One part for each full 512 ids, at least one and at most one per reader: with four readers,
    // 1537 ids give 3 parts and 300 give 1.
    const std::size_t parts = std::min(readers.size(), std::max<std::size_t>(1, ids.size() / fewRecords));
    runInParallel(
        parts,
        [&](std::size_t part) {
            // Multiplying before dividing makes each run end where the next begins: 1537 ids in 3
            // parts split at 512 and 1024, and the last run takes 513.
            readRun(readers[part].get(), text, ids, ids.size() * part / parts, ids.size() * (part + 1) / parts,
                    records);
        },
        parts);
}

}  // namespace pole
