#pragma once

#include "UI/ui/VirtualKeyboard.h"

#include <QLineEdit>

namespace norv::test {

// Whether the keyboard is up: its keys are on the screen, in its shown window.
inline bool keyboardUp(const pole::ui::VirtualKeyboard& keyboard) { return keyboard.root()->isVisible(); }

// Whether the keyboard comes up for a text box that is reached, as it does
// while it is switched on. A keyboard that was hidden is hidden again.
inline bool comesUpForTextBoxes(pole::ui::VirtualKeyboard& keyboard) {
    const bool wasShown = keyboardUp(keyboard);
    QLineEdit box;
    keyboard.showFor(&box);
    const bool shown = keyboardUp(keyboard);
    if (!wasShown) keyboard.hide();
    return shown;
}

}  // namespace norv::test
