#pragma once

#include "Platform/AccessEngine.h"
#include "Records/Inspection.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

class Database;

// The file operations of the FILE screen and the tablet ribbon.
enum class FileOperation { Backup, Restore, Excel, Access, GeoPackage };

// One row of the file operations' table: the operation, the ribbon word
// that starts it and its file dialog.
struct TransferKind {
    FileOperation operation;
    std::string_view word;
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

// Every file operation, one row each.
std::span<const TransferKind> fileOperations();

// Throws std::invalid_argument for a value that is no operation.
const TransferKind& transferKind(FileOperation kind);

// The operation a ribbon word starts; none for another word.
std::optional<FileOperation> fileOperationFor(std::string_view word);

// "DWKS NORV Records." and the kind's extension.
std::string proposedTransferName(FileOperation kind);

// The chosen file must carry the kind's extension, in any letter case;
// else "Select a filename with the displayed file extension.".
void checkTransferExtension(const std::filesystem::path& chosen, FileOperation kind);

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

// Whether a file operation's work is running on a worker thread. The window
// does not close meanwhile: the work uses the open database.
struct FileOperationState {
    bool working = false;
};

// The message shown while a file operation runs.
inline constexpr const char* operationWaitTitle = "Please wait";
inline constexpr const char* operationWaitText = "Wait for the current operation to finish.";

// Runs the operation; may run on a worker thread while nothing else uses the
// database. Throws the work's own std::exception.
void runFileOperation(FileOperation kind, const std::filesystem::path& chosen, FileWork work);

// The record current after a restore: the newest draft, else the newest
// record, else a new default record.
Inspection restoredRecord(const Database& database);

}  // namespace pole
