/*
 * Sets up the two ways of typing on screen: the main window's keyboard and the keypad for numeric
 * record fields. Both work through the shared objects in parts_, which are held by reference and
 * must outlive the room.
 */
#include "App/ui/InputRoom.h"

#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "Records/NumericEntry.h"
#include "UI/ui/NumericDialog.h"
#include "UI/ui/VirtualKeyboard.h"

#include <QWidget>

#include <utility>

namespace pole {
namespace {

// The keypad for one numeric field of a record, by the field's rules.
KeypadEntry fieldKeypad(const NumericEntry& field, QString title) {
    KeypadEntry entry;
    entry.title = std::move(title);
    entry.text = field.text();
    entry.wholeDigits = field.wholeDigits();
    entry.decimals = field.decimals();
    // The validator holds its own copy of the field, so it works after this function has returned.
    // Each check builds a new entry from the typed text, and the maximum is tested first so that
    // too large a value is reported as out of range.
    entry.validator = [field](const std::string& text) {
        const NumericEntry typed = field.typed(text);
        if (typed.exceedsMaximum()) return KeypadVerdict::OutOfRange;
        return typed.valid() ? KeypadVerdict::Acceptable : KeypadVerdict::Incomplete;
    };
    return entry;
}

}  // namespace

InputRoom::InputRoom(Parts parts) : parts_(parts) {}

ui::VirtualKeyboard* InputRoom::createMainKeyboard() {
    auto* keyboard = new ui::VirtualKeyboard(Dialogs::keyboardDismissIcon());
    if (QWidget* page = parts_.screens.pageHost()) keyboard->watch(page);
    return keyboard;
}

void InputRoom::applyKeyboardSetting() {
    ui::VirtualKeyboard* keyboard = parts_.dialogs.keyboard();
    if (!keyboard) return;
    const bool on = parts_.inForce.settings().virtualKeyboardEnabled && parts_.inForce.mode() == Mode::Handheld;
    keyboard->setEnabled(on);
    // Switching off also closes a keyboard that is open; switching on does not show one.
    if (!on) keyboard->hide();
}

QCoro::Task<std::optional<QString>> InputRoom::numericDialog(const Inspection& record, std::string key,
                                                             QString title) {
    return ui::showNumericDialog(fieldKeypad(NumericEntry(record, std::move(key)), std::move(title)),
                                 parts_.dialogs.window(), parts_.dialogs.presenter(),
                                 [this](const QString& text) { parts_.status.write(text); });
}

}  // namespace pole
