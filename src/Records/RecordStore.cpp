#include "Records/RecordStore.h"

#include "Configuration/TimeZones.h"
#include "Configuration/WeatherText.h"
#include "Platform/Guid.h"
#include "Records/Database.h"
#include "Records/RecordColumns.h"
#include "Records/RecordList.h"
#include "Records/Statement.h"

#include <fmt/format.h>

#include <stdexcept>

namespace pole {

namespace {

std::optional<std::int64_t> firstId(sqlite3* connection, const std::string& sql, std::optional<std::int64_t> bound) {
    Statement statement(connection, sql);
    if (bound) statement.bindInt64(1, *bound);
    if (!statement.stepRow()) return std::nullopt;
    return statement.columnInt64(0);
}

void bindOptionalNumber(Statement& statement, int index, const std::optional<std::int32_t>& value) {
    if (value)
        statement.bindInt64(index, *value);
    else
        statement.bindNull(index);
}

std::string newRecordUuid() {
    try {
        return platform::newGuid();
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot create record UUID");
    }
}

}  // namespace

std::string formatCreatedLocal(std::string_view timeZone, std::chrono::system_clock::time_point utc) {
    using namespace std::chrono;
    const auto offset = minutes(utcOffsetMinutes(timeZone, utc));
    const auto local = floor<milliseconds>(utc) + offset;
    const auto day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss time(local - day);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count(), time.subseconds().count());
}

Inspection Database::createInspection(std::optional<std::int64_t> sourceId) {
    Inspection record;
    if (!sourceId) sourceId = firstId(connection_, "SELECT id FROM inspections ORDER BY id DESC LIMIT 1", std::nullopt);
    if (sourceId) record.header = loadInspection(*sourceId).header;
    record.header.inspector = inspector_;
    record.header.weather = weather::conditionText(record.header.weather);
    if (weatherProvider_) record.header.weather = weatherProvider_(record.header);
    record.header.location.clear();
    record.uuid = newRecordUuid();
    record.created_local = formatCreatedLocal(timeZone_, std::chrono::system_clock::now());

    SavepointGuard guard(connection_);
    execSqlWithText(connection_, "INSERT INTO inspections(uuid,created_local,customer) VALUES(?,?,?)",
                    {record.uuid, record.created_local, record.header.customer});
    record.id = sqlite3_last_insert_rowid(connection_);
    updateHeader(record);
    guard.release();
    return record;
}

StatementCache& Database::statementCache() const {
    if (!statementCache_) statementCache_ = std::make_unique<StatementCache>(connection_);
    return *statementCache_;
}

Inspection Database::loadInspection(std::int64_t id) const {
    static const std::string sql = "SELECT " + headerColumnList() + " FROM inspections WHERE id=?";
    Statement statement(statementCache(), sql);
    statement.bindInt64(1, id);
    if (!statement.stepRow()) throw std::runtime_error("Inspection not found");

    Inspection record;
    fillHeaderColumns(statement, record);
    readRecordColumns(statementCache(), record);
    return record;
}

namespace {

// Reads the records matching `text`, newest first, each into the record
// `place()` gives, then calls `done` with it.
template <typename Place, typename Done>
void readMatching(sqlite3* connection, const std::string& text, Place place, Done done) {
    static const std::string sql = "SELECT " + headerColumnList() + "," + recordColumnList() +
                                   " FROM inspections WHERE ?='' OR instr(pole_number,?)>0 OR CAST(id AS TEXT)=? "
                                   "ORDER BY id DESC";
    Statement statement(connection, sql);
    for (int index = 1; index <= 3; ++index) statement.bindText(index, text);
    while (statement.stepRow()) {
        Inspection& record = place();
        fillRecordRow(statement, record);
        done(record);
    }
}

}  // namespace

void Database::forEachInspection(const std::string& text, const std::function<void(const Inspection&)>& visit) const {
    // One record for every row: each row sets every member, and the strings
    // and lists keep their room from row to row.
    Inspection record;
    readMatching(
        connection_, text, [&record]() -> Inspection& { return record; }, visit);
}

std::vector<Inspection> Database::searchInspections(const std::string& text) const {
    if (auto matching = readAllRecordsInParallel(connection_, fileName(), text)) return std::move(*matching);
    std::vector<Inspection> records;
    if (text.empty()) {
        // Room for every record at once, so none is moved and the list never
        // briefly needs twice its memory. A count that cannot be read leaves
        // the query below to report why.
        try {
            Statement count(connection_, "SELECT count(*) FROM inspections");
            if (count.stepRow()) records.reserve(static_cast<std::size_t>(count.columnInt64(0)));
        } catch (const std::exception&) {
        }
    }
    // Each record is filled where it stays.
    readMatching(
        connection_, text, [&records]() -> Inspection& { return records.emplace_back(); }, [](const Inspection&) {});
    return records;
}

std::optional<Inspection> Database::latestDraft() const {
    const auto id = firstId(connection_, "SELECT id FROM inspections WHERE status='Draft' ORDER BY id DESC LIMIT 1",
                            std::nullopt);
    if (!id) return std::nullopt;
    return loadInspection(*id);
}

std::optional<Inspection> Database::previousInspection(std::int64_t id) const {
    const auto previous = firstId(connection_, "SELECT id FROM inspections WHERE id<? ORDER BY id DESC LIMIT 1", id);
    if (!previous) return std::nullopt;
    return loadInspection(*previous);
}

void Database::updateHeader(const Inspection& record) {
    const auto& header = record.header;
    Statement statement(connection_,
                        "UPDATE inspections SET customer=?, inspector=?, weather=?, map_number=?, location=?, "
                        "township=?, township_direction=?, range_number=?, range_direction=?, section=?, side=?, "
                        "job_number=? WHERE id=?");
    statement.bindText(1, header.customer);
    statement.bindText(2, header.inspector);
    statement.bindText(3, header.weather);
    statement.bindText(4, header.map_number);
    statement.bindText(5, header.location);
    bindOptionalNumber(statement, 6, header.township);
    statement.bindText(7, header.township_direction);
    bindOptionalNumber(statement, 8, header.range_number);
    statement.bindText(9, header.range_direction);
    bindOptionalNumber(statement, 10, header.section);
    statement.bindText(11, header.side);
    statement.bindText(12, header.job_number);
    statement.bindInt64(13, record.id);
    statement.stepDone();
    if (sqlite3_changes(connection_) == 0) throw std::runtime_error("Record no longer exists");
}

bool Database::deleteDraft(std::int64_t id, const std::string& uuid) {
    SavepointGuard guard(connection_);
    {
        Statement statement(connection_, "SELECT 1 FROM inspections WHERE id=? AND uuid=?");
        statement.bindInt64(1, id);
        statement.bindText(2, uuid);
        if (!statement.stepRow()) return false;
    }
    deleteInspectionRow(connection_, id);
    guard.release();
    return true;
}

void Database::setGpsPosition(std::int64_t id, const GpsReading& reading) {
    if (!gpsEnabled_) throw std::runtime_error("GPS is disabled; coordinates were not changed.");
    if (!reading.hasValidCoordinates()) throw std::invalid_argument("Invalid longitude or latitude.");
    SavepointGuard guard(connection_);
    if (!firstId(connection_, "SELECT 1 FROM inspections WHERE id=?", id))
        throw std::runtime_error("Record no longer exists.");
    writeGpsColumns(connection_, id, reading);
    guard.release();
}

}  // namespace pole
