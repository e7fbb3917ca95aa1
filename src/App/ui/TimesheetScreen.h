#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"

#include <memory>

namespace pole {

class ScreenContext;

namespace ui {
class TimesheetView;
}

// The week's timesheet: the handheld page in the handheld layout, the
// tablet's working sheet otherwise. GENERATE writes the timesheet PDF;
// RETURN goes home. Loading failures are thrown from the constructor.
class TimesheetScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Timesheet;
    static constexpr const char* label = "TIMESHEET";

    explicit TimesheetScreen(ScreenContext& context);
    ~TimesheetScreen() override;

private:
    std::shared_ptr<ui::TimesheetView> page_;
};

}  // namespace pole
