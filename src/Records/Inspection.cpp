#include "Records/Inspection.h"

#include <algorithm>
#include <array>

namespace pole {

namespace {

constexpr std::array<std::string_view, 41> fieldKeys = {
    "tablet_method_marks", "calculator_reference", "effective_basis", "calculator_signature",
    "calculator_input",    "calculator_layer",     "transformers",    "vintage",
    "estimated",           "species",              "preservative",    "class",
    "height",              "original",             "effective",       "decay_this",
    "decay_last",          "previous_treatment",   "disposition",     "internal_treat",
    "boron_count",         "tamblex_count",        "reading1",        "clearance",
    "ground_wire",         "ground_rods",          "guy_markers",     "construction_mode",
    "construction_manual", "construction_order",   "drawing_strokes", "drawing_path",
    "photo1",              "photo2",               "photo3",          "header_township",
    "header_range",        "header_section",       "boron",           "tamblex",
    "EDM",
};

bool inRange(const std::optional<std::int32_t>& value, int low, int high) {
    return value && *value >= low && *value <= high;
}

// A legacy treatment flag survives only as "1" while its count is blank.
bool isLegacyFlagStored(const Inspection& record, const std::string& flag, const char* countKey) {
    const auto value = record.fields.find(flag);
    if (value == record.fields.end() || value->second != "1") return false;
    const auto count = record.fields.find(countKey);
    return count == record.fields.end() || count->second.empty();
}

}  // namespace

bool Header::hasCompletePlss() const {
    return inRange(township, 1, 999) && inRange(range_number, 1, 999) && inRange(section, 1, 36) &&
           (township_direction == "N" || township_direction == "S") &&
           (range_direction == "E" || range_direction == "W");
}

std::span<const std::string_view> inspectionFieldKeys() { return fieldKeys; }

bool isKnownFieldName(std::string_view key) {
    return std::find(fieldKeys.begin(), fieldKeys.end(), key) != fieldKeys.end();
}

bool Inspection::isFieldStored(const std::string& key, bool keepHeaderFields) const {
    if (!isKnownFieldName(key)) return false;
    if (key == "header_township" || key == "header_range" || key == "header_section") return keepHeaderFields;
    if (key == "boron") return isLegacyFlagStored(*this, key, "boron_count");
    if (key == "tamblex") return isLegacyFlagStored(*this, key, "tamblex_count");
    return true;
}

std::string inspectionFieldText(const Inspection& record, const std::string& key) {
    const auto found = record.fields.find(key);
    return found == record.fields.end() ? std::string{} : found->second;
}

std::string inspectionFieldText(const Inspection& record, const char* key) {
    return inspectionFieldText(record, std::string{key});
}

}  // namespace pole
