#include "Invoice/designer/TemplateLines.h"

#include "Invoice/designer/ItemOrder.h"
#include "Records/NumericEntry.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace pole::invoice {

PageLines pageLines(std::size_t itemCount, std::uint32_t page, std::int32_t capacity) {
    PageLines lines;
    if (capacity <= 0) return lines;
    const auto rows = static_cast<std::size_t>(capacity);
    lines.first = static_cast<std::size_t>(page) * rows;
    lines.end = std::min(itemCount, lines.first + rows);
    if (lines.end < lines.first) lines.end = lines.first;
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

PriceRequest priceRequest(const rules::Charge& item) {
    PriceRequest request;
    request.rate = item.kind == "percentage";
    request.title = request.rate ? "Percentage rate (%)" : "Amount ($)";
    const std::int64_t value = request.rate ? item.rateBps : item.cents;
    request.initial = fmt::format("{:.2f}", static_cast<double>(value) / 100.0);
    return request;
}

bool applyPrice(rules::Charge& item, const std::string& entered) {
    const bool rate = item.kind == "percentage";
    const std::optional<int> value = parseCents(entered);
    if (!value) throw std::runtime_error("Enter a nonnegative amount or percentage with up to two decimal places.");
    if (rate && *value > 100000) throw std::runtime_error("Percentage rates cannot exceed 1000%.");
    std::int64_t& stored = rate ? item.rateBps : item.cents;
    if (stored == *value) return false;
    stored = *value;
    return true;
}

}  // namespace pole::invoice
