#include "Records/Timesheets.h"
#include "Records/TimesheetStore.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using norv::test::refusalOf;
using norv::test::StoreFixture;
using pole::timesheet::Sheet;

const std::string ending = "2024-06-08";

TEST(Timesheets, EmployeeNamesFollowTheRule) {
    struct Case {
        std::string name;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"Ann", true},  {" Ann ", true}, {std::string(26, 'a'), true}, {std::string(27, 'a'), false},
        {"Ann2", false}, {"   ", false},  {"", false},                  {"Jo-Ann", false},
        {"\xC3\xA9va", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::timesheet::isValidEmployeeName(c.name), c.valid) << c.name;

    StoreFixture f;
    pole::TimesheetStore sheets(f.db());
    sheets.addTimesheetEmployee(" Ann ");
    EXPECT_EQ(f.query("SELECT id,name FROM timesheet_employees"), "1|Ann\n");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { sheets.addTimesheetEmployee("ann"); }),
              "UNIQUE constraint failed: timesheet_employees.name");
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { sheets.addTimesheetEmployee("Ann1"); }),
              "Use 1-26 letters and spaces for the employee name.");
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { sheets.removeTimesheetEmployee(0); }), "The inspector is assigned in Settings.");
    EXPECT_EQ(sheets.timesheetEmployees(), (std::vector<pole::timesheet::Employee>{{1, "Ann"}}));
}

TEST(Timesheets, WeekFlowsFromDefaultsToEntries) {
    StoreFixture f;
    pole::TimesheetStore sheets(f.db());
    sheets.addTimesheetEmployee("Ann");
    sheets.addTimesheetEmployee(" pat lee ");

    // A first load: the inspector once, no notes, defaults or hours.
    auto week = sheets.timesheetWeek(ending, "Pat Lee", "J-1", "Coop");
    ASSERT_EQ(week.rows.size(), 2u);
    EXPECT_EQ(week.rows[0].name, "Pat Lee");
    EXPECT_EQ(week.rows[1].name, "Ann");
    EXPECT_EQ(week.notes, "");
    EXPECT_EQ(week.defaults, pole::timesheet::WeekQuarters{});
    EXPECT_EQ(week.rows[1].quarters, pole::timesheet::WeekQuarters{});

    // A Monday default reaches everyone, including a later employee.
    sheets.setDefaultHours(ending, 1, 32, std::nullopt);
    sheets.setDefaultHours(ending, 2, 0, 1);  // Ann's Tuesday: a present zero
    sheets.addTimesheetEmployee("Bo");
    week = sheets.timesheetWeek(ending, "Pat Lee", "J-2", "Coop");
    ASSERT_EQ(week.rows.size(), 3u);
    EXPECT_EQ(week.defaults[1], 32);
    for (const auto& row : week.rows) EXPECT_EQ(row.quarters[1], 32) << row.name;
    EXPECT_EQ(week.rows[1].quarters[2], 0);
    EXPECT_FALSE(week.rows[2].quarters[2]);
    EXPECT_EQ(f.query("SELECT job FROM timesheet_weeks"), "J-2\n");
    EXPECT_EQ(f.query("SELECT employee_id,day,quarters FROM timesheet_hours ORDER BY employee_id,day"),
              "0|1|32\n1|1|32\n1|2|0\n2|1|32\n3|1|32\n");  // every listed employee

    sheets.setWeekNotes(ending, "Rain day");
    EXPECT_EQ(sheets.timesheetWeek(ending, "Pat Lee", "J-2", "Coop").notes, "Rain day");
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { sheets.setWeekNotes(ending, std::string(256, 'x')); }),
              "Notes are limited to 255 characters.");

    sheets.removeTimesheetEmployee(1);
    EXPECT_EQ(f.query("SELECT count(*) FROM timesheet_hours WHERE employee_id=1"), "0\n");
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { sheets.setDefaultHours(ending, 1, 8, 1); }), "Employee no longer exists.");
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { sheets.setDefaultHours(ending, 7, 8, std::nullopt); }),
              "Hours must be 0-24 in quarter-hour increments.");
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { sheets.setDefaultHours(ending, 1, 97, std::nullopt); }),
              "Hours must be 0-24 in quarter-hour increments.");
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { sheets.setDefaultHours("2024-02-30", 1, 8, std::nullopt); }), "Invalid week ending date.");
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { sheets.timesheetWeek("June 8", "Pat Lee", "", ""); }), "Invalid week ending date.");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { sheets.setDefaultHours("2024-06-15", 1, 8, std::nullopt); }),
              "FOREIGN KEY constraint failed");
}

TEST(Timesheets, StoredHoursOutOfRangeAreRefused) {
    StoreFixture f;
    pole::TimesheetStore sheets(f.db());
    sheets.timesheetWeek(ending, "Pat Lee", "", "");
    f.query("PRAGMA ignore_check_constraints=ON; INSERT INTO timesheet_hours VALUES('" + ending + "',0,3,97)");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { sheets.timesheetWeek(ending, "Pat Lee", "", ""); }), "Invalid stored timesheet hours.");
}

TEST(Timesheets, ResetKeepsTheWorkingSheet) {
    StoreFixture f;
    pole::TimesheetStore sheets(f.db());
    sheets.addTimesheetEmployee("Ann");
    sheets.timesheetWeek(ending, "Pat Lee", "", "");
    sheets.setDefaultHours(ending, 0, 4, std::nullopt);
    Sheet working = sheets.workingTimesheet(ending, "Pat Lee", "", "");
    sheets.saveWorkingTimesheet(working);
    sheets.resetTimesheets();
    EXPECT_EQ(f.query("SELECT (SELECT count(*) FROM timesheet_hours)+(SELECT count(*) FROM timesheet_defaults)+"
                      "(SELECT count(*) FROM timesheet_weeks)+(SELECT count(*) FROM timesheet_employees),"
                      "(SELECT count(*) FROM working_timesheet_rows)"),
              "0|1\n");
}

TEST(Timesheets, WorkingSheetChecksThenReplacesItsRows) {
    StoreFixture f;
    pole::TimesheetStore sheets(f.db());
    auto sheet = sheets.workingTimesheet(ending, "Pat Lee", "J", "C");
    ASSERT_EQ(sheet.rows.size(), 13u);
    EXPECT_EQ(sheet.rows[0].name, "Pat Lee");
    EXPECT_EQ(sheet.weekEnding, ending);

    sheet.notes = "week";
    sheet.rows[0].quarters[0] = 32;
    sheet.rows[5].name = "Ann";
    sheet.rows[5].quarters = {0, 96, std::nullopt, 4, std::nullopt, std::nullopt, 8};
    sheet.rows[7].quarters[1] = 40;  // unnamed: dropped
    sheets.saveWorkingTimesheet(sheet);
    EXPECT_EQ(f.query("SELECT position,name,quote(sun),quote(mon),quote(tue),quote(sat) FROM working_timesheet_rows"),
              "0||32|NULL|NULL|NULL\n5|Ann|0|96|NULL|8\n");
    const auto loaded = sheets.workingTimesheet("2030-01-05", "Pat Lee", "J", "C");
    EXPECT_EQ(loaded.weekEnding, ending);
    EXPECT_EQ(loaded.notes, "week");
    EXPECT_EQ(loaded.rows[5], sheet.rows[5]);
    EXPECT_FALSE(loaded.rows[7].quarters[1]);

    struct Case {
        const char* name;
        std::function<void(Sheet&)> change;
        std::string error;
    };
    const std::string names = "Use unique employee names with up to 26 letters/spaces.";
    const std::vector<Case> cases = {
        {"12 rows", [](Sheet& s) { s.rows.pop_back(); }, "Working timesheet requires 13 employee rows."},
        {"no such day", [](Sheet& s) { s.weekEnding = "2030-02-30"; }, "Invalid week ending date."},
        {"no date", [](Sheet& s) { s.weekEnding.clear(); }, "Invalid week ending date."},
        {"ending before rows", [](Sheet& s) { s.weekEnding = "2030/01/05"; s.rows.pop_back(); },
         "Invalid week ending date."},
        {"long notes", [](Sheet& s) { s.notes = std::string(256, 'n'); }, "Notes are limited to 255 characters."},
        {"ANN again", [](Sheet& s) { s.rows[9].name = "ANN "; }, names},
        {"inspector again", [](Sheet& s) { s.rows[2].name = " pat lee"; }, names},
        {"digit", [](Sheet& s) { s.rows[2].name = "Bo1"; }, names},
        {"hours", [](Sheet& s) { s.rows[3].quarters[2] = 97; }, "Use 0-24 hours in quarter-hour increments."},
        {"negative", [](Sheet& s) { s.rows[0].quarters[2] = -1; }, "Use 0-24 hours in quarter-hour increments."},
        {"name before hours", [](Sheet& s) { s.rows[2].name = "Bo1"; s.rows[1].quarters[0] = 99; },
         "Use 0-24 hours in quarter-hour increments."},
    };
    for (const auto& c : cases) {
        auto changed = sheet;
        c.change(changed);
        EXPECT_EQ(refusalOf<std::invalid_argument>([&] { sheets.saveWorkingTimesheet(changed); }), c.error) << c.name;
    }
    EXPECT_EQ(f.query("SELECT count(*) FROM working_timesheet_rows"), "2\n");

    f.query("PRAGMA ignore_check_constraints=ON; UPDATE working_timesheet_rows SET mon=97 WHERE position=5");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { sheets.workingTimesheet(ending, "Pat Lee", "", ""); }), "Invalid working timesheet hours.");
}

}  // namespace
