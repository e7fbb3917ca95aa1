/*
 * Answers, before an edit is made, whether a template's items may be exchanged, removed or added
 * to. The rule behind the first two is that a percentage item refers by id to the items it takes
 * its base from, and those have to stand above it. The functions change nothing they are given.
 */
#include "Invoice/designer/ItemOrder.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pole::invoice {

namespace {

bool isPercentage(const rules::Charge& item) { return item.kind == "percentage"; }

}  // namespace

bool canSwapItems(const std::vector<rules::Charge>& items, std::uint64_t a, std::uint64_t b) {
    if (a >= items.size() || b >= items.size()) return false;
    // The whole list is checked after a trial swap, because an exchange can break a percentage
    // item that is not itself moved. With A at 0 and a percentage of A at 1, swapping 0 and 1
    // leaves nothing above the percentage, so the answer is false.
    std::vector<rules::Charge> swapped = items;
    std::swap(swapped[a], swapped[b]);
    for (std::size_t position = 0; position < swapped.size(); ++position) {
        if (!isPercentage(swapped[position])) continue;
        const auto earlier = swapped.begin() + static_cast<std::ptrdiff_t>(position);
        for (const std::string& id : swapped[position].percentageItems) {
            const bool above =
                std::any_of(swapped.begin(), earlier, [&id](const rules::Charge& item) { return item.id == id; });
            if (!above) return false;
        }
    }
    return true;
}

bool canRemoveItem(const std::vector<rules::Charge>& items, std::uint64_t index) {
    if (index >= items.size()) return false;
    const std::string& id = items[index].id;
    return std::none_of(items.begin(), items.end(), [&id](const rules::Charge& item) {
        return isPercentage(item) &&
               std::find(item.percentageItems.begin(), item.percentageItems.end(), id) != item.percentageItems.end();
    });
}

void checkCanAddItem(std::size_t count) {
    if (count >= maxInvoiceItems) throw std::runtime_error("Maximum 100 invoice items.");
}

}  // namespace pole::invoice
