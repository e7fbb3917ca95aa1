#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pole::exports {

inline constexpr int excelFormat = 0;
inline constexpr int accessFormat = 1;

// One enabled column of an export definition.
struct ExportField {
    std::string source;
    std::string column;
    double width = 22;
};

// A validated "ExcelExportFields.xml" (format 0) or "AccessExportFields.xml"
// (format 1, also used by the GeoPackage export).
struct ExportDefinition {
    int format = excelFormat;
    std::string name = "Inspections";
    std::string records = "all";
    bool freezeHeader = true;
    bool autoFilter = true;
    std::vector<ExportField> fields;
};

// Reads and validates an export definition; a program-folder path is first
// resolved to the file in force. Throws std::runtime_error with a sentence.
ExportDefinition readExportDefinition(const std::filesystem::path& path, int format);

// The fixed export source keys, "uuid", "status", "EDM" and the 20 custom
// field columns.
bool isKnownSource(std::string_view key);
bool isImageSource(std::string_view key);

// "true" or "false"; anything else throws.
bool parseXmlBool(std::string_view value);

}  // namespace pole::exports
