#pragma once

#include "Records/NumericEntry.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace pole::ui {

// Receives the one-line failure text of the keypad.
using NoticeCallback = std::function<void(const QString& text)>;

// Shows the numeric keypad for one value on `owner` through the presenter
// and completes with the accepted value text, or nothing when the dialog
// was left with "Back", was not shown, or could not be shown (the notice
// then receives "Numeric keypad unavailable: " and the reason). The entry
// holds the rules; the caller's entry is never changed. `fieldKey` selects
// the hours layout ("timesheet_hours"); `estimate` changes nothing.
QCoro::Task<std::optional<QString>> showNumericDialog(NumericEntry entry, std::string fieldKey, QString title,
                                                      QWidget* owner, DialogPresenter presenter,
                                                      NoticeCallback notice, std::shared_ptr<bool> estimate);

}  // namespace pole::ui
