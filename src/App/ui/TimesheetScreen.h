#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"

#include <functional>
#include <memory>

class QWidget;

namespace pole {

struct AppServices;
class BusyCount;
class Dialogs;
class HandheldRecord;
class OpenDatabase;
class ScreenHost;
class SettingsInForce;
class StatusLine;

namespace ui {
struct TimesheetContext;
class TimesheetView;
}

// The week's timesheet: the handheld page in the handheld layout, the
// tablet's working sheet otherwise. GENERATE writes the timesheet PDF;
// RETURN goes home. Loading failures (no database among them) are thrown
// from the constructor.
class TimesheetScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Timesheet;
    static constexpr const char* label = "TIMESHEET";

    TimesheetScreen(ui::TimesheetContext sheet, QWidget* content, bool handheld);
    ~TimesheetScreen() override;

private:
    std::shared_ptr<ui::TimesheetView> page_;
};

// The shared state the timesheet works with.
struct TimesheetParts {
    const AppServices& services;
    Dialogs& dialogs;
    StatusLine& status;
    ScreenHost& screens;
    const SettingsInForce& inForce;
    const OpenDatabase& database;
    const HandheldRecord& record;
    BusyCount& busy;
};

// The timesheet's context as the application has it now; RETURN calls
// `showHome`.
ui::TimesheetContext timesheetContext(TimesheetParts parts, std::function<void()> showHome);

}  // namespace pole
