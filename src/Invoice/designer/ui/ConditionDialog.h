#pragma once

#include "InvoiceRules/Design.h"
#include "InvoiceRules/FieldCatalog.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pole::ui {

// What the condition dialog edits and where it is shown.
struct ConditionDialogRequest {
    invoice::rules::Condition rule;  // the item's include or exclude rule
    bool exclude = false;            // true: the exclude rule
    std::vector<invoice::rules::FieldInfo> catalog = invoice::rules::fieldCatalog();
    QWidget* window = nullptr;       // the window the dialog is sized to and kept in
    DialogPresenter presenter = showContentDialog;
    // Applies the host's dialog style before the dialog is shown.
    std::function<void(ContentDialog&)> style;
};

// Edits an item's include or exclude rule with a condition builder over a
// copy of it. "Apply conditions" validates the whole rule and keeps the
// dialog open with the refusal under the tree; once it passes, the task
// answers the edited rule (also when nothing changed). "Cancel", closing
// the dialog otherwise, or a presenter that did not show it answer nothing.
// A rule the builder cannot open (beyond the rule limits, or naming a field
// nobody knows) fails the task with that message before anything is shown.
QCoro::Task<std::optional<invoice::rules::Condition>> editConditions(ConditionDialogRequest request);

}  // namespace pole::ui
