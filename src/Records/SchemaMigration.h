#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>

namespace pole {

inline constexpr std::uint32_t currentSchemaVersion = 17;

// Moves the newest revision of every design of a version-13 file into
// invoice_designs under a unique label, then drops invoice_design_versions
// and the background images no design or run uses.
void consolidateInvoiceDesigns(sqlite3* connection);

// Copies taken before a risky migration, beside the database file: a
// pre-cleanup copy of a version 1-10 file holding records, a
// pre-invoice-consolidation copy of a version-13 file.
void preserveMigrationSnapshots(sqlite3* connection, std::uint32_t version, const std::filesystem::path& databaseFile);

// Brings a database of `version` to the current schema. Runs inside the
// caller's savepoint; sets user_version last.
void migrateSchema(sqlite3* connection, std::uint32_t version);

}  // namespace pole
