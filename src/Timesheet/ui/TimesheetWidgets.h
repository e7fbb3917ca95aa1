#pragma once

#include "Timesheet/ui/TimesheetContext.h"
#include "UI/Detached.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"

#include <QCoro/QCoroTask>
#include <QPushButton>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QDateEdit;

namespace pole::ui {

// The look of a page button.
enum class ButtonColor { Plain = 0, Blue = 1, Green = 2, Red = 3 };

// A page button: at least 48 high, stretched, its colours kept while
// hovered and pressed.
QPushButton* actionButton(const QString& caption, std::function<void()> onClick, ButtonColor color);

// The small trash button (image only), named `name`.
QPushButton* trashButton(const std::filesystem::path& icon, const QString& name, std::function<void()> onClick);

// A dialog on the context's window no wider than the window less 24 (at
// least 200).
ScopedDialog<> fitDialogWidth(const TimesheetContext& context, const QString& title);

// A message titled "Timesheet" with "Dismiss", shown without waiting.
Detached timesheetMessage(DialogPresenter presenter, QPointer<QWidget> window, QString text);

// Any message with "Dismiss", awaited.
QCoro::Task<> showTimesheetNotice(DialogPresenter presenter, QPointer<QWidget> window, QString title, QString text);

// The numeric keypad for an hours value: the accepted text, or nothing.
QCoro::Task<std::optional<QString>> hoursEntry(const TimesheetContext& context, std::string hours, QString title);

// Appends the "Week Ending" caption and its date picker (the caption's buddy)
// to `panel`; the page sets the range, the date and what a change does.
QDateEdit* weekEndingPicker(QWidget* panel);

}  // namespace pole::ui
