/*
 * Works out how a template's items are spread over pages for editing, how far the drawing is
 * enlarged, and where a layout binding is found.
 */
#include "Invoice/designer/TemplateLines.h"

#include "Invoice/designer/ItemOrder.h"


#include <algorithm>

namespace pole::invoice {

PageLines pageLines(std::size_t itemCount, std::uint32_t page, std::int32_t capacity) {
    PageLines lines;
    if (capacity <= 0) return lines;
    const auto rows = static_cast<std::size_t>(capacity);
    lines.first = static_cast<std::size_t>(page) * rows;
    lines.end = std::min(itemCount, lines.first + rows);
    // A page past the end becomes an empty range: 25 items, 10 rows and page 5 give first 50 and
    // end 25, raised to 50. As 50 is not the item count, it gets no add row.
    if (lines.end < lines.first) lines.end = lines.first;
    // With 25 items and 10 rows, page 2 shows items 20 to 24 and offers row 5.
    if (lines.end == itemCount && lines.end - lines.first < rows && lines.end < maxInvoiceItems) {
        lines.addItemRow = lines.end - lines.first;
    }
    return lines;
}

double templateLineScale(const rules::Layout& layout) {
    constexpr double touchHeight = 48;
    return layout.rowHeight > 0 && layout.rowHeight < touchHeight ? touchHeight / layout.rowHeight : 1.0;
}

const rules::Binding* findBinding(const rules::Layout& layout, const std::string& key) {
    const auto found = std::find_if(layout.bindings.begin(), layout.bindings.end(),
                                    [&key](const rules::Binding& binding) { return binding.key == key; });
    return found == layout.bindings.end() ? nullptr : &*found;
}

}  // namespace pole::invoice
