#pragma once

#include "Invoice/Calculation.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace pole::ui {

// The dialog that explains line `index` of the calculation: its quantity
// and amount, its rules and formula, and each record's part with the values
// the calculation saw, in a scroll area at most `maximumHeight` high; a
// designer dialog sized for `parent`.
// Throws what invoice::explainLine throws.
ScopedDialog<> explanationDialog(const invoice::Calculation& calculation, std::size_t index, int maximumHeight,
                                 QWidget* parent);

// Shows that dialog through the presenter, sized for `window` (its height
// less 230, at least 150), and waits for it to close. A failure goes to
// `message`; nothing escapes.
QCoro::Task<> explainLine(invoice::Calculation calculation, std::size_t index, QWidget* window,
                          DialogPresenter presenter, std::function<void(const std::string&)> message);

}  // namespace pole::ui
