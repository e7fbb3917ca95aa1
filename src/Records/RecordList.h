#pragma once

#include "Records/Inspection.h"
#include "Records/Statement.h"

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// The identity and header columns a record read starts with, and the step
// that fills a record from them.
const std::string& headerColumnList();
void fillHeaderColumns(const Statement& statement, Inspection& record);

// Fills the record from a row of headerColumnList followed by recordColumnList.
void fillRecordRow(const Statement& statement, Inspection& record);

// Every record of the database file, newest first, read in a few runs of ids
// at once, each on a read connection of its own. `connection` holds the write
// lock while the readers take their snapshots, so all of them see the same
// records. None (and nothing read) when `connection` is inside a transaction
// (the readers would miss its changes), cannot take the lock at once, or the
// records are too few to share out.
std::optional<std::vector<Inspection>> readAllRecordsInParallel(sqlite3* connection,
                                                               const std::filesystem::path& file);

}  // namespace pole
