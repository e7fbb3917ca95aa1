#pragma once

#include "Records/Timesheets.h"
#include "UI/BusyHold.h"
#include "UI/Detached.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/FileChooser.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

namespace pole::ui {

// What GENERATE needs of the application to write the timesheet PDF.
struct TimesheetPdfContext {
    std::shared_ptr<FileChooser> chooser;
    QPointer<QWidget> window;
    DialogPresenter presenter;
    std::function<bool()> blocked;          // busy or a dialog open: nothing happens
    std::function<BusyHold()> holdBusy;     // busy while the PDF is written
    std::function<void()> hideKeyboard;
    std::filesystem::path databaseFile;     // refused as targets, with
    std::filesystem::path settingsFile;     // the paper form of the
    std::filesystem::path programFolder;    // program folder
};

// Asks for the file, refuses the application's own files, writes the PDF
// on a worker thread while the application is busy and reports the pages
// saved or the failure.
Detached saveTimesheetPdf(TimesheetPdfContext context, timesheet::Sheet sheet);

}  // namespace pole::ui
