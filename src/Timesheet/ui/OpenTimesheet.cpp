/*
 * Builds the page that fits the device, handheld or tablet, draws it once and returns it to the
 * caller, whose pointer then keeps the page alive.
 */
#include "Timesheet/ui/TabletTimesheetPage.h"
#include "Timesheet/ui/TimesheetContext.h"
#include "Timesheet/ui/TimesheetPage.h"

namespace pole::ui {

std::shared_ptr<TimesheetView> openTimesheet(QWidget* panel, TimesheetContext context, bool handheld) {
    std::shared_ptr<TimesheetView> page;
    if (handheld)
        page = std::make_shared<TimesheetPage>(panel, std::move(context));
    else
        page = std::make_shared<TabletTimesheetPage>(panel, std::move(context));
    page->render();
    return page;
}

}  // namespace pole::ui
