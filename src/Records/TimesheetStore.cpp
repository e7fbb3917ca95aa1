/*
 * Keeps two separate kinds of timesheet in SQLite: dated weeks, with hours per week ending,
 * employee and day, and one working sheet stored under id 1. For a dated week timesheetWeek comes
 * first, since it creates the row that setWeekNotes updates and fills missing hours from the
 * week's defaults. Employee id 0 is the inspector, whose name comes from the caller and not from
 * the employee table. Changes of several statements share a savepoint, and its release is reached
 * only when every step has succeeded. Stored numbers are range-checked again on reading before
 * they serve as hours or array positions.
 */
#include "Records/TimesheetStore.h"

#include "Configuration/Text.h"
#include "Records/Database.h"
#include "Records/Statement.h"

#include <charconv>
#include <stdexcept>

namespace pole {

namespace {

// 24 hours of four quarters each; 7.5 hours is held as 30.
constexpr int maxQuarters = 96;
constexpr std::size_t maxNoteUnits = 255;
// The inspector at position 0 and up to twelve employees at positions 1 to 12.
constexpr std::size_t workingRows = 13;

bool isQuarters(int value) { return value >= 0 && value <= maxQuarters; }

std::string decimalText(std::int64_t value) { return std::to_string(value); }

// Accepts only text that is a whole number from first to last character: "12a" stops at the "a",
// so the end test fails, and an overflowing number sets an error code. Empty text, which is also
// how queryTexts hands over NULL, gives no value.
std::optional<std::int64_t> parseInteger(const std::string& text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != end) return std::nullopt;
    return value;
}

// The limit applies to the converted text, not to the UTF-8 bytes, so an accented letter of two
// bytes does not count double.
void checkNotes(const std::string& notes) {
    if (utf8ToWide(notes).size() > maxNoteUnits) throw std::invalid_argument("Notes are limited to 255 characters.");
}

// Every column of every row as text (NULL as empty), parameters bound in order.
std::vector<std::vector<std::string>> queryTexts(sqlite3* connection, const std::string& sql,
                                                 const std::vector<std::string>& parameters, int columns) {
    Statement statement(connection, sql);
    // Parameters are numbered from 1, while the result columns below are numbered from 0.
    int index = 1;
    for (const auto& parameter : parameters) statement.bindText(index++, parameter);
    std::vector<std::vector<std::string>> rows;
    while (statement.stepRow()) {
        auto& row = rows.emplace_back();
        for (int column = 0; column < columns; ++column) row.push_back(statement.columnText(column));
    }
    return rows;
}

// (day, quarters) pairs into a week; a stored value out of range is refused.
timesheet::WeekQuarters readStoredHours(sqlite3* connection, const std::string& sql,
                                        const std::vector<std::string>& parameters) {
    // Days without a stored row stay empty, which differs from a stored 0.
    timesheet::WeekQuarters week{};
    for (const auto& row : queryTexts(connection, sql, parameters, 2)) {
        const auto day = parseInteger(row[0]);
        const auto quarters = parseInteger(row[1]);
        // Both values are checked while still 64 bits wide: the day becomes an array index, and a
        // large quarters value could change when narrowed to int.
        if (!day || *day < 0 || *day > 6 || !quarters || *quarters < 0 || *quarters > maxQuarters)
            throw std::runtime_error("Invalid stored timesheet hours.");
        week[static_cast<std::size_t>(*day)] = static_cast<int>(*quarters);
    }
    return week;
}

void setEmployeeHours(sqlite3* connection, const std::string& ending, std::int64_t employeeId, int day,
                      int quarters) {
    // OR REPLACE lets the new entry take the place of one that collides with it on a unique key.
    // The numbers travel as text because the helper takes strings.
    execSqlWithText(connection, "INSERT OR REPLACE INTO timesheet_hours(ending,employee_id,day,quarters) VALUES(?,?,?,?)",
                    {ending, decimalText(employeeId), decimalText(day), decimalText(quarters)});
}

bool sameName(const std::string& a, const std::string& b) { return trimLower(a) == trimLower(b); }

}  // namespace

// Ordered by id, which also fixes the order of the employee rows in timesheetWeek.
std::vector<timesheet::Employee> TimesheetStore::timesheetEmployees() const {
    std::vector<timesheet::Employee> employees;
    for (auto& row : queryTexts(database_.connection(), "SELECT id,name FROM timesheet_employees ORDER BY id", {}, 2))
        employees.push_back({parseInteger(row[0]).value_or(0), std::move(row[1])});
    return employees;
}

void TimesheetStore::addTimesheetEmployee(const std::string& name) {
    // The check sees the untrimmed name, so outer spaces count towards the 26, but the trimmed
    // name is stored.
    if (!timesheet::isValidEmployeeName(name)) throw std::invalid_argument("Use 1-26 letters and spaces for the employee name.");
    execSqlWithText(database_.connection(), "INSERT INTO timesheet_employees(name) VALUES(?)", {trim(name)});
}

// Removes the employee together with their hours in all weeks, not just one. An id that matches
// nothing deletes nothing and is no error here.
void TimesheetStore::removeTimesheetEmployee(std::int64_t id) {
    sqlite3* const connection = database_.connection();
    if (id <= 0) throw std::invalid_argument("The inspector is assigned in Settings.");
    SavepointGuard guard(connection);
    execSqlWithText(connection, "DELETE FROM timesheet_hours WHERE employee_id=?", {decimalText(id)});
    execSqlWithText(connection, "DELETE FROM timesheet_employees WHERE id=?", {decimalText(id)});
    guard.release();
}

// Loading a week also writes: it creates the week if needed, stores the given inspector, job and
// customer, and saves default hours for rows that lack them. It therefore needs a writable
// database.
timesheet::Sheet TimesheetStore::timesheetWeek(const std::string& ending, const std::string& inspector,
                                               const std::string& job, const std::string& customer) {
    sqlite3* const connection = database_.connection();
    // Called for its check alone; the parsed date is not used.
    parseWeekEndingDate(ending);
    SavepointGuard guard(connection);
    // Insert-or-ignore followed by an update keeps the notes of an existing week. INSERT OR
    // REPLACE would drop the old row and its notes with it.
    execSqlWithText(connection, "INSERT OR IGNORE INTO timesheet_weeks(ending,inspector,job,customer) VALUES(?,?,?,?)",
                    {ending, inspector, job, customer});
    execSqlWithText(connection, "UPDATE timesheet_weeks SET inspector=?,job=?,customer=? WHERE ending=?",
                    {inspector, job, customer, ending});

    timesheet::Sheet sheet{ending, inspector, job, customer, {}, {}, {}};
    for (auto& row : queryTexts(connection, "SELECT notes FROM timesheet_weeks WHERE ending=?", {ending}, 1))
        sheet.notes = std::move(row[0]);
    sheet.defaults = readStoredHours(connection, "SELECT day,quarters FROM timesheet_defaults WHERE ending=?", {ending});

    sheet.rows.push_back({0, inspector, {}});
    // An employee with the inspector's name is left out, so the same person does not appear twice.
    // Their stored hours are not touched.
    for (const auto& employee : timesheetEmployees())
        if (!sameName(employee.name, inspector)) sheet.rows.push_back({employee.id, employee.name, {}});
    for (auto& row : sheet.rows) {
        // Defaults fill only the gaps: with a default of 32 for Monday and 20 already stored, the
        // 20 stays. An employee added after the defaults were set picks them up here on the next
        // load.
        execSqlWithText(connection,
                        "INSERT OR IGNORE INTO timesheet_hours(ending,employee_id,day,quarters) "
                        "SELECT ending,?,day,quarters FROM timesheet_defaults WHERE ending=?",
                        {decimalText(row.employeeId), ending});
        // Read after the fill, so the row holds both the entered hours and those just copied.
        row.quarters = readStoredHours(connection,
                                       "SELECT day,quarters FROM timesheet_hours WHERE ending=? AND employee_id=?",
                                       {ending, decimalText(row.employeeId)});
    }
    guard.release();
    return sheet;
}

// With an employee id, only that person's day changes and the default stays. Without one, the
// default is set and the day is overwritten for the inspector and all employees, including hours
// entered individually.
void TimesheetStore::setDefaultHours(const std::string& ending, int day, int quarters,
                                     std::optional<std::int64_t> employeeId) {
    sqlite3* const connection = database_.connection();
    parseWeekEndingDate(ending);
    if (day < 0 || day > 6 || !isQuarters(quarters))
        throw std::invalid_argument("Hours must be 0-24 in quarter-hour increments.");
    SavepointGuard guard(connection);
    if (employeeId) {
        // Id 0 skips the lookup because the inspector is not looked up in the employee table.
        if (*employeeId != 0 &&
            queryTexts(connection, "SELECT 1 FROM timesheet_employees WHERE id=?", {decimalText(*employeeId)}, 1)
                .empty())
            throw std::invalid_argument("Employee no longer exists.");
        setEmployeeHours(connection, ending, *employeeId, day, quarters);
    } else {
        execSqlWithText(connection, "INSERT OR REPLACE INTO timesheet_defaults(ending,day,quarters) VALUES(?,?,?)",
                        {ending, decimalText(day), decimalText(quarters)});
        // With two employees, one call writes four rows: the default, the inspector's hours and
        // one for each employee.
        setEmployeeHours(connection, ending, 0, day, quarters);
        for (const auto& employee : timesheetEmployees())
            setEmployeeHours(connection, ending, employee.id, day, quarters);
    }
    guard.release();
}

// Only updates: for a week that timesheetWeek has not created, no row matches and the notes are
// not stored.
void TimesheetStore::setWeekNotes(const std::string& ending, const std::string& notes) {
    checkNotes(notes);
    execSqlWithText(database_.connection(), "UPDATE timesheet_weeks SET notes=? WHERE ending=?", {notes, ending});
}

// Empties the dated weeks and the employee list together. The working sheet has its own tables and
// survives.
void TimesheetStore::resetTimesheets() {
    sqlite3* const connection = database_.connection();
    SavepointGuard guard(connection);
    for (const char* sql : {"DELETE FROM timesheet_hours", "DELETE FROM timesheet_defaults",
                            "DELETE FROM timesheet_weeks", "DELETE FROM timesheet_employees"})
        execSqlWithText(connection, sql, {});
    guard.release();
}

// Replaces the one stored working sheet. All checks run before the savepoint opens, so refused
// input leaves the earlier sheet as it was. Unused rows must still be present, with an empty name.
void TimesheetStore::saveWorkingTimesheet(const timesheet::Sheet& sheet) {
    sqlite3* const connection = database_.connection();
    parseWeekEndingDate(sheet.weekEnding);
    if (sheet.rows.size() != workingRows) throw std::invalid_argument("Working timesheet requires 13 employee rows.");
    checkNotes(sheet.notes);
    for (std::size_t index = 0; index < sheet.rows.size(); ++index) {
        const auto& row = sheet.rows[index];
        // Row 0 skips the name check because its name is not stored.
        if (index > 0 && !row.name.empty()) {
            // Each name is compared with the inspector, with row 0 and with the named rows before
            // it; every pair is thus tested once, when its later row is reached.
            bool repeated = sameName(row.name, sheet.inspector) || sameName(row.name, sheet.rows[0].name);
            for (std::size_t other = 1; other < index; ++other)
                repeated = repeated || (!sheet.rows[other].name.empty() && sameName(row.name, sheet.rows[other].name));
            if (!timesheet::isValidEmployeeName(row.name) || repeated)
                throw std::invalid_argument("Use unique employee names with up to 26 letters/spaces.");
        }
        for (const auto& quarters : row.quarters)
            if (quarters && !isQuarters(*quarters))
                throw std::invalid_argument("Use 0-24 hours in quarter-hour increments.");
    }

    SavepointGuard guard(connection);
    // The fixed id 1 keeps this table to a single sheet: a second save updates the row instead of
    // adding one.
    execSqlWithText(connection,
                    "INSERT INTO working_timesheet(id,ending,notes) VALUES(1,?,?) ON CONFLICT(id) DO UPDATE SET "
                    "ending=excluded.ending,notes=excluded.notes",
                    {sheet.weekEnding, sheet.notes});
    // Without this, employees cleared from the sheet since the last save would come back on
    // loading.
    execSqlWithText(connection, "DELETE FROM working_timesheet_rows", {});
    for (std::size_t position = 0; position < sheet.rows.size(); ++position) {
        const auto& row = sheet.rows[position];
        // A nameless row is not stored, nor are any hours in it. Positions are kept, not closed
        // up: names in rows 1 and 3 are stored as 1 and 3, and loading leaves row 2 blank.
        if (position > 0 && row.name.empty()) continue;
        Statement statement(connection,
                            "INSERT INTO working_timesheet_rows(position,name,sun,mon,tue,wed,thu,fri,sat) "
                            "VALUES(?,?,?,?,?,?,?,?,?)");
        statement.bindInt64(1, static_cast<std::int64_t>(position));
        // Stored empty on purpose of the load, which puts the current inspector's name in row 0.
        statement.bindText(2, position == 0 ? std::string{} : row.name);
        for (std::size_t day = 0; day < 7; ++day) {
            // Position and name take parameters 1 and 2, so Sunday is 3 and Saturday 9.
            const int index = static_cast<int>(day) + 3;
            // NULL keeps "no entry" apart from an entered 0.
            if (row.quarters[day])
                statement.bindInt64(index, *row.quarters[day]);
            else
                statement.bindNull(index);
        }
        statement.stepDone();
    }
    guard.release();
}

// Starts from 13 blank rows and lays the stored ones over them, so the result has the row count
// saveWorkingTimesheet demands. With nothing stored, the sheet keeps defaultEnding and empty
// notes. Inspector, job and customer always come from the arguments, and defaults stay empty.
timesheet::Sheet TimesheetStore::workingTimesheet(const std::string& defaultEnding, const std::string& inspector,
                                                  const std::string& job, const std::string& customer) const {
    sqlite3* const connection = database_.connection();
    timesheet::Sheet sheet{defaultEnding, inspector, job, customer, {}, {}, std::vector<timesheet::Row>(workingRows)};
    sheet.rows[0].name = inspector;
    {
        Statement statement(connection, "SELECT ending,notes FROM working_timesheet WHERE id=1");
        if (statement.stepRow()) {
            sheet.weekEnding = statement.columnText(0);
            sheet.notes = statement.columnText(1);
        }
    }
    Statement statement(connection,
                        "SELECT position,name,sun,mon,tue,wed,thu,fri,sat FROM working_timesheet_rows ORDER BY position");
    while (statement.stepRow()) {
        const auto position = statement.columnInt64(0);
        // Checked before it is used as an index into the 13 rows.
        if (position < 0 || position >= static_cast<std::int64_t>(workingRows))
            throw std::runtime_error("Invalid working timesheet row.");
        auto& row = sheet.rows[static_cast<std::size_t>(position)];
        if (position != 0) row.name = statement.columnText(1);
        for (std::size_t day = 0; day < 7; ++day) {
            // Result columns count from 0, so Sunday is 2 here but 3 when binding.
            const int column = static_cast<int>(day) + 2;
            if (statement.columnIsNull(column)) continue;
            const auto value = statement.columnInt64(column);
            if (value < 0 || value > maxQuarters) throw std::runtime_error("Invalid working timesheet hours.");
            row.quarters[day] = static_cast<int>(value);
        }
    }
    return sheet;
}

}  // namespace pole
