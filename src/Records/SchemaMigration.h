#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>

namespace pole {

inline constexpr std::uint32_t currentSchemaVersion = 17;

// Rewrites the invoice designs of a version-13 file into invoice_designs and
// drops invoice_design_versions. Only the invoice subsystem can read and
// write designs, so it supplies this step at start-up.
using InvoiceConsolidation = void (*)(sqlite3* connection);
void setInvoiceConsolidation(InvoiceConsolidation consolidation);

// Copies taken before a risky migration, beside the database file: a
// pre-cleanup copy of a version 1-10 file holding records, a
// pre-invoice-consolidation copy of a version-13 file.
void preserveMigrationSnapshots(sqlite3* connection, std::uint32_t version, const std::filesystem::path& databaseFile);

// Brings a database of `version` to the current schema. Runs inside the
// caller's savepoint; sets user_version last.
void migrateSchema(sqlite3* connection, std::uint32_t version);

}  // namespace pole
