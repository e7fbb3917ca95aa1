#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pole::timesheet {

// Quarter-hours per weekday, Sunday first; empty means no entry.
using WeekQuarters = std::array<std::optional<int>, 7>;

struct Row {
    std::int64_t employeeId = 0;  // 0 = the assigned inspector
    std::string name;
    WeekQuarters quarters{};
    friend bool operator==(const Row&, const Row&) = default;
};

struct Employee {
    std::int64_t id = 0;
    std::string name;
    friend bool operator==(const Employee&, const Employee&) = default;
};

struct Sheet {
    std::string weekEnding;  // "YYYY-MM-DD"
    std::string inspector;
    std::string jobNumber;
    std::string customer;
    std::string notes;  // at most 255 UTF-16 units
    WeekQuarters defaults{};
    std::vector<Row> rows;
};

// 1-26 characters counting outer spaces, at least one letter, only ASCII
// letters and spaces.
bool isValidEmployeeName(const std::string& name);

}  // namespace pole::timesheet
