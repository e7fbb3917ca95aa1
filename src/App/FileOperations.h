#pragma once

#include "Platform/AccessEngine.h"
#include "Records/Inspection.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

class Database;

// The file operations of the FILE screen and the tablet ribbon, by kind:
// 0 backup, 1 restore, 2 Excel, 3 Access, 4 GeoPackage.
struct TransferKind {
    // Restore picks an existing file; the others name a file to write.
    bool open = false;
    std::string_view typeName;
    std::string_view pattern;
    std::string_view extension;
    std::string_view title;
    // The message title after success; the message text is the path.
    std::string_view resultTitle;
    // Exports load the records before the work starts.
    bool exports = false;
};

// Throws std::invalid_argument for a kind outside 0 to 4.
const TransferKind& transferKind(int kind);

// "DWKS NORV Records." and the kind's extension.
std::string proposedTransferName(int kind);

// The chosen file must carry the kind's extension, in any letter case;
// else "Select a filename with the displayed file extension.".
void checkTransferExtension(const std::filesystem::path& chosen, int kind);

// Refuses the open database and the settings file with "Choose a file other
// than the live database or settings.xml.".
void refuseLiveFile(const std::filesystem::path& chosen, const std::filesystem::path& databaseFile,
                    const std::filesystem::path& settingsFile);

// What a file operation needs besides the chosen file.
struct FileWork {
    Database& database;
    std::filesystem::path dataFolder;
    std::filesystem::path programFolder;
    // Exports only: every record, as loaded before the work.
    std::vector<Inspection> records;
    platform::AccessEngine& accessEngine;
};

// Runs the operation; may run on a worker thread while nothing else uses the
// database. Throws the work's own std::exception.
void runFileOperation(int kind, const std::filesystem::path& chosen, FileWork work);

// The record current after a restore: the newest draft, else the newest
// record, else a new default record.
Inspection restoredRecord(const Database& database);

}  // namespace pole
