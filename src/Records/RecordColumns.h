#pragma once

#include "Records/Inspection.h"
#include "Records/Statement.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

// Steps that read and write one column group of a record's row. None opens a
// savepoint; writers must run inside the caller's.
namespace pole {

// The twenty custom columns, kinds int, float, text, bool, slots 1-5 each.
const std::string& customColumnList();

// Assigns the field keys, code lists and custom columns in one UPDATE.
void writeRecordColumns(sqlite3* connection, const Inspection& record, bool keepHeaderFields);

// Fills the record's fields, code lists, GPS position and custom values from
// its row; "Inspection not found" when the row is gone.
void readRecordColumns(StatementCache& statements, Inspection& record);

// The columns readRecordColumns reads, for a query that reads many rows, and
// the step that fills a record from them, starting at column `first`.
const std::string& recordColumnList();
void fillRecordColumns(const Statement& statement, int first, Inspection& record);

// A field key and its column's offset in recordColumnList.
struct FieldColumn {
    std::string key;
    int offset;
};
// The field keys in ascending byte order (a record's field map order), so a
// row's fields can be taken in that order instead of searched for.
const std::vector<FieldColumn>& fieldColumnsInKeyOrder();

// The position from the nine GPS columns starting at `first`; none unless
// both coordinates are present.
std::optional<GpsReading> readGpsColumns(const Statement& statement, int first);

void writeGpsColumns(sqlite3* connection, std::int64_t id, const GpsReading& reading);

void deleteInspectionRow(sqlite3* connection, std::int64_t id);

}  // namespace pole
