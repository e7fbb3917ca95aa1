/*
 * Draws the working week as an editable grid of names, hours and totals and stores the sheet as it
 * is edited. The page is a thin handle: its data and handlers sit in State, which the controls
 * reach through weak pointers, so a late signal to a dropped page does nothing. A keystroke
 * changes sheet_ and saves it without a redraw, while whole-sheet steps go through change(), which
 * saves or rolls back and then redraws from the event loop. updating_ marks the code's own writes
 * to controls, so that the handlers do not take them for user edits.
 */
#include "Timesheet/ui/TabletTimesheetPage.h"

#include "Configuration/Text.h"
#include "Timesheet/Hours.h"
#include "Timesheet/WorkingSheet.h"
#include "Timesheet/ui/TimesheetWidgets.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <vector>

namespace pole::ui {

namespace {

// The order matches the grid columns: index 0 is the name, 1 to 7 are the days and 8 is the total.
// Day d, counted from 0, therefore takes heading d + 1.
const char* const headings[] = {"Employee Name", "SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT", "TOTAL HOURS"};

QDate dateOf(std::int32_t day) {
    return QDate(1970, 1, 1).addDays(day);
}

// A grid cell: the element framed black on white.
QWidget* bordered(QWidget* element) {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("cell"));
    // The rule names the cell by its object name because QLabel is itself a QFrame: a plain QFrame
    // rule would draw a second border around labels inside the cell.
    frame->setStyleSheet(QStringLiteral("QFrame#cell { border: 1px solid black; background: white; }"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(element);
    return frame;
}

// The editing buttons: three equal columns while every caption fits its
// column, else one under another, so no caption is cut.
class EditingButtons final : public QWidget {
public:
    explicit EditingButtons(std::vector<QPushButton*> buttons)
        : grid_(new QGridLayout(this)), buttons_(std::move(buttons)) {
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setSpacing(spacing);
        for (QPushButton* button : buttons_) {
            button->setParent(this);
            // With the Ignored policy the layout may make a button narrower than its caption, so
            // the row can shrink far enough for resizeEvent to notice. sizeHint() still reports
            // the width that the caption needs.
            button->setSizePolicy(QSizePolicy::Ignored, button->sizePolicy().verticalPolicy());
        }
        place(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int count = static_cast<int>(buttons_.size());
        // The gaps come off before dividing: three buttons in 340 pixels leave (340 - 16) / 3 =
        // 108 for each. One caption that needs 109 is enough to stack them. A hidden button counts
        // too, so the arrangement does not jump when COPY HOURS comes and goes.
        const int share = (event->size().width() - spacing * (count - 1)) / count;
        place(std::all_of(buttons_.begin(), buttons_.end(),
                          [share](const QPushButton* button) { return button->sizeHint().width() <= share; }));
    }

private:
    static constexpr int spacing = 8;

    void place(bool inRow) {
        // Resizing calls this again and again; the layout is touched only when the arrangement
        // really changes. placed_ is empty until the constructor's first call, which therefore
        // always goes through.
        if (placed_ && *placed_ == inRow) return;
        placed_ = inRow;
        const int count = static_cast<int>(buttons_.size());
        for (int k = 0; k < count; ++k) {
            grid_->removeWidget(buttons_[static_cast<std::size_t>(k)]);
            // In a stack only column 0 may stretch. Stretch left over from the row arrangement on
            // columns 1 and 2 would keep two thirds of the width empty beside the buttons.
            grid_->setColumnStretch(k, inRow || k == 0 ? 1 : 0);
        }
        for (int k = 0; k < count; ++k) grid_->addWidget(buttons_[static_cast<std::size_t>(k)], inRow ? 0 : k, inRow ? k : 0);
    }

    QGridLayout* grid_;
    std::vector<QPushButton*> buttons_;
    std::optional<bool> placed_;
};

// A finger-sized bar above the grid that scrolls it sideways, so a narrow
// window can move the days into view where the grid begins.
QScrollBar* sidewaysBar(QScrollArea& scroller) {
    auto* bar = new QScrollBar(Qt::Horizontal);
    bar->setAccessibleName(QStringLiteral("Time sheet days"));
    bar->setStyleSheet(QStringLiteral("QScrollBar:horizontal { height: 48px; }"));
    // The area's own bar is hidden by policy but still holds the true range and position, so the
    // visible bar copies from it and scrolls through it.
    QScrollBar* own = scroller.horizontalScrollBar();
    const auto follow = [bar, own] {
        bar->setRange(own->minimum(), own->maximum());
        bar->setPageStep(own->pageStep());
        bar->setSingleStep(own->singleStep());
        bar->setVisible(own->maximum() > own->minimum());
    };
    QObject::connect(own, &QScrollBar::rangeChanged, bar, follow);
    // The two bars drive each other without looping, because valueChanged is emitted only when the
    // value differs from the one before.
    QObject::connect(own, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    QObject::connect(bar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    follow();
    return bar;
}

void styleCell(QLineEdit* box, bool valid) {
    // The cell's frame draws the black line of a valid cell.
    box->setStyleSheet(valid ? QStringLiteral("QLineEdit { color: black; background: white; border: none; }")
                             : QStringLiteral("QLineEdit { color: black; background: white; border: 2px solid #BE0000; }"));
}

}  // namespace

TabletTimesheetPage::TabletTimesheetPage(QWidget* panel, TimesheetContext context)
    : state_(std::make_shared<State>(panel, std::move(context))) {}

void TabletTimesheetPage::render() {
    state_->render();
}

// store_ is built from context_, no longer from the moved parameter, so context_ must stay
// declared before store_ in the class.
TabletTimesheetPage::State::State(QWidget* panel, TimesheetContext context)
    : panel_(panel), context_(std::move(context)), store_(*context_.database) {
    sheet_ = store_.workingTimesheet(formatDate(timesheet::defaultWeekEnding(context_.today())), context_.inspector,
                                     context_.jobNumber, context_.customer);
}

FailureReporter TabletTimesheetPage::State::failureReporter() {
    // Holds copies of the presenter and the window pointer instead of the state, so the reporter
    // works even after the page is gone.
    return [presenter = context_.presenter, window = context_.window](const std::string& text) {
        timesheetMessage(presenter, window, toQString(text));
    };
}

QPushButton* TabletTimesheetPage::State::button(const QString& caption, std::function<void(State&)> action, bool accent) {
    // The handler holds the state weakly. A strong pointer inside a button would keep the state
    // alive for as long as the button exists.
    QPushButton* made = actionButton(caption, [weak = weak_from_this(), action = std::move(action)] {
        if (auto state = weak.lock()) action(*state);
    }, accent ? ButtonColor::Green : ButtonColor::Plain);
    return made;
}

void TabletTimesheetPage::State::render() {
    if (!panel_) return;
    // Stays set until the controls are filled, so that edit handlers return at once should filling
    // a control emit a change signal.
    updating_ = true;
    clearPanel(panel_);
    // The new boxes show the values in sheet_, not the refused text that was typed, so the old
    // marks no longer apply. The pointer arrays are emptied as well, since they refer to controls
    // of the previous drawing.
    invalidCells_.clear();
    hourBoxes_ = {};
    totalTexts_ = {};
    removeButtons_ = {};
    QWidget* panel = panel_;
    std::weak_ptr<State> weak = weak_from_this();

    append(panel, wrappedText(QStringLiteral("Job Number: ") + toQString(sheet_.jobNumber) + QStringLiteral("    Customer: ") +
                              toQString(sheet_.customer)));

    QDateEdit* picker = weekEndingPicker(panel);
    picker->setFixedWidth(280);
    const std::int32_t today = context_.today();
    const std::int32_t ending = parseWeekEndingDate(sheet_.weekEnding);
    // The range always holds the stored ending, however old it is.
    picker->setDateRange(dateOf(std::min(ending, today - 14)), dateOf(std::max(ending, today + 14)));
    picker->setDate(dateOf(ending));
    QObject::connect(picker, &QDateEdit::dateChanged, picker, [weak, picker](const QDate& date) {
        if (auto state = weak.lock()) state->weekEndingChanged(picker, date);
    });
    append(panel, picker);

    auto* grid = new QWidget;
    // Below this width the grid stops shrinking and the bar above it scrolls it sideways.
    grid->setMinimumWidth(780);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const double weights[] = {3.6, 1, 1, 1, 1, 1, 1, 1, 1.5};
    // Stretch factors are whole numbers, so the weights are scaled by ten: 36 for the name, 10 for
    // a day and 15 for the total, 121 in all. At 780 pixels that gives the name about 232 and a
    // day about 64.
    for (int column = 0; column < 9; ++column) layout->setColumnStretch(column, static_cast<int>(weights[column] * 10));
    for (int column = 0; column < 9; ++column) {
        QLabel* heading = wrappedText(QString::fromLatin1(headings[column]));
        heading->setAlignment(Qt::AlignCenter);
        heading->setStyleSheet(QStringLiteral("QLabel { color: black; font-weight: bold; padding: 8px 4px; }"));
        layout->addWidget(bordered(heading), 0, column);
    }
    for (std::size_t r = 0; r < timesheet::workingRowCount; ++r) {
        const int gridRow = static_cast<int>(r) + 1;
        const QString number = QString::number(r + 1);
        const auto& row = sheet_.rows[r];
        // Row 0 belongs to the inspector: its name is a label taken from the sheet, with no delete
        // button and no editor. For that reason removeButtons_[0] stays null and the row's hours
        // are enabled even when the name is empty.
        if (r == 0) {
            auto* name = new QLabel(sheet_.inspector.empty() ? QStringLiteral("Set Inspector in Settings") : toQString(sheet_.inspector));
            name->setTextFormat(Qt::PlainText);
            name->setStyleSheet(QStringLiteral("QLabel { color: black; padding-left: 8px; }"));
            name->setMinimumHeight(48);
            layout->addWidget(bordered(name), gridRow, 0);
        } else {
            auto* cell = new QWidget;
            auto* cellLayout = new QHBoxLayout(cell);
            cellLayout->setContentsMargins(0, 0, 0, 0);
            cellLayout->setSpacing(0);
            QPushButton* remove = trashButton(context_.iconPath, QStringLiteral("Delete employee row ") + number,
                                              [weak, r] {
                                                  if (auto state = weak.lock()) state->removeEmployee(r);
                                              });
            remove->setMinimumSize(40, 48);
            remove->setVisible(!row.name.empty());
            // Kept so that editName can show or hide the button as the name is typed, without a
            // redraw.
            removeButtons_[r] = remove;
            // The column keeps its width while the button is hidden.
            QSizePolicy keep = remove->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            remove->setSizePolicy(keep);
            cellLayout->addWidget(remove);
            auto* name = new QLineEdit(toQString(row.name));
            name->setMaxLength(26);
            name->setMinimumWidth(0);
            name->setMinimumHeight(48);
            name->setTextMargins(4, 0, 0, 0);
            name->setAccessibleName(QStringLiteral("Employee name row ") + number);
            styleCell(name, true);
            QObject::connect(name, &QLineEdit::textChanged, name, [weak, name, r] {
                if (auto state = weak.lock()) state->editName(name, r);
            });
            cellLayout->addWidget(name, 1);
            layout->addWidget(bordered(cell), gridRow, 0);
        }
        // Hours need a person: a row without a name has its boxes disabled until editName accepts
        // one.
        const bool enabled = r == 0 || !row.name.empty();
        for (int day = 0; day < 7; ++day) {
            const auto& value = row.quarters[static_cast<std::size_t>(day)];
            auto* box = new QLineEdit(value ? toQString(timesheet::quartersText(*value)) : QString());
            box->setMinimumWidth(0);
            box->setMinimumHeight(48);
            // Five characters are enough for the longest entry in quarter hours, such as 23.75.
            box->setMaxLength(5);
            box->setAlignment(Qt::AlignCenter);
            box->setEnabled(enabled);
            box->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            box->setAccessibleName(QString::fromLatin1(headings[day + 1]) + QStringLiteral(" hours row ") + number);
            styleCell(box, true);
            QObject::connect(box, &QLineEdit::textChanged, box, [weak, box, r, day] {
                if (auto state = weak.lock()) state->editHours(box, r, day);
            });
            hourBoxes_[r][static_cast<std::size_t>(day)] = box;
            layout->addWidget(bordered(box), gridRow, day + 1);
        }
        auto* total = new QLabel;
        total->setAlignment(Qt::AlignCenter);
        total->setStyleSheet(QStringLiteral("QLabel { color: black; font-weight: bold; }"));
        totalTexts_[r] = total;
        layout->addWidget(bordered(total), gridRow, 8);
    }
    auto* scroller = new QScrollArea;
    scroller->setWidget(grid);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    // Its own bar sits above it, in view with the grid's first rows.
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as the grid at its narrowest, where its headings wrap most:
    // the grid never scrolls up and down inside the page.
    scroller->setMinimumHeight(std::max(grid->sizeHint().height(), grid->heightForWidth(grid->minimumWidth())));
    append(panel, sidewaysBar(*scroller));
    append(panel, scroller);

    copyButton_ = button(QStringLiteral("COPY HOURS"), [](State& state) {
        state.change([](timesheet::Sheet& sheet) { timesheet::copyHours(sheet); });
    }, false);
    // The constructor makes the buttons children of the new widget, which owns them from then on.
    append(panel, new EditingButtons({copyButton_,
                                      button(QStringLiteral("CLEAR HOURS"), [](State& state) { state.clear(false); }, false),
                                      button(QStringLiteral("CLEAR ALL"), [](State& state) { state.clear(true); }, false)}));

    auto* notesCaption = new QLabel(QStringLiteral("NOTES"));
    append(panel, notesCaption);
    auto* notes = new QPlainTextEdit(toQString(sheet_.notes));
    notes->setMinimumHeight(80);
    notes->setMaximumHeight(120);
    // Tab moves on to GENERATE.
    notes->setTabChangesFocus(true);
    notes->setAccessibleName(QStringLiteral("NOTES"));
    notes->setAccessibleDescription(QStringLiteral("NOTES"));
    notesCaption->setBuddy(notes);
    QObject::connect(notes, &QPlainTextEdit::textChanged, notes, [weak, notes] {
        QString text = notes->toPlainText();
        if (text.size() > 255) {
            // Setting the text emits textChanged again, and that inner call, now at 255, passes
            // the text to notesChanged. The outer call must return, or it would store the long
            // text over the short one. The length is counted in UTF-16 units, as QString does.
            notes->setPlainText(text.left(255));
            notes->moveCursor(QTextCursor::End);
            return;
        }
        if (auto state = weak.lock()) state->notesChanged(text);
    });
    append(panel, notes);

    append(panel, button(QStringLiteral("GENERATE"), [](State& state) { state.generate(); }, true));
    append(panel, button(QStringLiteral("RETURN"), [](State& state) {
        if (state.context_.returnHome) state.context_.returnHome();
    }, false));

    // Created from status_, so a failed save in change() is still reported after the redraw that
    // follows it.
    statusLine_ = wrappedText(toQString(status_));
    statusLine_->setStyleSheet(QStringLiteral("QLabel { color: #BE0000; }"));
    append(panel, statusLine_);

    updating_ = false;
    refreshTotals();
}

// Stores the whole sheet and turns a failure into the status text, so callers test the result and
// need no handler. A failed save leaves sheet_ as edited; the next successful save then stores
// that edit too and clears the message.
bool TabletTimesheetPage::State::save() {
    try {
        store_.saveWorkingTimesheet(sheet_);
        status_.clear();
    } catch (const std::exception& error) {
        status_ = std::string("Not saved: ") + error.what();
    }
    if (statusLine_) statusLine_->setText(toQString(status_));
    return status_.empty();
}

void TabletTimesheetPage::State::change(const std::function<void(timesheet::Sheet&)>& step) {
    // The copy is taken before the step, because the step edits sheet_ in place and there is no
    // other way back if the save fails.
    const timesheet::Sheet kept = sheet_;
    step(sheet_);
    if (!save()) sheet_ = kept;
    // The clicked control is replaced after its handler.
    QTimer::singleShot(0, panel_, [weak = weak_from_this()] {
        if (auto state = weak.lock()) state->render();
    });
}

void TabletTimesheetPage::State::generate() {
    try {
        // Refused text exists only in its box and not in sheet_, so the check has to be told
        // separately that such cells exist.
        if (const auto refusal = timesheet::generateRefusal(sheet_, !invalidCells_.empty(), context_.today())) {
            timesheetMessage(context_.presenter, context_.window, toQString(*refusal));
            return;
        }
    } catch (const std::exception& error) {
        timesheetMessage(context_.presenter, context_.window, toQString(error.what()));
        return;
    }
    // Nothing is generated from a sheet that could not be stored; the status line then says why.
    if (!save()) return;
    if (context_.onGenerate) context_.onGenerate(timesheet::sheetWithoutBlankRows(sheet_));
}

Detached TabletTimesheetPage::State::clear(bool employees) {
    // Keeps the state alive while the dialog is open, even if the page is dropped meanwhile. The
    // code after the wait uses its members.
    auto self = shared_from_this();
    // Clearing just the hours asks no question. Clearing employees too goes on only after the
    // primary button; any other answer leaves the sheet alone.
    if (employees) {
        ScopedDialog dialog(context_.window);
        dialog->setTitle(QStringLiteral("Clear all employees and hours?"));
        dialog->setContent(wrappedText(QStringLiteral("The Inspector from Settings, Week Ending and NOTES will be kept.")));
        dialog->setPrimaryButtonText(QStringLiteral("Clear All"));
        dialog->setCloseButtonText(QStringLiteral("Cancel"));
        const ContentDialogResult answer = co_await context_.presenter(*dialog);
        // The dialog is let go before change() saves and schedules the redraw.
        dialog.reset();
        if (answer != ContentDialogResult::Primary) co_return;
    }
    change([employees](timesheet::Sheet& sheet) {
        timesheet::clearHours(sheet);
        if (employees) timesheet::clearEmployees(sheet);
    });
}

Detached TabletTimesheetPage::State::removeEmployee(std::size_t row) {
    auto self = shared_from_this();
    ScopedDialog dialog(context_.window);
    dialog->setTitle(QStringLiteral("Remove employee and hours?"));
    // at() throws on a row outside the sheet, whereas the index operator would read past its end.
    QLabel* text = wrappedText(toQString(sheet_.rows.at(row).name));
    dialog->setContent(text);
    dialog->setPrimaryButtonText(QStringLiteral("Remove"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    const ContentDialogResult answer = co_await context_.presenter(*dialog);
    dialog.reset();
    if (answer != ContentDialogResult::Primary) co_return;
    change([row](timesheet::Sheet& sheet) { timesheet::removeRow(sheet, row); });
}

void TabletTimesheetPage::State::editName(QLineEdit* box, std::size_t row) {
    if (updating_) return;
    const std::string text = toUtf8(box->text());
    // The text is judged against the whole sheet and the row, not alone. When it is refused, the
    // stored name stays and the box keeps what was typed, so the user can correct it.
    const bool valid = timesheet::acceptsName(sheet_, row, text);
    markCell(box, row, -1, valid);
    if (valid) {
        timesheet::setName(sheet_, row, text);
        // Emptying the hour boxes below emits textChanged. Without the flag, editHours would run
        // and save once per cleared box.
        updating_ = true;
        for (std::size_t day = 0; day < 7; ++day) {
            QLineEdit* hours = hourBoxes_[row][day];
            if (!hours) continue;
            hours->setEnabled(!text.empty());
            if (text.empty()) {
                hours->clear();
                invalidCells_.erase({row, static_cast<int>(day)});
            }
        }
        updating_ = false;
        save();
        refreshTotals();
    }
    // Follows the stored name, not the typed text: a refused entry in a named row leaves the
    // delete button visible.
    if (QPushButton* remove = removeButtons_[row]) remove->setVisible(!sheet_.rows[row].name.empty());
}

void TabletTimesheetPage::State::editHours(QLineEdit* box, std::size_t row, int day) {
    if (updating_) return;
    const std::string text = toUtf8(box->text());
    const auto value = timesheet::parseQuarters(text);
    // Empty text is never an error here, whatever parseQuarters makes of it. Refused text returns
    // before the sheet is touched, so the last accepted value stays stored and counted in the
    // total.
    if (!text.empty() && !value) {
        markCell(box, row, day, false);
        return;
    }
    markCell(box, row, day, true);
    sheet_.rows[row].quarters[static_cast<std::size_t>(day)] = value;
    save();
    // markCell has already refreshed, but before the new value was in the sheet; this second call
    // brings the total up to date.
    refreshTotals();
}

void TabletTimesheetPage::State::markCell(QLineEdit* box, std::size_t row, int column, bool valid) {
    // Marks are keyed by row and column, where days are 0 to 6 and -1 is the name. {2, -1} is thus
    // the name in the third row and {2, 0} its Sunday.
    if (valid)
        invalidCells_.erase({row, column});
    else
        invalidCells_.insert({row, column});
    styleCell(box, valid);
    refreshTotals();
}

void TabletTimesheetPage::State::refreshTotals() {
    for (std::size_t row = 0; row < timesheet::workingRowCount; ++row) {
        QLabel* total = totalTexts_[row];
        if (!total) continue;
        const auto& values = sheet_.rows[row];
        // The inspector's row always shows a total, even zero hours; other rows show one only
        // while they have a name.
        total->setText(row == 0 || !values.name.empty()
                           ? toQString(timesheet::quartersText(timesheet::totalQuarters(values.quarters)))
                           : QString());
    }
    // Hidden while a cell is marked, since copying would work from the stored hours and not from
    // the refused text on screen.
    if (copyButton_) copyButton_->setVisible(invalidCells_.empty() && timesheet::canCopyHours(sheet_));
}

void TabletTimesheetPage::State::weekEndingChanged(QDateEdit* picker, const QDate& date) {
    if (updating_ || !date.isValid()) return;
    const auto day = static_cast<std::int32_t>(QDate(1970, 1, 1).daysTo(date));
    // The picker may offer days that are not allowed, because its range stretches to an old stored
    // ending. With an ending 30 days back, a day 20 days back can be picked and is refused here.
    if (!timesheet::isSelectableWeekEnding(day, context_.today())) {
        // Putting the old date back emits dateChanged, which would otherwise enter this method a
        // second time.
        updating_ = true;
        picker->setDate(dateOf(parseWeekEndingDate(sheet_.weekEnding)));
        updating_ = false;
        timesheetMessage(context_.presenter, context_.window, QStringLiteral("Choose Week Ending within 14 days of today."));
        return;
    }
    sheet_.weekEnding = formatDate(day);
    save();
}

void TabletTimesheetPage::State::notesChanged(const QString& text) {
    if (updating_) return;
    sheet_.notes = toUtf8(text);
    save();
}

}  // namespace pole::ui
