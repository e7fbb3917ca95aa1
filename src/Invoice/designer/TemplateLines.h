#pragma once

#include "InvoiceRules/Design.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pole::invoice {

// Which items a page of the template shows, and where "+ Add item" goes.
struct PageLines {
    std::size_t first = 0;                  // items [first, end) fill rows 0, 1, ...
    std::size_t end = 0;
    std::optional<std::size_t> addItemRow;  // a free row on the page of the last item
};
PageLines pageLines(std::size_t itemCount, std::uint32_t page, std::int32_t capacity);

// How much larger than one pixel per point the template is drawn while it
// is edited, so that each item row is a touch target at least 48 high.
double templateLineScale(const rules::Layout& layout);

// The first binding of the layout with exactly that key; null when none.
const rules::Binding* findBinding(const rules::Layout& layout, const std::string& key);

}  // namespace pole::invoice
