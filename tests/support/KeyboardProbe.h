#pragma once

#include "UI/ui/VirtualKeyboard.h"

#include <QLineEdit>

namespace norv::test {

// Whether the keyboard comes up for a text box that is reached, as it does
// while it is switched on. A keyboard that was hidden is hidden again.
inline bool comesUpForTextBoxes(pole::ui::VirtualKeyboard& keyboard) {
    const bool wasShown = keyboard.isShown();
    QLineEdit box;
    keyboard.showFor(&box);
    const bool shown = keyboard.isShown();
    if (!wasShown) keyboard.hide();
    return shown;
}

}  // namespace norv::test
