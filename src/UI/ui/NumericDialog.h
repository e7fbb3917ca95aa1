#pragma once

#include "UI/KeypadEntry.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pole::ui {

// Receives the one-line failure text of the keypad.
using NoticeCallback = std::function<void(const QString& text)>;

// Shows the numeric keypad for the described value on `owner` through the
// presenter and completes with the accepted text, or nothing when the dialog
// was left with "Back", was not shown, or could not be shown (the notice then
// receives "Numeric keypad unavailable: " and the reason). The read-out and
// the keys keep their places whatever the value; the keyboard's digits, ".",
// Backspace or Delete (Clear) and Enter (Accept) act as the keys do.
QCoro::Task<std::optional<QString>> showNumericDialog(KeypadEntry entry, QWidget* owner, DialogPresenter presenter,
                                                      NoticeCallback notice);

}  // namespace pole::ui
