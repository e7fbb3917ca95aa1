/*
 * Answers a request to edit an item with just a message.
 */
#include "Invoice/designer/ui/InvoiceDesigner.h"

namespace pole::ui {

Detached InvoiceDesigner::editItem(std::uint64_t) {
    message(QStringLiteral("The item editor is not available."));
    return {};
}

}  // namespace pole::ui
