#pragma once

#include "Records/TimesheetStore.h"
#include "Records/Timesheets.h"
#include "Timesheet/ui/TimesheetContext.h"
#include "UI/Detached.h"

#include <QPointer>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

class QDate;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pole::ui {

// The tablet's working timesheet: 13 rows of names by days, stored after
// every accepted keystroke. Refused text marks its cell; GENERATE then
// refuses until it is corrected.
class TabletTimesheetPage : public TimesheetView {
public:
    class State;

    // Loads the working sheet (the Saturday on or after today when none is
    // stored); builds no controls.
    TabletTimesheetPage(QWidget* panel, TimesheetContext context);
    void render() override;

private:
    std::shared_ptr<State> state_;
};

class TabletTimesheetPage::State : public std::enable_shared_from_this<State> {
public:
    State(QWidget* panel, TimesheetContext context);

    void render();

    FailureReporter failureReporter();

private:
    bool save();
    Detached clear(bool employees);
    void generate();
    Detached removeEmployee(std::size_t row);
    void editName(QLineEdit* box, std::size_t row);
    void editHours(QLineEdit* box, std::size_t row, int day);
    void markCell(QLineEdit* box, std::size_t row, int column, bool valid);
    void refreshTotals();
    void weekEndingChanged(QDateEdit* picker, const QDate& date);
    void notesChanged(const QString& text);
    QPushButton* button(const QString& caption, std::function<void(State&)> action, bool accent);
    // Runs a whole-sheet change, puts the sheet back when it cannot be saved, renders.
    void change(const std::function<void(timesheet::Sheet&)>& step);

    QPointer<QWidget> panel_;
    TimesheetContext context_;
    TimesheetStore store_;
    timesheet::Sheet sheet_;
    std::array<std::array<QPointer<QLineEdit>, 7>, 13> hourBoxes_{};
    std::array<QPointer<QLabel>, 13> totalTexts_{};
    std::array<QPointer<QPushButton>, 13> removeButtons_{};
    QPointer<QPushButton> copyButton_;
    QPointer<QLabel> statusLine_;
    std::set<std::pair<std::size_t, int>> invalidCells_;
    bool updating_ = false;
    std::string status_;
};

}  // namespace pole::ui
