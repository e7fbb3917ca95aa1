#pragma once

#include "Reports/ExportRows.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pole::exports {

inline constexpr std::size_t maxSheetColumns = 16384;
inline constexpr std::size_t maxSheetDataRows = 1048575;

// Writes the table as a one-sheet workbook, through a temporary file beside
// the target that is flushed and moved over it. Throws std::runtime_error.
void saveXlsx(const std::filesystem::path& target, const ExportTable& table);

// Builds the six workbook parts and writes them as a ZIP to `path`.
void xlsxParts(const std::filesystem::path& path, const ExportTable& table);

// Appends the `row` element of sheet row `rowNumber` (1 for the header).
void writeSheetRow(std::string& sheet, const ExportTable& table, const std::vector<std::string>& cells,
                   std::size_t rowNumber);

using PieceSink = std::function<void(std::string_view)>;

// One part of the workbook package: its bytes, or a producer that hands them
// to a sink in pieces. A producer is called twice (to measure, then to write)
// and gives the same bytes both times.
struct XlsxPart {
    std::string name;
    std::string content;
    std::function<void(const PieceSink&)> produce;
};

// The parts, in order, as a ZIP archive of stored entries.
void writeZipStored(const std::filesystem::path& path, const std::vector<XlsxPart>& parts);

}  // namespace pole::exports
