#pragma once

#include <QString>

#include <functional>
#include <string>

class QLineEdit;
class QWidget;

namespace pole::ui {

// A text box under `caption`, appended to `panel`, that holds only manual
// construction texts (up to 15 bytes of letters, digits, space, "." and
// "-"). A typed, pasted or on-screen-keyboard change that would break the
// rule is not made and calls `refused`; an accepted change calls `changed`
// with the new text. Setting the initial text calls nothing.
QLineEdit* manualTextBox(QWidget* panel, const QString& caption, const std::string& initial,
                         std::function<void()> refused, std::function<void(const std::string&)> changed);

// A manual text made from what the entry shows: its manual text, or its
// codes separated by single spaces, keeping only the first 15 allowed bytes.
std::string manualTextFrom(const std::string& text);

}  // namespace pole::ui
