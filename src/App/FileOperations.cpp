#include "App/FileOperations.h"

#include "Configuration/ExportDefinition.h"
#include "Configuration/Files.h"
#include "Records/Database.h"
#include "Reports/AccessExport.h"
#include "Reports/ExportRows.h"
#include "Reports/GeoPackageExport.h"
#include "Reports/XlsxExport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

namespace pole {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view backupType = "DWKS NORV backup";
constexpr std::string_view backupPattern = "*.norvbackup";

// In the order of FileOperation.
constexpr std::array<TransferKind, 5> kinds = {{
    {FileOperation::Backup, "backup", false, backupType, backupPattern, "norvbackup", "Save database backup",
     "Backup saved", false},
    {FileOperation::Restore, "restore", true, backupType, backupPattern, "norvbackup", "Select DWKS NORV backup",
     "Restore complete", false},
    {FileOperation::Excel, "excel", false, "Excel workbook", "*.xlsx", "xlsx", "Export Excel workbook", "Export saved",
     true},
    {FileOperation::Access, "access", false, "Microsoft Access database", "*.accdb", "accdb",
     "Export Microsoft Access database", "Export saved", true},
    {FileOperation::GeoPackage, "gpkg", false, "GeoPackage", "*.gpkg", "gpkg", "Export GeoPackage", "Export saved",
     true},
}};

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

void exportRecords(FileOperation kind, const fs::path& chosen, FileWork& work) {
    const bool excel = kind == FileOperation::Excel;
    const char* file = excel ? "ExcelExportFields.xml" : "AccessExportFields.xml";
    const int format = excel ? exports::excelFormat : exports::accessFormat;
    const exports::ExportDefinition definition = exports::readExportDefinition(work.programFolder / file, format);
    const exports::ExportTable table = exports::exportRows(std::move(work.records), definition);
    if (excel) {
        exports::saveXlsx(chosen, table);
    } else if (kind == FileOperation::Access) {
        exports::exportAccess(chosen, table, work.database, work.accessEngine);
    } else {
        exports::exportGeoPackage(chosen, table, work.database);
    }
}

}  // namespace

std::span<const TransferKind> fileOperations() {
    return kinds;
}

const TransferKind& transferKind(FileOperation kind) {
    for (const TransferKind& row : fileOperations()) {
        if (row.operation == kind) return row;
    }
    throw std::invalid_argument("Unknown file operation.");
}

std::optional<FileOperation> fileOperationFor(std::string_view word) {
    for (const TransferKind& row : fileOperations()) {
        if (row.word == word) return row.operation;
    }
    return std::nullopt;
}

std::string proposedTransferName(FileOperation kind) {
    return "DWKS NORV Records." + std::string(transferKind(kind).extension);
}

void checkTransferExtension(const fs::path& chosen, FileOperation kind) {
    const std::string extension = chosen.extension().string();
    if (extension.size() < 2 || !equalIgnoringCase(std::string_view(extension).substr(1), transferKind(kind).extension)) {
        throw std::runtime_error("Select a filename with the displayed file extension.");
    }
}

void refuseLiveFile(const fs::path& chosen, const fs::path& databaseFile, const fs::path& settingsFile) {
    if (isSameFile(chosen, databaseFile) || isSameFile(chosen, settingsFile)) {
        throw std::runtime_error("Choose a file other than the live database or settings.xml.");
    }
}

void runFileOperation(FileOperation kind, const fs::path& chosen, FileWork work) {
    if (!transferKind(kind).exports) {
        if (kind == FileOperation::Backup) work.database.createBackup(chosen);
        else work.database.restoreBackup(chosen, work.dataFolder);
        return;
    }
    exportRecords(kind, chosen, work);
}

Inspection restoredRecord(const Database& database) {
    if (std::optional<Inspection> draft = database.latestDraft()) return std::move(*draft);
    std::vector<Inspection> records = database.searchInspections("");
    if (!records.empty()) return std::move(records.front());
    return Inspection();
}

}  // namespace pole
