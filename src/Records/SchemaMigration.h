#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>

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

// Builds in memory, as the migration steps make them, the layouts a file
// of schema 10 to 17 may have, and hands each to `visit` with the versions
// it stands for. The layout of 17 is that of a new file. Throws
// std::runtime_error.
void visitSchemaLayouts(const std::function<void(sqlite3*, std::initializer_list<std::uint32_t>)>& visit);

// Brings a database of `version` to the current schema. Runs inside the
// caller's savepoint; sets user_version last.
void migrateSchema(sqlite3* connection, std::uint32_t version);

}  // namespace pole
