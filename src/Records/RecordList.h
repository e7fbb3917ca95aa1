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
