#pragma once

#include "Records/Inspection.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <string>

namespace pole {

class Dialogs;
class ScreenHost;
class SettingsInForce;
class StatusLine;

namespace ui {
class VirtualKeyboard;
}

// The on-screen keyboard of the main window and the numeric keypad of a
// record's fields.
class InputRoom {
public:
    // The shared state the keyboard and keypad work with.
    struct Parts {
        Dialogs& dialogs;
        StatusLine& status;
        const ScreenHost& screens;
        const SettingsInForce& inForce;
    };

    explicit InputRoom(Parts parts);

    // A new main keyboard watching the page; the window places its root.
    ui::VirtualKeyboard* createMainKeyboard();
    // On only with the keyboard setting in the handheld layout; else hidden.
    void applyKeyboardSetting();
    // The keypad for the field `key` of `record`, by the field's rules;
    // nothing when cancelled or when another dialog is open.
    QCoro::Task<std::optional<QString>> numericDialog(const Inspection& record, std::string key, QString title);

private:
    const Parts parts_;
};

}  // namespace pole
