#pragma once

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace pole::ui {

// True when a text box (a QLineEdit that is not a password field, or a
// QPlainTextEdit / QTextEdit) is anywhere inside the element, searched
// depth first through child widgets; separate windows are not searched.
bool containsTextBox(const QWidget* element);

// A control's own enabled switch, which a disabled parent does not change.
using EnabledState = std::pair<QPointer<QWidget>, bool>;

// Pre-order walk: every control (a widget that takes focus) gets one entry
// with its own enabled switch, before the controls inside it.
void collectEnabledStates(QWidget* element, std::vector<EnabledState>& states);

// Sets each listed control that still exists back to its recorded switch.
void restoreEnabledStates(const std::vector<EnabledState>& states);

}  // namespace pole::ui
