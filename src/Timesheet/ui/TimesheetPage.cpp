/*
 * Shows one week as rows of day buttons, either the default hours or, in the ADJUST view, the
 * hours of each person, and edits them through dialogs. sheet_ mirrors the store: an edit writes
 * to store_, then reload() reads the week back and renderFocused() draws new controls and returns
 * the focus. draw() picks the view by adjust_ and replaces the whole panel, so no control outlives
 * a redraw. Button handlers hold the page weakly, while the dialog coroutines hold it strongly
 * until they end and report their exceptions through message().
 */
#include "Timesheet/ui/TimesheetPage.h"

#include "Configuration/Text.h"
#include "Timesheet/Hours.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace pole::ui {

namespace {

// S and T occur twice, so a letter cannot identify its button; dayKey and the full names below do
// that.
const char* const dayLetters[] = {"S", "M", "T", "W", "T", "F", "S"};
const char* const dayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

QDate toDate(std::int32_t day) {
    // Day numbers count from this date, which is day 0; earlier dates are negative. toDay is the
    // exact inverse.
    return QDate(1970, 1, 1).addDays(day);
}

std::int32_t toDay(const QDate& date) {
    return static_cast<std::int32_t>(QDate(1970, 1, 1).daysTo(date));
}

// Which day button it is, whatever hours it shows.
QString dayKey(int day, std::optional<std::int64_t> employeeId) {
    // Gives "day 2" for the default hours and "day 2 of 7" for employee 7, so that a redraw can
    // find the same button again even though its hours have changed.
    return employeeId ? QStringLiteral("day %1 of %2").arg(day).arg(*employeeId) : QStringLiteral("day %1").arg(day);
}

// The seven day columns: the gaps between them give way before a day
// button gets narrower than a finger.
class DayRow : public QWidget {
protected:
    void resizeEvent(QResizeEvent* event) override {
        constexpr int finger = 48;
        constexpr int gap = 4;
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->setHorizontalSpacing(std::clamp((width() - 7 * finger) / 6, 0, gap));
        QWidget::resizeEvent(event);
    }
};

}  // namespace

// Loads the week at once, so a store failure leaves the constructor as an exception. context_ must
// be declared before store_, which is built from it.
TimesheetPage::TimesheetPage(QWidget* panel, TimesheetContext context)
    : panel_(panel), context_(std::move(context)), store_(*context_.database) {
    sheet_ = store_.timesheetWeek(formatDate(timesheet::defaultWeekEnding(context_.today())), context_.inspector,
                                  context_.jobNumber, context_.customer);
}

FailureReporter TimesheetPage::failureReporter() {
    return [presenter = context_.presenter, window = context_.window](const std::string& text) {
        timesheetMessage(presenter, window, toQString(text));
    };
}

void TimesheetPage::reload() {
    // The week and the job details come from the current sheet_, so a caller that wants another
    // week sets weekEnding first. If the store throws, the assignment does not happen and sheet_
    // stays as it was. On success, anything changed in sheet_ but not stored is replaced.
    sheet_ = store_.timesheetWeek(sheet_.weekEnding, sheet_.inspector, sheet_.jobNumber, sheet_.customer);
}

void TimesheetPage::message(const QString& text) {
    timesheetMessage(context_.presenter, context_.window, text);
}

void TimesheetPage::render() {
    // The control with the focus keeps it, drawn anew.
    QWidget* focused = QApplication::focusWidget();
    // The name has to be read before drawing, since draw() removes the focused control. Focus
    // outside the panel, or on a control without a name, is left alone.
    if (panel_ && focused && panel_->isAncestorOf(focused) && !focused->objectName().isEmpty())
        renderFocused(focused->objectName());
    else
        draw();
}

void TimesheetPage::renderFocused(const QString& key) {
    draw();
    // Tested again after draw(), which returns quietly when the panel is gone.
    if (!panel_) return;
    // The layout shows the new controls from the event loop: the focus
    // follows them there, and the page scrolls to it once it is placed.
    QMetaObject::invokeMethod(
        panel_, [panel = panel_, key] {
            if (!panel) return;
            // An empty key, or one that no control carries after the redraw, sends the focus to
            // the first control, so keyboard users are never left without one.
            if (QWidget* control = key.isEmpty() ? nullptr : objectNamedControl(*panel, key)) {
                control->setFocus(Qt::TabFocusReason);
            } else {
                focusFirstControl(*panel);
            }
        },
        Qt::QueuedConnection);
}

void TimesheetPage::draw() {
    if (!panel_) return;
    clearPanel(panel_);
    if (context_.setTitle) context_.setTitle(adjust_ ? QStringLiteral("TIMESHEET - ADJUST") : QStringLiteral("TIMESHEET"));
    QWidget* panel = panel_;
    std::weak_ptr<TimesheetPage> weak = weak_from_this();
    // Handlers run on a page that may be gone; each checks first.
    auto with = [weak](auto step) {
        return [weak, step] {
            if (auto page = weak.lock()) step(*page);
        };
    };

    if (adjust_) {
        for (const auto& row : sheet_.rows) {
            QLabel* name = label(panel, toQString(row.name), 16);
            QFont bold = name->font();
            bold.setBold(true);
            name->setFont(bold);
            days(panel, row.quarters, row.employeeId, toQString(row.name));
            label(panel,
                  QStringLiteral("Total Hours: ") + toQString(timesheet::quartersText(timesheet::totalQuarters(row.quarters))),
                  16);
        }
        // Leaves the ADJUST view, not the screen; the RETURN of the main view calls returnHome
        // instead.
        append(panel, actionButton(QStringLiteral("RETURN"), with([](TimesheetPage& page) {
                                       page.adjust_ = false;
                                       page.renderFocused(QStringLiteral("ADJUST"));
                                   }),
                                   ButtonColor::Plain));
        return;
    }

    label(panel, QStringLiteral("Job Number: ") + toQString(sheet_.jobNumber) + QStringLiteral("\nCustomer: ") +
                     toQString(sheet_.customer),
          16);

    QDateEdit* picker = weekEndingPicker(panel);
    picker->setMinimumWidth(0);
    const std::int32_t today = context_.today();
    picker->setDateRange(toDate(today - 14), toDate(today + 14));
    picker->setDate(toDate(parseWeekEndingDate(sheet_.weekEnding)));
    // Connected after the range and date are set, so that filling the picker does not count as a
    // choice and start another reload and redraw.
    QObject::connect(picker, &QDateEdit::dateChanged, picker, [weak](const QDate& date) {
        if (auto page = weak.lock()) page->weekEndingChanged(date);
    });
    append(panel, picker);

    append(panel, actionButton(QStringLiteral("Employees"), with([](TimesheetPage& page) { page.employees(); }),
                               ButtonColor::Plain));
    days(panel, sheet_.defaults, std::nullopt, {});
    label(panel, QStringLiteral("Total Hours: ") + toQString(timesheet::quartersText(timesheet::totalQuarters(sheet_.defaults))),
          16);
    append(panel, actionButton(QStringLiteral("ADJUST"), with([](TimesheetPage& page) {
                                   page.adjust_ = true;
                                   // The ADJUST button is gone in the new view, so the empty key
                                   // puts the focus on the first control there.
                                   page.renderFocused({});
                               }),
                               ButtonColor::Plain));
    append(panel, actionButton(QStringLiteral("NOTES"), with([](TimesheetPage& page) { page.notes(); }), ButtonColor::Plain));
    // Plain text keeps the label from reading typed angle brackets as markup.
    if (!sheet_.notes.empty()) label(panel, toQString(sheet_.notes), 14)->setTextFormat(Qt::PlainText);
    append(panel, actionButton(QStringLiteral("GENERATE"), with([](TimesheetPage& page) { page.generate(); }),
                               ButtonColor::Green));
    // Copies the callback instead of going through the page, so this button does not depend on the
    // page being alive.
    append(panel, actionButton(QStringLiteral("RETURN"), [returnHome = context_.returnHome] {
                                   if (returnHome) returnHome();
                               },
                               ButtonColor::Plain));
    append(panel, actionButton(QStringLiteral("RESET"), with([](TimesheetPage& page) { page.resetAll(); }), ButtonColor::Red));
}

void TimesheetPage::days(QWidget* panel, const timesheet::WeekQuarters& values, std::optional<std::int64_t> employeeId,
                         const QString& person) {
    auto* grid = new DayRow;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(4);
    std::weak_ptr<TimesheetPage> weak = weak_from_this();
    for (int day = 0; day < 7; ++day) {
        auto* cell = stackPanel(4);
        // Only the day and the employee are captured, not the hours: editHours looks those up when
        // the button is pressed. No employee means the default hours.
        QPushButton* button = actionButton(QString::fromLatin1(dayLetters[day]), [weak, day, employeeId] {
            if (auto page = weak.lock()) page->editHours(day, employeeId);
        }, ButtonColor::Plain);
        // The ADJUST view has a row of days per person.
        QString name = QString::fromLatin1(dayNames[day]) + QStringLiteral(" hours");
        if (employeeId) name += QStringLiteral(", ") + person;
        const auto& value = values[static_cast<std::size_t>(day)];
        const QString hours = value ? toQString(timesheet::quartersText(*value)) : QString();
        // The visible caption is a single letter, so the spoken name carries the full day, the
        // person if there is one, and the hours if any are set.
        button->setAccessibleName(hours.isEmpty() ? name : name + QStringLiteral(": ") + hours);
        button->setObjectName(dayKey(day, employeeId));
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 6px 0px; }"));
        append(cell, button);
        QLabel* text = label(cell, hours, 13);
        text->setAlignment(Qt::AlignHCenter);
        // Without wrapping and with a fixed least height, a day without hours takes the same room
        // as one with them, and the buttons stay level.
        text->setWordWrap(false);
        text->setMinimumHeight(20);
        layout->addWidget(cell, 0, day);
        layout->setColumnStretch(day, 1);
    }
    append(panel, grid);
}

void TimesheetPage::weekEndingChanged(const QDate& date) {
    if (!date.isValid()) return;
    const std::int32_t day = toDay(date);
    if (!timesheet::isSelectableWeekEnding(day, context_.today())) {
        message(QStringLiteral("Choose a date within 14 days of today."));
        return;
    }
    // The new week goes into sheet_ before the reload because reload() reads it from there. If
    // loading fails, the copy puts the former week back, so date and hours still belong together.
    const timesheet::Sheet kept = sheet_;
    try {
        sheet_.weekEnding = formatDate(day);
        reload();
    } catch (const std::exception& error) {
        sheet_ = kept;
        message(toQString(error.what()));
        return;
    }
    // The picker that reported the change is replaced after its signal.
    QTimer::singleShot(0, panel_, [weak = weak_from_this()] {
        if (auto page = weak.lock()) page->render();
    });
}

void TimesheetPage::generate() {
    // The name is trimmed first, so one made of blanks counts as missing.
    if (trimLower(sheet_.inspector).empty()) {
        message(QStringLiteral("Set the Inspector name in Settings first."));
        return;
    }
    try {
        // Checked again although the picker limits the choice: today() is read anew, so a page
        // left open past midnight may hold a date that was allowed yesterday and is not any more.
        if (!timesheet::isSelectableWeekEnding(parseWeekEndingDate(sheet_.weekEnding), context_.today())) {
            message(QStringLiteral("Choose a date within 14 days of today."));
            return;
        }
    } catch (const std::exception& error) {
        message(toQString(error.what()));
        return;
    }
    if (context_.onGenerate) context_.onGenerate(sheet_);
}

Detached TimesheetPage::editHours(int day, std::optional<std::int64_t> employeeId) {
    auto self = shared_from_this();
    try {
        // Copied before the dialog opens, so the hours go to the week that was on screen when the
        // button was pressed, even if sheet_ changes during the wait.
        const std::string weekEnding = sheet_.weekEnding;
        timesheet::WeekQuarters values = sheet_.defaults;
        if (employeeId) {
            const auto row = std::find_if(sheet_.rows.begin(), sheet_.rows.end(),
                                          [&](const auto& r) { return r.employeeId == *employeeId; });
            // The person may have left the sheet since the button was drawn; then there is nothing
            // to edit.
            if (row == sheet_.rows.end()) co_return;
            values = row->quarters;
        }
        const auto& value = values[static_cast<std::size_t>(day)];
        // Named first: g++ 12 mishandles a conditional temporary inside co_await.
        std::string current;
        if (value) current = timesheet::quartersText(*value);
        const std::optional<QString> text = co_await hoursEntry(context_, std::move(current), QStringLiteral("Hours"));
        if (!text) co_return;
        const auto quarters = timesheet::parseQuarters(toUtf8(*text));
        // Thrown to the handler below, so wrong input and store failures are reported the same
        // way. Nothing has been written at this point.
        if (!quarters) throw std::invalid_argument("Use 0-24 hours in .25, .5 or .75 increments.");
        store_.setDefaultHours(weekEnding, day, *quarters, employeeId);
        reload();
        renderFocused(dayKey(day, employeeId));
    } catch (const std::exception& error) {
        message(toQString(error.what()));
    }
}

Detached TimesheetPage::notes() {
    auto self = shared_from_this();
    try {
        ScopedDialog dialog = fitDialogWidth(context_, QStringLiteral("Notes"));
        // Both buttons close the dialog with reject(), so its result cannot tell them apart; this
        // flag does. It is shared because the button's handler and this coroutine both need it.
        auto accepted = std::make_shared<bool>(false);
        QWidget* content = stackPanel(12);
        auto* box = new QPlainTextEdit(toQString(sheet_.notes));
        box->setAccessibleName(QStringLiteral("Timesheet notes"));
        box->setMinimumHeight(120);
        box->setMaximumHeight(220);
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Tab moves on to the buttons.
        box->setTabChangesFocus(true);
        // At most 255 characters, as the store keeps.
        QObject::connect(box, &QPlainTextEdit::textChanged, box, [box] {
            const QString text = box->toPlainText();
            if (text.size() <= 255) return;
            QTextCursor cursor = box->textCursor();
            // setPlainText puts the cursor at the start, so its place is kept and cut to the new
            // length: a cursor at 40 stays there, one at 300 goes to 255. The signal this emits
            // finds 255 characters and returns at once.
            const int position = std::min(cursor.position(), 255);
            box->setPlainText(text.left(255));
            cursor = box->textCursor();
            cursor.setPosition(position);
            box->setTextCursor(cursor);
        });
        append(content, box);
        auto* row = new QWidget;
        auto* grid = new QGridLayout(row);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(8);
        grid->addWidget(actionButton(QStringLiteral("Accept"), [dialog = dialog.pointer(), accepted] {
                            *accepted = true;
                            if (dialog) dialog->reject();
                        }, ButtonColor::Green), 0, 0);
        grid->addWidget(actionButton(QStringLiteral("Dismiss"), [dialog = dialog.pointer()] {
                            if (dialog) dialog->reject();
                        }, ButtonColor::Plain), 0, 1);
        // Empties just the box; the stored notes change only after Accept.
        grid->addWidget(trashButton(context_.iconPath, QStringLiteral("Clear notes"), [box] {
                            box->clear();
                            box->setFocus(Qt::OtherFocusReason);
                        }), 0, 2, Qt::AlignVCenter);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        append(content, row);
        dialog->setContent(content);
        co_await context_.presenter(*dialog);
        // If the dialog was destroyed during the wait, the box went with it and must not be read.
        if (!dialog) co_return;
        // Read before the dialog is reset, because the box is part of the dialog's content.
        const std::string text = toUtf8(box->toPlainText());
        dialog.reset();
        if (!*accepted) co_return;
        store_.setWeekNotes(sheet_.weekEnding, text);
        reload();
        renderFocused(QStringLiteral("NOTES"));
    } catch (const std::exception& error) {
        message(toQString(error.what()));
    }
}

Detached TimesheetPage::resetAll() {
    auto self = shared_from_this();
    try {
        ScopedDialog dialog = fitDialogWidth(context_, QStringLiteral("Reset timesheet?"));
        dialog->setPrimaryButtonText(QStringLiteral("Reset"));
        dialog->setCloseButtonText(QStringLiteral("Cancel"));
        // Enter keeps everything.
        dialog->setDefaultButton(ContentDialogButton::Close);
        dialog->setInitialFocus(dialog->closeButton());
        dialog->setContent(wrappedText(QStringLiteral(
            "Remove all timesheet employees, hours and notes for every saved week? The inspector assigned in Settings "
            "and inspection records will be kept.")));
        const ContentDialogResult answer = co_await context_.presenter(*dialog);
        dialog.reset();
        // Anything but the primary button, closing the dialog included, leaves the store
        // untouched.
        if (answer != ContentDialogResult::Primary) co_return;
        store_.resetTimesheets();
        // The reset goes back to the default week as well. It must be set before reload(), which
        // loads whichever week sheet_ names.
        sheet_.weekEnding = formatDate(timesheet::defaultWeekEnding(context_.today()));
        reload();
        // The main view is the one with the RESET button, so the ADJUST view is switched off
        // before the focus is sent there.
        adjust_ = false;
        renderFocused(QStringLiteral("RESET"));
    } catch (const std::exception& error) {
        message(toQString(error.what()));
    }
}

}  // namespace pole::ui
