/*
 * Creates the on-screen keyboard, switches it on or off, and opens the keypads for numeric fields
 * and hours. A keypad is first described as a title, a starting text, digit limits and a
 * validator, then shown by the shared numeric dialog.
 */
#include "App/ui/App.h"

#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "Records/Inspection.h"
#include "Records/NumericEntry.h"
#include "Timesheet/Hours.h"
#include "UI/ui/NumericDialog.h"
#include "UI/ui/VirtualKeyboard.h"

#include <QLabel>
#include <QWidget>

namespace pole {

QWidget* App::createMainKeyboard() {
    keyboard_ = new ui::VirtualKeyboard(keyboardDismissIcon());
    if (QWidget* page = screens().pageHost()) keyboard()->watch(page);
    applyKeyboardSetting();
    return keyboard()->root();
}

void App::applyKeyboardSetting() {
    // Settings can be applied before the keyboard is made; createMainKeyboard() applies them again
    // once it exists.
    if (!keyboard()) return;
    const bool on = settings().virtualKeyboardEnabled && mode() == Mode::Handheld;
    keyboard()->setEnabled(on);
    // Disabling does not count on closing a keyboard that is already open, so it is hidden as
    // well.
    if (!on) keyboard()->hide();
}

namespace {

// The keypad for one numeric field of a record, by the field's rules.
ui::KeypadEntry fieldKeypad(const NumericEntry& field, QString title) {
    ui::KeypadEntry entry;
    entry.title = std::move(title);
    entry.text = field.valueText;
    entry.wholeDigits = field.wholeDigits();
    entry.decimals = field.decimals();
    // The validator holds its own copy of the field and tests each text on a further copy, so it
    // depends on neither the record nor earlier input. The maximum is checked first, so too large
    // a number is reported as out of range, not as incomplete.
    entry.validator = [field](const std::string& text) {
        NumericEntry typed = field;
        typed.valueText = text;
        if (typed.exceedsMaximum()) return ui::KeypadVerdict::OutOfRange;
        return typed.valid() ? ui::KeypadVerdict::Acceptable : ui::KeypadVerdict::Incomplete;
    };
    return entry;
}

}  // namespace

// An ordinary function that returns a task: the field is read from `record` before it returns, so
// the record need not outlive the dialog.
QCoro::Task<std::optional<QString>> App::numericDialog(const Inspection& record, std::string key, QString title,
                                                       std::shared_ptr<bool>) {
    return ui::showNumericDialog(fieldKeypad(NumericEntry(record, std::move(key)), std::move(title)), window(),
                                 presenter(), [this](const QString& text) { status().write(text); });
}

QCoro::Task<std::optional<QString>> App::hoursDialog(std::string hours, QString title) {
    return ui::showNumericDialog(timesheet::hoursKeypad(std::move(hours), std::move(title)), window(), presenter(),
                                 [this](const QString& text) { status().write(text); });
}

}  // namespace pole
