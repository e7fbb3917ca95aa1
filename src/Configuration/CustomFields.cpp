#include "Configuration/CustomFields.h"

#include "Configuration/ConfigurationStore.h"
#include "Configuration/Folders.h"
#include "Configuration/Text.h"
#include "Platform/Failure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <stdexcept>

namespace pole {
namespace {

template <typename T>
T parseWhole(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) fail("Enter a valid number.");
    return value;
}

}  // namespace

std::vector<std::string> splitFields(std::string_view line, char separator) {
    std::vector<std::string> pieces;
    for (;;) {
        const std::size_t at = line.find(separator);
        pieces.emplace_back(line.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        line.remove_prefix(at + 1);
    }
}

std::int32_t parseIntValue(std::string_view text) { return parseWhole<std::int32_t>(text); }

double parseDoubleValue(std::string_view text) {
    const double value = parseWhole<double>(text);
    if (!std::isfinite(value)) fail("Enter a valid number.");
    return value;
}

std::int64_t parseInt64Value(std::string_view text) { return parseWhole<std::int64_t>(text); }

std::uint64_t parseUInt64Value(std::string_view text) { return parseWhole<std::uint64_t>(text); }

}  // namespace pole

namespace pole::config {
namespace {

constexpr std::size_t maxLayoutBytes = 32768;

bool isCleanText(const std::string& text, std::size_t maxBytes) {
    return !text.empty() && text.size() <= maxBytes && text.find_first_of("\r\n\t") == std::string::npos;
}

void checkOptions(const CustomField& field, const std::vector<std::string>& columns) {
    if (field.controlType != CustomControl::Radio && field.controlType != CustomControl::Dropdown) {
        if (columns.size() > 8) fail("Unexpected custom field options.");
        return;
    }
    const bool radio = field.controlType == CustomControl::Radio;
    const std::size_t most = radio ? 3 : 50;
    const std::set<std::string> distinct(field.options.begin(), field.options.end());
    const bool valid = field.options.size() >= 2 && field.options.size() <= most &&
                       distinct.size() == field.options.size() &&
                       std::ranges::all_of(field.options, [](const auto& o) { return isCleanText(o, 256); });
    if (!valid) {
        fail(radio ? "Enter two or three distinct radio options." : "Enter two to 50 distinct dropdown options.");
    }
}

CustomField parseLine(std::string_view line, std::set<std::uint64_t>& positions, std::set<std::string>& columns) {
    const std::vector<std::string> cells = splitFields(line, '\t');
    if (cells.size() < 8) fail("Incomplete custom field definition.");
    CustomField field;
    field.position = parseUInt64Value(cells[0]);
    field.controlType = parseUInt64Value(cells[1]);
    field.slot = parseUInt64Value(cells[2]);
    field.required = cells[3] == "1";
    field.label = cells[4];
    field.minimum = cells[5];
    field.maximum = cells[6];
    field.textLength = cells[7];
    field.options.assign(cells.begin() + 8, cells.end());

    const bool assignable = field.position < 10 && field.controlType < 7 && field.slot < 5 &&
                            (cells[3] == "0" || cells[3] == "1") && !positions.contains(field.position);
    if (!assignable) fail("Invalid or duplicate custom field assignment.");
    const std::string column = customFieldColumn(storageKind(field.controlType), field.slot);
    if (columns.contains(column)) fail("Invalid or duplicate custom field assignment.");
    if (!isCleanText(field.label, 256) || trim(field.label).empty()) fail("Enter a field label.");
    checkOptions(field, cells);
    if (!field.textLength.empty()) {
        if (field.controlType != CustomControl::Text) fail("Text length must be 1 to 32767.");
        const std::int32_t length = parseIntValue(field.textLength);
        if (length < 1 || length > 32767) fail("Text length must be 1 to 32767.");
    }
    const CustomStorage kind = storageKind(field.controlType);
    if ((!field.minimum.empty() || !field.maximum.empty()) && (kind == StorageText || kind == StorageBool)) {
        fail("Only numeric fields support ranges.");
    }
    validateCustomFieldValue(field, field.minimum, false);
    validateCustomFieldValue(field, field.maximum, false);
    positions.insert(field.position);
    columns.insert(column);
    return field;
}

template <typename T, typename Parse>
void checkRange(const CustomField& field, const std::string& value, Parse parse) {
    const T number = parse(value);
    if ((!field.minimum.empty() && number < parse(field.minimum)) ||
        (!field.maximum.empty() && number > parse(field.maximum))) {
        fail(field.label + " is outside its configured range.");
    }
}

}  // namespace

CustomStorage storageKind(std::uint64_t controlType) {
    switch (controlType) {
    case CustomControl::Integer:
        return StorageInt;
    case CustomControl::Decimal:
        return StorageFloat;
    case CustomControl::Radio:
    case CustomControl::Dropdown:
    case CustomControl::Text:
        return StorageText;
    default:
        return StorageBool;
    }
}

std::vector<CustomField> parseCustomFieldDefinitions(const std::string& bytes) {
    if (bytes.size() > maxLayoutBytes) fail("Custom field layout is too large.");
    std::string_view rest = bytes;
    const std::size_t firstEnd = rest.find('\n');
    if (rest.substr(0, firstEnd) != "NORV-EXT-1") fail("Invalid custom field layout version.");
    rest = firstEnd == std::string_view::npos ? std::string_view() : rest.substr(firstEnd + 1);
    std::vector<CustomField> fields;
    std::set<std::uint64_t> positions;
    std::set<std::string> columns;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        fields.push_back(parseLine(rest.substr(0, end), positions, columns));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::ranges::sort(fields, {}, &CustomField::position);
    return fields;
}

std::vector<CustomField> loadCustomFieldDefinitions() {
    const std::filesystem::path path = configurationFilePath(assetsDirectory() / "extension-fields.tsv");
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (ec) throw std::filesystem::filesystem_error("exists", path, ec);
    if (!exists) return {};
    const Bytes bytes = readConfigurationFile(path);
    return parseCustomFieldDefinitions(std::string(bytes.begin(), bytes.end()));
}

void validateCustomFieldValue(const CustomField& field, const std::string& value, bool applyRequired) {
    if (value.empty()) {
        if (applyRequired && field.required) fail(field.label + " is required.");
        return;
    }
    switch (storageKind(field.controlType)) {
    case StorageInt:
        checkRange<std::int64_t>(field, value, [](const std::string& t) { return parseInt64Value(t); });
        break;
    case StorageFloat:
        checkRange<double>(field, value, [](const std::string& t) { return parseDoubleValue(t); });
        break;
    case StorageText:
        if (!field.textLength.empty()) {
            const auto characters = std::ranges::count_if(value, [](char c) { return (c & 0xC0) != 0x80; });
            if (characters > parseIntValue(field.textLength)) fail(field.label + " exceeds its character limit.");
        }
        if (!field.options.empty() && std::ranges::find(field.options, value) == field.options.end()) {
            fail(field.label + " needs a configured option.");
        }
        break;
    case StorageBool:
        if (value != "0" && value != "1") fail(field.label + " needs Yes or No.");
        break;
    }
}

std::string customFieldColumn(int kind, std::uint64_t slot) {
    static constexpr const char* kinds[] = {"int", "float", "text", "bool"};
    if (kind < 0 || kind > 3) throw std::invalid_argument("Unknown custom field storage kind.");
    return "ext_" + std::string(kinds[kind]) + "_" + std::to_string(slot + 1);
}

}  // namespace pole::config
