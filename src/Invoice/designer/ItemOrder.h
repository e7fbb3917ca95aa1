#pragma once

#include "InvoiceRules/Design.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pole::invoice {

// How many items a template may hold.
inline constexpr std::size_t maxInvoiceItems = 100;

// A percentage item may take its base only from items above it. True when
// both positions exist and, with those two items exchanged, every
// percentage item still names only items that stand before it.
bool canSwapItems(const std::vector<rules::Charge>& items, std::uint64_t a, std::uint64_t b);

// True when the position exists and no percentage item takes its base from
// that item.
bool canRemoveItem(const std::vector<rules::Charge>& items, std::uint64_t index);

// Throws std::runtime_error "Maximum 100 invoice items." when no item may
// be added to `count` items.
void checkCanAddItem(std::size_t count);

}  // namespace pole::invoice
