#pragma once

#include "Records/Timesheets.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pole::timesheet {

// The rules of the tablet's working sheet: 13 rows, row 0 the inspector,
// rows 1 to 12 employees; a row whose name is only spaces is blank.

inline constexpr std::size_t workingRowCount = 13;

bool isBlank(const Row& row);

// Whether the text may become the name of employee row `row`: empty, or a
// valid name that no other row (the inspector included) holds, compared
// trimmed and lower-cased.
bool acceptsName(const Sheet& sheet, std::size_t row, const std::string& text);

// Sets the name exactly as typed; an empty name also removes the row's hours.
void setName(Sheet& sheet, std::size_t row, const std::string& text);

// Row 0 has an hour, some employee row is named, and no named employee row
// has an hour yet.
bool canCopyHours(const Sheet& sheet);
// Row 0's seven values, empty days included, into every named employee row.
void copyHours(Sheet& sheet);
// Empties the defaults and every row's hours.
void clearHours(Sheet& sheet);
// Blanks every employee row.
void clearEmployees(Sheet& sheet);
// Blanks the row and moves the named rows after it up. Row 0, or a row past
// the end, throws std::invalid_argument "The inspector cannot be removed.".
void removeRow(Sheet& sheet, std::size_t row);

// The sheet without its blank rows, the others in order.
Sheet sheetWithoutBlankRows(Sheet sheet);

// The first GENERATE check that fails, as the text to show; empty when the
// sheet may be printed.
std::optional<std::string> generateRefusal(const Sheet& sheet, bool hasInvalidCells, std::int32_t today);

}  // namespace pole::timesheet
