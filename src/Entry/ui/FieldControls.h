#pragma once

#include <QPointer>

#include <string>

class QAbstractButton;
class QComboBox;
class QLineEdit;

namespace pole::ui {

// A control shows the record's value again, calling none of its change
// handlers; a control that is gone is left alone.

// Sets the box's text unless it already shows `text`, so the cursor of a
// box being typed into stays where it is.
void showText(const QPointer<QLineEdit>& box, const std::string& text);
// Selects the item reading `text`; none (the placeholder) when no item does.
void showChoice(const QPointer<QComboBox>& list, const std::string& text);
void showChecked(const QPointer<QAbstractButton>& box, bool checked);

}  // namespace pole::ui
