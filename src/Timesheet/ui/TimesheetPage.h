#pragma once

#include "Records/TimesheetStore.h"
#include "Records/Timesheets.h"
#include "Timesheet/ui/TimesheetContext.h"
#include "Timesheet/ui/TimesheetWidgets.h"
#include "UI/Detached.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QDate;

namespace pole::ui {

// The handheld timesheet: one stored week with the crew's day defaults, the
// ADJUST view of each person's days, notes, employees, reset and GENERATE.
// Every accepted change is stored at once, then the week is reloaded and
// the panel rebuilt.
class TimesheetPage : public TimesheetView, public std::enable_shared_from_this<TimesheetPage> {
public:
    // Loads the week ending on the Saturday on or after today; does not render.
    TimesheetPage(QWidget* panel, TimesheetContext context);

    // Draws the page; the control with the keyboard focus keeps it.
    void render() override;

    // Failures of the dialogs nobody awaits.
    FailureReporter failureReporter();

private:
    void reload();
    // Draws the page and then gives the focus to the control of that key
    // (object name), or to the first control when the key is empty or gone.
    void renderFocused(const QString& key);
    void draw();
    // The dialogs; each holds the page while it is open.
    Detached notes();
    Detached employees();
    Detached editHours(int day, std::optional<std::int64_t> employeeId);
    Detached resetAll();
    void weekEndingChanged(const QDate& date);
    void generate();
    void days(QWidget* panel, const timesheet::WeekQuarters& values, std::optional<std::int64_t> employeeId,
              const QString& person);
    void message(const QString& text);
    // The add and remove steps of the employee list.
    QCoro::Task<> addEmployee();
    QCoro::Task<> removeEmployee(std::int64_t id);

    QPointer<QWidget> panel_;
    TimesheetContext context_;
    TimesheetStore store_;
    timesheet::Sheet sheet_;
    bool adjust_ = false;
};

}  // namespace pole::ui
