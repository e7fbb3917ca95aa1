#include "App/ui/TimesheetScreen.h"

#include "App/ui/ScreenContext.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Configuration/TimeZones.h"
#include "Timesheet/ui/SaveTimesheetPdf.h"
#include "Timesheet/ui/TimesheetContext.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QPointer>
#include <QTimer>

#include <exception>
#include <stdexcept>
#include <utility>

namespace pole {
namespace {

ui::TimesheetPdfContext pdfContext(ScreenContext& context) {
    ui::TimesheetPdfContext made;
    made.chooser = context.services().fileChooser;
    made.window = context.window();
    made.presenter = context.presenter();
    made.blocked = [&context] { return context.busy() || context.dialogOpen(); };
    made.holdBusy = [&context] { return context.holdBusy(); };
    made.hideKeyboard = [&context] {
        if (context.keyboard()) context.keyboard()->hide();
    };
    if (context.database()) made.databaseFile = context.database()->fileName();
    made.settingsFile = settingsPath();
    made.programFolder = assetsDirectory();
    return made;
}

}  // namespace

// The callbacks capture the context, which outlives every screen.
ui::TimesheetContext timesheetContext(ScreenContext& context, std::function<void()> showHome) {
    ui::TimesheetContext sheet;
    sheet.window = context.window();
    sheet.database = context.database();
    sheet.presenter = context.presenter();
    // Home is shown once the page's own click has returned: showing it
    // releases this screen and its page.
    sheet.returnHome = [&context, showHome = std::move(showHome)] {
        QTimer::singleShot(0, context.window(), [&context, showHome] {
            if (context.screens().current() == ScreenId::Timesheet) showHome();
        });
    };
    sheet.setTitle = [&context](const QString& title) { context.screens().screenFrame(title); };
    sheet.onGenerate = [&context](timesheet::Sheet generated) {
        ui::saveTimesheetPdf(pdfContext(context), std::move(generated));
    };
    sheet.today = [&context] { return todayInTimeZone(context.settings().timeZone); };
    sheet.status = [&context](const QString& text) { context.status().show(text); };
    sheet.iconPath = assetsDirectory() / "trash_icon.svg";
    sheet.inspector = context.settings().inspector;
    sheet.jobNumber = context.current().header.job_number;
    sheet.customer =
        context.current().header.customer.empty() ? context.settings().customer : context.current().header.customer;
    return sheet;
}

TimesheetScreen::TimesheetScreen(ui::TimesheetContext sheet, QWidget* content, bool handheld) {
    if (!sheet.database) throw std::runtime_error("The inspection database is not open.");
    page_ = ui::openTimesheet(content, std::move(sheet), handheld);
}

TimesheetScreen::~TimesheetScreen() = default;

}  // namespace pole
