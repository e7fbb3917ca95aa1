#pragma once

#include "Configuration/DeviceSettings.h"
#include "Records/Database.h"
#include "Records/Inspection.h"

#include <filesystem>
#include <string>

namespace pole {

// Reads "SpeciesBrands.xml" and "TreatBrands.xml" of the program folder
// and imports both, species first. When either cannot be read, neither is
// imported. Throws the reader's or the database's error.
void installBrandCatalogs(Database& database, const std::filesystem::path& programFolder);

// Installs "reference-data/circumference-v1.csv" of the program folder.
void installCircumferenceReference(Database& database, const std::filesystem::path& programFolder);

class HandheldRecord;

// Makes the record the screens start with the current one of `owner`: the
// latest draft, else the newest saved record, else a new unsaved record with
// the settings' customer and inspector. A saved record that is not completed
// and has no inspector then gets the settings' inspector (when there is
// one), stored through `owner`; a failure of that throws.
void openStartupRecord(HandheldRecord& owner, Database& database, const DeviceSettings& settings);

// The record current after a mode switch: the latest draft, else a fresh
// copy of `current` when it is saved, else the oldest saved record (the
// smallest id), else a new default record.
Inspection modeSwitchRecord(Database& database, const Inspection& current);

// The first row of "PRAGMA integrity_check" on the database file, read
// through a read-only connection of its own, so it may run beside the
// database's own reads. Throws SQLite's message.
std::string integrityCheckOf(const std::filesystem::path& databaseFile);

}  // namespace pole
