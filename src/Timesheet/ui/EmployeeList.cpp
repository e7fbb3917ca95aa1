/*
 * Runs the dialogs that list, add and remove timesheet employees. employees() loops: it builds a
 * list dialog from the store, waits for it to close, and acts on the outcome a button recorded.
 * Adding and removing are coroutines of their own that it awaits, after which the list is built
 * afresh. DONE leaves the loop and redraws the page. Exceptions that reach employees() end the
 * loop and appear as a message.
 */
#include "Configuration/Text.h"
#include "Timesheet/ui/TimesheetPage.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <algorithm>

namespace pole::ui {

namespace {

// What the closed list dialog asks for; the buttons write it and the loop reads it.
enum class Outcome { Done, Add, ToggleRemove, Remove };

}  // namespace

Detached TimesheetPage::employees() {
    // Held in the coroutine frame, so the page outlives the waits below, including those in
    // addEmployee and removeEmployee, which are awaited from here.
    auto self = shared_from_this();
    try {
        bool removeMode = false;
        for (;;) {
            const bool removeAtBuild = removeMode;
            // Shared with the button callbacks, which hold their own reference. It starts as Done,
            // so closing the dialog without choosing anything ends the loop just as DONE does.
            auto outcome = std::make_shared<Outcome>(Outcome::Done);
            auto selected = std::make_shared<std::int64_t>(0);
            ScopedDialog dialog = fitDialogWidth(context_, QStringLiteral("Employees"));

            auto* content = new QWidget;
            auto* grid = new QGridLayout(content);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setVerticalSpacing(12);
            const int windowHeight = context_.window ? context_.window->height() : 0;
            // Leaves 250 pixels of the window free but never goes below 140: a window 800 high
            // allows 550, and no window gives 140.
            content->setMaximumHeight(std::max(windowHeight - 250, 140));
            auto* scroller = new QScrollArea;
            scroller->setWidgetResizable(true);
            scroller->setFrameShape(QFrame::NoFrame);
            scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            QWidget* list = stackPanel(8);
            // Plain text, so a name that contains markup characters is shown as typed.
            label(list, toQString(sheet_.inspector), 16)->setTextFormat(Qt::PlainText);
            // Closes the dialog if it still exists. The callbacks set the outcome before calling
            // it, because the waiting loop reads the outcome once the dialog has closed.
            const auto hide = [dialog = dialog.pointer()] {
                if (dialog) dialog->reject();
            };
            // Read from the store on each pass, so an employee just added or removed shows up
            // right away.
            for (const auto& employee : store_.timesheetEmployees()) {
                auto* row = new QWidget;
                auto* columns = new QGridLayout(row);
                columns->setContentsMargins(0, 0, 0, 0);
                columns->setHorizontalSpacing(8);
                const QString name = toQString(employee.name);
                if (removeAtBuild) {
                    columns->addWidget(trashButton(context_.iconPath, QStringLiteral("Delete ") + name,
                                                   [outcome, selected, id = employee.id, hide] {
                                                       *outcome = Outcome::Remove;
                                                       *selected = id;
                                                       hide();
                                                   }),
                                       0, 0);
                }
                QLabel* text = wrappedText(name);
                text->setMinimumHeight(removeAtBuild ? 48 : 0);
                columns->addWidget(text, 0, 1, Qt::AlignVCenter);
                columns->setColumnStretch(1, 1);
                append(list, row);
            }
            // Takes up the spare height, so a short list stays at the top.
            qobject_cast<QBoxLayout*>(list->layout())->addStretch(1);
            scroller->setWidget(list);
            grid->addWidget(scroller, 0, 0);
            grid->setRowStretch(0, 1);
            // The order in which the buttons are appended matters: the accessible names below are
            // assigned by index, 0 for "+" and 2 for "-".
            QWidget* buttons = stackPanel(8, Qt::Horizontal);
            append(buttons, actionButton(QStringLiteral("+"), [outcome, hide] {
                                             *outcome = Outcome::Add;
                                             hide();
                                         }, ButtonColor::Blue));
            append(buttons, actionButton(QStringLiteral("DONE"), hide, ButtonColor::Green));
            append(buttons, actionButton(QStringLiteral("-"), [outcome, hide] {
                                             *outcome = Outcome::ToggleRemove;
                                             hide();
                                         }, ButtonColor::Red));
            // "+" and "-" are read out by what they do.
            buttons->findChildren<QPushButton*>()[0]->setAccessibleName(QStringLiteral("Add employee"));
            buttons->findChildren<QPushButton*>()[2]->setAccessibleName(QStringLiteral("Remove employees"));
            // Must follow the naming above, because it moves the buttons out of this panel and
            // findChildren would then find none to name.
            grid->addWidget(columns(buttons, {1, 1, 1}, 8), 1, 0);
            delete buttons;  // left empty
            dialog->setContent(content);

            co_await context_.presenter(*dialog);
            // Destroys this dialog before another one opens; outcome and selected are held outside
            // it and stay readable.
            dialog.reset();
            if (*outcome == Outcome::Done) break;
            if (*outcome == Outcome::ToggleRemove) {
                // Only the mode changes here, so the next pass builds the list with or without its
                // delete buttons and the store is not touched.
                removeMode = !removeAtBuild;
                continue;
            }
            // Adding or deleting leaves remove mode, so a second deletion needs "-" again.
            removeMode = false;
            if (*outcome == Outcome::Add)
                co_await addEmployee();
            else
                co_await removeEmployee(*selected);
            reload();
        }
        reload();
        renderFocused(QStringLiteral("Employees"));
    } catch (const std::exception& error) {
        message(toQString(error.what()));
    }
}

QCoro::Task<> TimesheetPage::addEmployee() {
    ScopedDialog dialog = fitDialogWidth(context_, QStringLiteral("Employee name"));
    dialog->setPrimaryButtonText(QStringLiteral("Accept"));
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    dialog->setDefaultButton(ContentDialogButton::Primary);
    // textChanged fires on a change, not for the box's first, empty state, so Accept has to start
    // disabled.
    dialog->setPrimaryButtonEnabled(false);
    QWidget* content = stackPanel(8);
    auto* caption = new QLabel(QStringLiteral("Name"));
    append(content, caption);
    auto* box = new QLineEdit;
    box->setMaxLength(26);
    box->setMinimumHeight(48);
    box->setAccessibleName(QStringLiteral("Employee name"));
    box->setAccessibleDescription(QStringLiteral("Name"));
    caption->setBuddy(box);
    append(content, box);
    QLabel* hint = label(content, QStringLiteral("Use letters and spaces only, up to 26 characters."), 13);
    hint->setWordWrap(true);
    // The dialog is the connection's context, so the connection ends with it.
    QObject::connect(box, &QLineEdit::textChanged, dialog, [dialog = dialog.pointer()](const QString& text) {
        if (dialog) dialog->setPrimaryButtonEnabled(timesheet::isValidEmployeeName(toUtf8(text)));
    });
    dialog->setContent(content);
    dialog->setInitialFocus(box);
    const ContentDialogResult answer = co_await context_.presenter(*dialog);
    // The dialog may have been destroyed during the wait, and box with it, so neither may be used
    // then.
    if (!dialog) co_return;
    // Read before reset(), which takes the box down together with the dialog.
    const std::string name = toUtf8(box->text());
    dialog.reset();
    if (answer != ContentDialogResult::Primary) co_return;
    // The inspector is listed from the sheet and not from the stored employees, so the clash is
    // tested here, trimmed and without regard to case.
    if (trimLower(name) == trimLower(sheet_.inspector)) {
        co_await showTimesheetNotice(context_.presenter, context_.window, QStringLiteral("Employee already included"),
                                     QStringLiteral("The inspector is already the first employee."));
        co_return;
    }
    // The text is carried out of the handler because C++ does not allow co_await inside a catch
    // block.
    std::string failure;
    try {
        store_.addTimesheetEmployee(name);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty())
        co_await showTimesheetNotice(context_.presenter, context_.window, QStringLiteral("Employee not added"),
                                     toQString(failure));
}

QCoro::Task<> TimesheetPage::removeEmployee(std::int64_t id) {
    ScopedDialog dialog = fitDialogWidth(context_, QStringLiteral("Are you sure?"));
    dialog->setContent(wrappedText(QStringLiteral("Remove this employee and their saved timesheet hours?")));
    dialog->setPrimaryButtonText(QStringLiteral("Confirm"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    const ContentDialogResult answer = co_await context_.presenter(*dialog);
    dialog.reset();
    // Any other answer leaves the store unchanged. An exception from the store passes through to
    // employees(), which shows it.
    if (answer == ContentDialogResult::Primary) store_.removeTimesheetEmployee(id);
}

}  // namespace pole::ui
