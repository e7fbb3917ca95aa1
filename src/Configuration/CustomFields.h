#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pole::config {

// Control types of a custom field.
struct CustomControl {
    enum : std::uint64_t { Button, Radio, Dropdown, Text, Integer, Checkbox, Decimal };
};

// Storage kinds, numbered as customFieldColumn takes them.
enum CustomStorage : int { StorageInt = 0, StorageFloat = 1, StorageText = 2, StorageBool = 3 };

// One field of "extension-fields.tsv".
struct CustomField {
    std::uint64_t position = 0;     // 0-9, unique
    std::uint64_t controlType = 0;  // CustomControl
    std::uint64_t slot = 0;         // 0-4 within the storage kind
    bool required = false;
    std::string label;
    std::string minimum;     // Integer and Decimal only, may be empty
    std::string maximum;     // Integer and Decimal only, may be empty
    std::string textLength;  // Text only, may be empty
    std::vector<std::string> options;

    bool operator==(const CustomField&) const = default;
};

// The storage kind of a control type.
CustomStorage storageKind(std::uint64_t controlType);

// Parses a layout ("NORV-EXT-1" and one TAB-separated line per field); the
// result is sorted by position. Throws the layout's fixed sentences.
std::vector<CustomField> parseCustomFieldDefinitions(const std::string& bytes);

// The layout in force ("extension-fields.tsv" of the program folder or the
// active version); a missing file defines no fields.
std::vector<CustomField> loadCustomFieldDefinitions();

// Checks one value of the field; `applyRequired` refuses an empty value of a
// required field. Throws a sentence beginning with the field's label, or
// "Enter a valid number.".
void validateCustomFieldValue(const CustomField& field, const std::string& value, bool applyRequired);

// "ext_" + int/float/text/bool + "_" + (slot + 1).
std::string customFieldColumn(int kind, std::uint64_t slot);

}  // namespace pole::config

namespace pole {

// The pieces between separators: n separators give n + 1 pieces.
std::vector<std::string> splitFields(std::string_view line, char separator);

// Whole-text number parsers; each throws "Enter a valid number.".
std::int32_t parseIntValue(std::string_view text);
double parseDoubleValue(std::string_view text);
std::int64_t parseInt64Value(std::string_view text);
std::uint64_t parseUInt64Value(std::string_view text);

}  // namespace pole
