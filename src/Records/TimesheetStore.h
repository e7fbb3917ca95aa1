#pragma once

#include "Records/Timesheets.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pole {

class Database;

// Timesheets over the database's connection. Writes open their own savepoint
// unless noted; refused input throws std::invalid_argument, SQLite failures
// and damaged stored values std::runtime_error.
class TimesheetStore {
public:
    explicit TimesheetStore(Database& database) : database_(database) {}

    std::vector<timesheet::Employee> timesheetEmployees() const;
    void addTimesheetEmployee(const std::string& name);  // single statement
    void removeTimesheetEmployee(std::int64_t id);
    timesheet::Sheet timesheetWeek(const std::string& ending, const std::string& inspector, const std::string& job,
                                   const std::string& customer);
    void setDefaultHours(const std::string& ending, int day, int quarters, std::optional<std::int64_t> employeeId);
    void setWeekNotes(const std::string& ending, const std::string& notes);  // single statement
    void resetTimesheets();
    void saveWorkingTimesheet(const timesheet::Sheet& sheet);
    timesheet::Sheet workingTimesheet(const std::string& defaultEnding, const std::string& inspector,
                                      const std::string& job, const std::string& customer) const;

private:
    Database& database_;
};

}  // namespace pole
