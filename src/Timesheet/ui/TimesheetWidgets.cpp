/*
 * Builds the buttons, date picker and dialogs that the timesheet pages share. Buttons and the
 * picker are handed back to the caller, who places them. The message dialogs are coroutines that
 * keep their dialog in their own frame until the presenter finishes, while the hours entry
 * forwards to the numeric dialog with the context's window, presenter and status callback.
 */
#include "Timesheet/ui/TimesheetWidgets.h"

#include "Timesheet/Hours.h"
#include "UI/ui/NumericDialog.h"
#include "UI/ui/Widgets.h"

#include <QDateEdit>
#include <QLabel>
#include <QLayout>

#include <algorithm>

namespace pole::ui {

namespace {

// Plain falls through to a null string, which actionButton never puts in a style sheet.
QString colourName(ButtonColor color) {
    switch (color) {
    case ButtonColor::Blue: return QStringLiteral("#0067C0");
    case ButtonColor::Green: return QStringLiteral("#147337");
    case ButtonColor::Red: return QStringLiteral("#BE0000");
    case ButtonColor::Plain: break;
    }
    return {};
}

}  // namespace

QPushButton* actionButton(const QString& caption, std::function<void()> onClick, ButtonColor color) {
    auto* button = new QPushButton(caption);
    button->setAccessibleName(caption);
    // Its key for the focus when the page is drawn again.
    button->setObjectName(caption);
    button->setMinimumWidth(0);
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (color != ButtonColor::Plain) {
        const QString background = colourName(color);
        button->setStyleSheet(QStringLiteral("QPushButton, QPushButton:hover, QPushButton:pressed "
                                             "{ background-color: %1; color: white; border: none; padding: 4px; }")
                                  .arg(background));
    }
    // The button is also the connection's context object, so the handler is dropped with it.
    QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

QPushButton* trashButton(const std::filesystem::path& icon, const QString& name, std::function<void()> onClick) {
    GraphicButton* button = graphicButton(icon, name, 24);
    button->setMinimumSize(48, 48);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setToolTip(name);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

ScopedDialog<> fitDialogWidth(const TimesheetContext& context, const QString& title) {
    ScopedDialog dialog(context.window);
    dialog->setTitle(title);
    // Without a window the width counts as 0, so widest becomes 200. For a window 360 wide it is
    // 336, and a dialog minimum of 400 is lowered to 336 so that it does not exceed the maximum
    // set next.
    const int width = context.window ? context.window->width() : 0;
    const int widest = std::max(width - 24, 200);
    dialog->setMinimumWidth(std::min(dialog->minimumWidth(), widest));
    dialog->setMaximumWidth(widest);
    return dialog;
}

// Parameters are taken by value because the coroutine can outlast the caller's variables while the
// presenter is awaited. A QPointer turns null when its widget is destroyed; the width cap is then
// left out.
QCoro::Task<> showTimesheetNotice(DialogPresenter presenter, QPointer<QWidget> window, QString title, QString text) {
    ScopedDialog dialog(window);
    dialog->setTitle(title);
    dialog->setContent(wrappedText(text));
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    if (window) dialog->setMaximumWidth(std::max(window->width() - 24, 200));
    co_await presenter(*dialog);
}

Detached timesheetMessage(DialogPresenter presenter, QPointer<QWidget> window, QString text) {
    co_await showTimesheetNotice(std::move(presenter), std::move(window), QStringLiteral("Timesheet"), std::move(text));
}

QCoro::Task<std::optional<QString>> hoursEntry(const TimesheetContext& context, std::string hours, QString title) {
    // An empty status callback is replaced by one that does nothing.
    return showNumericDialog(timesheet::hoursKeypad(std::move(hours), std::move(title)), context.window,
                             context.presenter,
                             context.status ? NoticeCallback(context.status) : NoticeCallback([](const QString&) {}));
}

QDateEdit* weekEndingPicker(QWidget* panel) {
    auto* caption = new QLabel(QStringLiteral("Week Ending"));
    append(panel, caption);
    auto* picker = new QDateEdit;
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Typing does not raise dateChanged key by key; the signal waits until Enter is pressed or the
    // focus leaves.
    picker->setKeyboardTracking(false);
    picker->setMinimumHeight(48);
    picker->setAccessibleName(QStringLiteral("Week Ending"));
    picker->setObjectName(QStringLiteral("Week Ending"));
    picker->setAccessibleDescription(QStringLiteral("Week Ending"));
    caption->setBuddy(picker);
    return picker;
}

}  // namespace pole::ui
