#pragma once

#include "Records/Database.h"
#include "Reports/ExportRows.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace pole::exports {

using SqlRunner = std::function<void(sqlite3*, const std::string&)>;

// Writes the table as a GeoPackage 1.3 point layer with its default style,
// through a temporary file beside the target that is checked, flushed and
// moved over it. Photos come from `database`. Throws std::runtime_error.
void exportGeoPackage(const std::filesystem::path& target, const ExportTable& table, const Database& database);

// Creates and fills every table inside the caller's transaction; `run`
// executes the table definitions.
void writeGeoPackageContent(sqlite3* connection, const ExportTable& table, const SqlRunner& run,
                            const Database& database);

// Prepares, steps once and finalizes one statement.
void execSql(sqlite3* connection, const std::string& sql);

// The name with "_" put in front until its lower-case form is unused; the
// lower-case form is then marked used.
std::string uniqueColumnName(std::set<std::string>& used, std::string name);

// A double-quoted SQL identifier.
std::string quoteIdentifier(const std::string& text);

}  // namespace pole::exports
