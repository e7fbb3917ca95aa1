/*
 * Gathers what the timesheet page and its PDF export need from the application's shared parts, and
 * opens the page. Values such as the inspector, job number and customer are fixed when the context
 * is made, while the date, the title and the PDF context go through callbacks that turn to the
 * parts at each call. A context may carry a null database; the screen's constructor refuses it.
 */
#include "App/ui/TimesheetScreen.h"

#include "App/HandheldRecord.h"
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Configuration/TimeZones.h"
#include "Timesheet/ui/SaveTimesheetPdf.h"
#include "Timesheet/ui/TimesheetContext.h"
#include "UI/BusyHold.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QPointer>
#include <QTimer>

#include <exception>
#include <stdexcept>
#include <utility>

namespace pole {
namespace {

// Made anew for each generated sheet, so the window, presenter and database file are those of that
// moment.
ui::TimesheetPdfContext pdfContext(const TimesheetParts& parts) {
    ui::TimesheetPdfContext made;
    made.chooser = parts.services.fileChooser;
    made.window = parts.dialogs.window();
    made.presenter = parts.dialogs.presenter();
    // The captures bind to the objects that the parts refer to, not to `parts` itself, so the
    // callback stays valid after this function's argument is gone.
    made.blocked = [&busy = parts.busy, &dialogs = parts.dialogs] { return busy.busy() || dialogs.dialogOpen(); };
    made.holdBusy = [&busy = parts.busy] { return busy.hold(); };
    made.hideKeyboard = [&dialogs = parts.dialogs] {
        if (dialogs.keyboard()) dialogs.keyboard()->hide();
    };
    if (parts.database.get()) made.databaseFile = parts.database.get()->fileName();
    made.settingsFile = settingsPath();
    made.programFolder = assetsDirectory();
    return made;
}

}  // namespace

// The callbacks capture the parts, which outlive every screen.
ui::TimesheetContext timesheetContext(TimesheetParts parts, std::function<void()> showHome) {
    ui::TimesheetContext sheet;
    sheet.window = parts.dialogs.window();
    sheet.database = parts.database.get();
    sheet.presenter = parts.dialogs.presenter();
    // Home is shown once the page's own click has returned: showing it
    // releases this screen and its page.
    sheet.returnHome = [&dialogs = parts.dialogs, &screens = parts.screens, showHome = std::move(showHome)] {
        // The window is the timer's context object: if it is destroyed first, the call is dropped.
        QTimer::singleShot(0, dialogs.window(), [&screens, showHome] {
            // Another screen may have been opened before the timer fires; it is then left in
            // place.
            if (screens.current() == ScreenId::Timesheet) showHome();
        });
    };
    sheet.setTitle = [&screens = parts.screens](const QString& title) { screens.screenFrame(title); };
    sheet.onGenerate = [parts](timesheet::Sheet generated) {
        ui::saveTimesheetPdf(pdfContext(parts), std::move(generated));
    };
    sheet.today = [&inForce = parts.inForce] { return todayInTimeZone(inForce.settings().timeZone); };
    sheet.status = [&status = parts.status](const QString& text) { status.show(text); };
    sheet.iconPath = assetsDirectory() / "trash_icon.svg";
    sheet.inspector = parts.inForce.settings().inspector;
    const Inspection& current = parts.record.record();
    sheet.jobNumber = current.header.job_number;
    // The record's own customer wins; the one from the settings fills in only when it is empty.
    // The job number has no such fallback.
    sheet.customer = current.header.customer.empty() ? parts.inForce.settings().customer : current.header.customer;
    return sheet;
}

TimesheetScreen::TimesheetScreen(ui::TimesheetContext sheet, QWidget* content, bool handheld) {
    // Checked before the page is opened, so a missing database reaches the caller as an exception
    // and no page is built.
    if (!sheet.database) throw std::runtime_error("The inspection database is not open.");
    page_ = ui::openTimesheet(content, std::move(sheet), handheld);
}

TimesheetScreen::~TimesheetScreen() = default;

}  // namespace pole
