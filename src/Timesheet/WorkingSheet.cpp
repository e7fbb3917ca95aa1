/*
 * Edits the rows of a working sheet and decides which edits, and finally the printing, may go
 * ahead. The functions keep no state and work on the sheet passed in, where row 0 is the inspector
 * and blank rows may sit among the named ones. acceptsName and canCopyHours are questions to ask
 * first: setName and copyHours do not repeat those checks.
 */
#include "Timesheet/WorkingSheet.h"

#include "Configuration/Text.h"
#include "Timesheet/Hours.h"

#include <algorithm>
#include <stdexcept>

namespace pole::timesheet {

bool isBlank(const Row& row) {
    return trimLower(row.name).empty();
}

bool acceptsName(const Sheet& sheet, std::size_t row, const std::string& text) {
    // Must come before the validity test, so that a name can be cleared.
    if (text.empty()) return true;
    if (!isValidEmployeeName(text)) return false;
    const std::string wanted = trimLower(text);
    for (std::size_t other = 0; other < sheet.rows.size(); ++other) {
        // Skipping the row itself lets its name be retyped in another case.
        if (other != row && trimLower(sheet.rows[other].name) == wanted) return false;
    }
    return true;
}

void setName(Sheet& sheet, std::size_t row, const std::string& text) {
    Row& target = sheet.rows.at(row);
    target.name = text;
    if (text.empty()) target.quarters = {};
}

bool canCopyHours(const Sheet& sheet) {
    if (sheet.rows.empty()) return false;
    const auto& inspector = sheet.rows[0].quarters;
    if (std::none_of(inspector.begin(), inspector.end(), [](const auto& value) { return value.has_value(); }))
        return false;
    bool named = false;
    for (std::size_t row = 1; row < sheet.rows.size(); ++row) {
        // Hours in a blank row do not block copying, since copyHours skips such rows too.
        if (isBlank(sheet.rows[row])) continue;
        named = true;
        for (const auto& value : sheet.rows[row].quarters)
            if (value) return false;
    }
    return named;
}

void copyHours(Sheet& sheet) {
    for (std::size_t row = 1; row < sheet.rows.size(); ++row)
        if (!isBlank(sheet.rows[row])) sheet.rows[row].quarters = sheet.rows[0].quarters;
}

void clearHours(Sheet& sheet) {
    // The defaults are stored apart from the rows and need their own reset.
    sheet.defaults = {};
    for (auto& row : sheet.rows) row.quarters = {};
}

void clearEmployees(Sheet& sheet) {
    for (std::size_t row = 1; row < sheet.rows.size(); ++row) sheet.rows[row] = Row{};
}

void removeRow(Sheet& sheet, std::size_t row) {
    if (row == 0 || row >= sheet.rows.size()) throw std::invalid_argument("The inspector cannot be removed.");
    sheet.rows[row] = Row{};
    std::size_t next = 1;
    for (std::size_t from = 1; from < sheet.rows.size(); ++from) {
        if (isBlank(sheet.rows[from])) continue;
        // With A, B and C in rows 1 to 3, removing row 1 moves B to 1 and C to 2. next never
        // passes from, so no unread row is overwritten.
        if (from != next) sheet.rows[next] = std::move(sheet.rows[from]);
        ++next;
    }
    // Rows past the last named one may be moved-from and still hold their old hours, so they are
    // reset.
    for (; next < sheet.rows.size(); ++next) sheet.rows[next] = Row{};
}

Sheet sheetWithoutBlankRows(Sheet sheet) {
    std::erase_if(sheet.rows, [](const Row& row) { return isBlank(row); });
    return sheet;
}

std::optional<std::string> generateRefusal(const Sheet& sheet, bool hasInvalidCells, std::int32_t today) {
    // The order decides which message shows when several checks fail.
    if (hasInvalidCells)
        return "Correct the highlighted name or hours. Hours must be 0-24 in .25, .5 or .75 increments.";
    if (trimLower(sheet.inspector).empty()) return "Set Inspector in Settings first.";
    if (!isSelectableWeekEnding(parseWeekEndingDate(sheet.weekEnding), today))
        return "Choose Week Ending within 14 days of today.";
    return std::nullopt;
}

}  // namespace pole::timesheet
