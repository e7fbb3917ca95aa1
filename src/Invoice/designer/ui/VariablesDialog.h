#pragma once

#include "InvoiceRules/Design.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace pole::ui {

class DesignerControls;

// The "Invoice variables" dialog over the variables of `design`: rows to
// name, change, add and remove; accepted only when checkVariables accepts
// them. The accepted variables; nothing when cancelled.
QCoro::Task<std::optional<std::vector<invoice::rules::Variable>>> variablesDialog(DesignerControls& controls,
                                                                                   invoice::rules::Design design);

}  // namespace pole::ui
