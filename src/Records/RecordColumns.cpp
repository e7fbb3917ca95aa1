#include "Records/RecordColumns.h"

#include "Configuration/CustomFields.h"
#include "Records/ColumnGroups.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <type_traits>

namespace pole {

namespace {

constexpr int customKinds = 4;
constexpr int customSlots = 5;
constexpr int fieldCount = 41;
constexpr int gpsCount = 9;

template <typename T>
void bindOptional(Statement& statement, int index, const std::optional<T>& value) {
    if (!value) {
        statement.bindNull(index);
    } else if constexpr (std::is_same_v<T, double>) {
        statement.bindDouble(index, *value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        statement.bindText(index, *value);
    } else {
        statement.bindInt64(index, static_cast<std::int64_t>(*value));
    }
}

std::optional<std::int64_t> optionalInt64(const Statement& statement, int index) {
    if (statement.columnIsNull(index)) return std::nullopt;
    return statement.columnInt64(index);
}

std::optional<std::int32_t> optionalInt32(const Statement& statement, int index) {
    if (statement.columnIsNull(index)) return std::nullopt;
    return static_cast<std::int32_t>(statement.columnInt64(index));
}

std::optional<double> optionalDouble(const Statement& statement, int index) {
    if (statement.columnIsNull(index)) return std::nullopt;
    return statement.columnDouble(index);
}

}  // namespace

const std::string& customColumnList() {
    static const std::string list = [] {
        std::string joined;
        for (int kind = 0; kind < customKinds; ++kind)
            for (std::uint64_t slot = 0; slot < customSlots; ++slot) {
                if (!joined.empty()) joined += ',';
                joined += config::customFieldColumn(kind, slot);
            }
        return joined;
    }();
    return list;
}

void writeRecordColumns(sqlite3* connection, const Inspection& record, bool keepHeaderFields) {
    static const std::string sql = [] {
        std::string assignments;
        auto add = [&assignments](std::string_view column) {
            if (!assignments.empty()) assignments += ',';
            assignments += column;
            assignments += "=?";
        };
        for (const auto key : inspectionFieldKeys()) add(key);
        add("construction_codes");
        add("inspection_methods");
        for (int kind = 0; kind < customKinds; ++kind)
            for (std::uint64_t slot = 0; slot < customSlots; ++slot) add(config::customFieldColumn(kind, slot));
        return "UPDATE inspections SET " + assignments + " WHERE id=?";
    }();

    Statement statement(connection, sql);
    int index = 1;
    for (const auto key : inspectionFieldKeys()) {
        const std::string name(key);
        const auto found = record.fields.find(name);
        if (found != record.fields.end() && record.isFieldStored(name, keepHeaderFields))
            statement.bindText(index, found->second);
        else
            statement.bindNull(index);
        ++index;
    }
    statement.bindText(index++, joinCodeList(record.construction_codes));
    statement.bindText(index++, joinCodeList(record.inspection_methods));
    for (const auto& value : record.ext_int) bindOptional(statement, index++, value);
    for (const auto& value : record.ext_float) bindOptional(statement, index++, value);
    for (const auto& value : record.ext_text) bindOptional(statement, index++, value);
    for (const auto& value : record.ext_bool) bindOptional(statement, index++, value);
    statement.bindInt64(index, record.id);
    statement.stepDone();
}

namespace {

const std::string& recordColumnsQuery() {
    static const std::string sql = "SELECT " + recordColumnList() + " FROM inspections WHERE id=?";
    return sql;
}

void readRecordRow(Statement& statement, Inspection& record);

}  // namespace

const std::string& recordColumnList() {
    static const std::string columns = fieldColumnList() + ",construction_codes,inspection_methods," +
                                       gpsColumnList() + "," + customColumnList();
    return columns;
}

void readRecordColumns(StatementCache& statements, Inspection& record) {
    Statement statement(statements, recordColumnsQuery());
    readRecordRow(statement, record);
}

namespace {

void readRecordRow(Statement& statement, Inspection& record) {
    statement.bindInt64(1, record.id);
    if (!statement.stepRow()) throw std::runtime_error("Inspection not found");
    fillRecordColumns(statement, 0, record);
}

}  // namespace

const std::vector<FieldColumn>& fieldColumnsInKeyOrder() {
    static const std::vector<FieldColumn> keys = [] {
        std::vector<FieldColumn> sorted;
        int offset = 0;
        for (const auto key : inspectionFieldKeys()) sorted.push_back({std::string(key), offset++});
        std::sort(sorted.begin(), sorted.end(),
                  [](const FieldColumn& a, const FieldColumn& b) { return a.key < b.key; });
        return sorted;
    }();
    return keys;
}

void fillRecordColumns(const Statement& statement, int first, Inspection& record) {
    // The values present, gathered first so the map is sized once.
    std::array<std::pair<const std::string*, std::string_view>, fieldCount> present;
    std::size_t count = 0;
    for (const auto& [key, offset] : fieldColumnsInKeyOrder())
        if (const auto value = statement.columnView(first + offset)) present[count++] = {&key, *value};
    record.fields.clear();
    record.fields.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        record.fields.append(*present[i].first, std::string(present[i].second));
    record.construction_codes = splitCodeList(statement.columnText(first + fieldCount));
    record.inspection_methods = splitCodeList(statement.columnText(first + fieldCount + 1));
    record.gps = readGpsColumns(statement, first + fieldCount + 2);

    int index = first + fieldCount + 2 + gpsCount;
    for (auto& value : record.ext_int) value = optionalInt64(statement, index++);
    for (auto& value : record.ext_float) value = optionalDouble(statement, index++);
    for (auto& value : record.ext_text) value = statement.columnOptionalText(index++);
    for (auto& value : record.ext_bool) {
        const auto stored = optionalInt64(statement, index++);
        value = stored ? std::optional<bool>(*stored != 0) : std::nullopt;
    }
}

std::optional<GpsReading> readGpsColumns(const Statement& statement, int first) {
    if (statement.columnIsNull(first) || statement.columnIsNull(first + 1)) return std::nullopt;
    GpsReading reading;
    reading.latitude = statement.columnDouble(first);
    reading.longitude = statement.columnDouble(first + 1);
    reading.dateTimeUtc = statement.columnText(first + 2);
    reading.horizontalAccuracy = optionalDouble(statement, first + 3);
    reading.fixQuality = optionalInt32(statement, first + 4);
    reading.satellitesUsed = optionalInt32(statement, first + 5);
    reading.hdop = optionalDouble(statement, first + 6);
    reading.positionSource = optionalInt32(statement, first + 7).value_or(0);
    reading.accuracyMethod = optionalInt32(statement, first + 8);
    return reading;
}

void writeGpsColumns(sqlite3* connection, std::int64_t id, const GpsReading& reading) {
    Statement statement(connection,
                        "UPDATE inspections SET latitude=?,longitude=?,GPSDateTimeUTC=?,GPSHorizontalAccuracy=?,"
                        "GPSFixQuality=?,GPSSatellitesUsed=?,GPSHDOP=?,GPSPositionSource=?,GPSAccuracyMethod=? "
                        "WHERE id=?");
    statement.bindDouble(1, reading.latitude);
    statement.bindDouble(2, reading.longitude);
    bindOptional(statement, 3,
                 reading.dateTimeUtc.empty() ? std::nullopt : std::optional<std::string>(reading.dateTimeUtc));
    bindOptional(statement, 4, reading.horizontalAccuracy);
    bindOptional(statement, 5, reading.fixQuality);
    bindOptional(statement, 6, reading.satellitesUsed);
    bindOptional(statement, 7, reading.hdop);
    bindOptional(statement, 8,
                 reading.positionSource == 0 ? std::nullopt : std::optional<std::int32_t>(reading.positionSource));
    bindOptional(statement, 9, reading.accuracyMethod);
    statement.bindInt64(10, id);
    statement.stepDone();
}

void deleteInspectionRow(sqlite3* connection, std::int64_t id) {
    Statement statement(connection, "DELETE FROM inspections WHERE id=?");
    statement.bindInt64(1, id);
    statement.stepDone();
}

}  // namespace pole
