#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"

#include <functional>
#include <memory>

class QWidget;

namespace pole {

class ScreenContext;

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

// The timesheet's context as the application has it now; RETURN calls
// `showHome`.
ui::TimesheetContext timesheetContext(ScreenContext& context, std::function<void()> showHome);

}  // namespace pole
