#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pole::invoice::rules {

enum class FieldType { Text, Numeric, YesNo, List };

// One inspection-record field that invoice rules and formulas may name.
struct FieldInfo {
    std::string key;
    std::string label;
    FieldType type;
    bool installedCount;
};

// The 36 fields offered to designs, in display order.
const std::vector<FieldInfo>& fieldCatalog();

// The entry for a key (case-sensitive), also the legacy "resistance_any";
// throws std::invalid_argument "Unknown invoice field: " + key.
const FieldInfo& findField(std::string_view key);

// The position of a key in the catalogue, fieldSlotCount - 1 for the legacy
// "resistance_any", -1 for any other key.
inline constexpr int fieldSlotCount = 37;
int fieldSlot(std::string_view key);
// The entry at a slot from fieldSlot (0 to fieldSlotCount - 1).
const FieldInfo& fieldAt(int slot);

// The comparison key of a template name: trimmed and lower-cased, so names
// that differ only in letter case or surrounding blanks share one key.
std::string templateNameKey(std::string_view name);

}  // namespace pole::invoice::rules
