#pragma once

#include "Invoice/designer/DesignerState.h"
#include "UI/Detached.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pole::ui {

class DesignerControls;

// Asks for a price (the entry's text and the keypad's title); nothing when
// dismissed.
using DesignerPriceEntry = std::function<QCoro::Task<std::optional<QString>>(std::string, QString)>;

// The dialog that edits one item of the template: its sections, the price
// keypad and the rebuilds around a branch or price change. An accepted item
// is one edit of the template; `edited` shows the editor again afterwards.
class ItemEditorDialog {
public:
    ItemEditorDialog(DesignerControls& controls, invoice::DesignerState& state, DesignerPriceEntry enterPrice,
                     std::function<void()> edited);

    // Edits the item at `index` in a dialog; the number of items adds one.
    Detached edit(std::uint64_t index);
    // Asks for a new price (rate for a percentage item) and stores it in
    // `item`; false when cancelled or unchanged. Fails with the refusal for
    // an entry that is not an amount or a rate above 1000 %.
    QCoro::Task<bool> editPrice(invoice::rules::Charge& item);

private:
    DesignerControls& controls_;
    invoice::DesignerState& state_;
    DesignerPriceEntry enterPrice_;
    std::function<void()> edited_;
};

}  // namespace pole::ui
