#pragma once

#include "Records/Timesheets.h"
#include "UI/ui/DialogPresenter.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pole {
class Database;
}

namespace pole::ui {

// What the timesheet pages need of the application: the window their
// dialogs belong to, the inspection store, the dialog presenter and the
// values and actions of the screen.
struct TimesheetContext {
    QPointer<QWidget> window;  // owns and sizes the dialogs
    Database* database = nullptr;  // lent
    DialogPresenter presenter;
    std::function<void()> returnHome;
    std::function<void(const QString& title)> setTitle;
    std::function<void(timesheet::Sheet sheet)> onGenerate;
    std::function<std::int32_t()> today;  // day number in the configured time zone
    std::function<void(const QString& text)> status;  // the status line
    std::filesystem::path iconPath;  // "trash_icon.svg"
    std::string inspector;
    std::string jobNumber;
    std::string customer;
};

// A timesheet page shown in a content panel.
class TimesheetView {
public:
    virtual ~TimesheetView() = default;
    virtual void render() = 0;
};

// Makes the handheld page or the tablet page in `panel` (a widget with a
// vertical box layout) and renders it; the caller keeps the result while
// the screen is shown. Loading failures are thrown.
std::shared_ptr<TimesheetView> openTimesheet(QWidget* panel, TimesheetContext context, bool handheld);

}  // namespace pole::ui
