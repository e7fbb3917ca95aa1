/*
 * Holds the rules for designing custom fields: the palette of control types, the drag text that
 * names a type, the storage slots and the layout text. The functions keep no field list of their
 * own: the caller passes it in, together with the position, type and slot of a new field. Reading
 * and writing a layout both go through the same parser, so a layout it refuses is neither opened
 * nor returned.
 */
#include "ConfigEditor/CustomFieldDesign.h"

#include "Configuration/Text.h"

#include <algorithm>
#include <map>

namespace pole::config {
namespace {

constexpr std::string_view header = "NORV-EXT-1";

}  // namespace

// Built on the first call and shared after it. The number of entries is also the bound for dropped
// types, so the types must stay numbered from 0 without gaps.
const std::vector<CustomControlType>& customControlTypes() {
    static const std::vector<CustomControlType> types{
        {CustomControl::Button, "Button", "", {}},
        {CustomControl::Radio, "Radio", "", {"Two or three options, one per line"}},
        {CustomControl::Dropdown, "Dropdown", "", {"Options, one per line"}},
        {CustomControl::Text, "Text", "Text box", {"Maximum characters (optional)"}},
        {CustomControl::Integer, "Integer", "Integer  12", {"Minimum (optional)", "Maximum (optional)"}},
        {CustomControl::Checkbox, "Checkbox", "", {}},
        {CustomControl::Decimal, "Decimal", "Decimal  1.25", {"Minimum (optional)", "Maximum (optional)"}},
    };
    return types;
}

std::string dropPayload(std::uint64_t controlType) { return std::string(dropPayloadPrefix) + std::to_string(controlType); }

std::optional<std::uint64_t> dropControlType(std::string_view text) {
    if (!text.starts_with(dropPayloadPrefix)) return std::nullopt;
    // For "NORV-EXT:3" the rest is "3" and type 3 is returned; "NORV-EXT:7" gives nothing, as
    // there are seven types.
    const std::uint64_t type = parseUInt64Value(text.substr(dropPayloadPrefix.size()));
    if (type >= customControlTypes().size()) return std::nullopt;
    return type;
}

std::vector<CustomField> readCustomFieldList(const std::string& text) {
    std::vector<CustomField> fields = parseCustomFieldDefinitions(text);
    // The reader orders by position; the designer keeps the lines' order.
    std::map<std::uint64_t, std::size_t> line;
    std::string_view rest = text;
    for (std::size_t index = 0; !rest.empty(); ++index) {
        const std::size_t end = rest.find('\n');
        if (index > 0) line[parseUInt64Value(rest.substr(0, rest.find('\t')))] = index;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::ranges::stable_sort(fields, {}, [&line](const CustomField& field) { return line.at(field.position); });
    return fields;
}

std::optional<std::uint64_t> freeStorageSlot(const std::vector<CustomField>& fields, std::uint64_t controlType) {
    const CustomStorage kind = storageKind(controlType);
    // Slots count per storage kind, not per control type. With slots 0 and 2 of the kind taken, 1
    // is returned, so a gap is filled before higher slots.
    for (std::uint64_t slot = 0; slot < slotsPerKind; ++slot) {
        const bool used = std::ranges::any_of(
            fields, [&](const CustomField& field) { return storageKind(field.controlType) == kind && field.slot == slot; });
        if (!used) return slot;
    }
    return std::nullopt;
}

bool canAddControl(const std::vector<CustomField>& fields, std::uint64_t controlType) {
    return fields.size() < customFieldPositions && freeStorageSlot(fields, controlType).has_value();
}

CustomField makeCustomField(std::uint64_t position, std::uint64_t controlType, std::uint64_t slot,
                            const CustomFieldInput& input) {
    CustomField field;
    field.position = position;
    field.controlType = controlType;
    field.slot = slot;
    field.required = input.required;
    field.label = trim(input.label);
    field.minimum = trim(input.minimum);
    field.maximum = trim(input.maximum);
    field.textLength = trim(input.textLength);
    // Options typed for another type are dropped. For Radio, the lines "A", an empty one and " B "
    // give the options "A" and "B".
    if (controlType == CustomControl::Radio || controlType == CustomControl::Dropdown) {
        for (const std::string& line : splitFields(input.options, '\n')) {
            std::string option = trim(line);
            if (!option.empty()) field.options.push_back(std::move(option));
        }
    }
    return field;
}

std::string writeCustomFieldDefinitions(const std::vector<CustomField>& fields) {
    std::string text(header);
    text += '\n';
    for (const CustomField& field : fields) {
        text += std::to_string(field.position) + '\t' + std::to_string(field.controlType) + '\t' +
                std::to_string(field.slot) + '\t' + (field.required ? '1' : '0') + '\t' + field.label + '\t' +
                field.minimum + '\t' + field.maximum + '\t' + field.textLength;
        // Options go last, as their number varies and the eight columns before them are fixed.
        for (const std::string& option : field.options) text += '\t' + option;
        text += '\n';
    }
    (void)parseCustomFieldDefinitions(text);
    return text;
}

}  // namespace pole::config
