#pragma once

#include "Configuration/CustomFields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole::config {

// A control type of the designer's palette: its name, the placeholder its
// sample shows (text boxes only) and the extra boxes of its dialog.
struct CustomControlType {
    std::uint64_t type;
    std::string_view name;
    std::string_view placeholder;
    std::vector<std::string_view> extraFields;
};

// The seven control types, in palette order (their numbers).
const std::vector<CustomControlType>& customControlTypes();

inline constexpr std::string_view dropPayloadPrefix = "NORV-EXT:";
inline constexpr std::size_t customFieldPositions = 10;
inline constexpr std::uint64_t slotsPerKind = 5;

// "NORV-EXT:" and the control type.
std::string dropPayload(std::uint64_t controlType);
// The control type a dropped text names; nothing for a text without the
// prefix or a type of 7 or more. Throws "Enter a valid number." when the
// rest is not a whole unsigned number.
std::optional<std::uint64_t> dropControlType(std::string_view text);

// The layout of "extension-fields.tsv" in file order (the order fields were
// added), checked by the field program's reader.
std::vector<CustomField> readCustomFieldList(const std::string& text);

// The smallest storage slot no field of that control type's storage kind
// uses; nothing when all five are taken.
std::optional<std::uint64_t> freeStorageSlot(const std::vector<CustomField>& fields, std::uint64_t controlType);

// A palette entry may be dragged while its kind has a free slot and the
// layout has a free position.
bool canAddControl(const std::vector<CustomField>& fields, std::uint64_t controlType);

// What the field dialog gives: the boxes as typed.
struct CustomFieldInput {
    std::string label;
    std::string minimum;
    std::string maximum;
    std::string textLength;
    std::string options;  // one per line
    bool required = false;
};

// The field made from the dialog: texts trimmed, options split at line
// feeds, trimmed and without empty lines (kept for Radio and Dropdown only).
CustomField makeCustomField(std::uint64_t position, std::uint64_t controlType, std::uint64_t slot,
                            const CustomFieldInput& input);

// "NORV-EXT-1" and one TAB-separated line per field (position, type, slot,
// required, label, minimum, maximum, maximum characters, options), LF after
// every line. The text is read back by the field program's reader before
// it is returned, so its refusals are thrown for a layout it would refuse.
std::string writeCustomFieldDefinitions(const std::vector<CustomField>& fields);

}  // namespace pole::config
