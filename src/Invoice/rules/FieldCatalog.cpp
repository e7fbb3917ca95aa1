#include "Invoice/rules/FieldCatalog.h"

#include "Configuration/Text.h"
#include "Invoice/rules/SimpleCase.h"
#include "Invoice/rules/Validation.h"

#include <stdexcept>

namespace pole::invoice::rules {

const std::vector<FieldInfo>& fieldCatalog() {
    using enum FieldType;
    static const std::vector<FieldInfo> catalog{
        {"methods", "Inspection Method", List, false},
        {"disposition", "Disposition", Text, false},
        {"internal_treat", "Internal Treat", YesNo, false},
        {"ground_wire", "Ground-wire Repair", YesNo, false},
        {"boron_count", "Boron Rods", Numeric, true},
        {"tamblex_count", "Tamblex", Numeric, true},
        {"guy_markers", "Guy Markers", Numeric, true},
        {"ground_rods", "Ground Rods", Numeric, true},
        {"reading1", "Resistance", Numeric, false},
        {"clearance", "Clearance", Numeric, false},
        {"species", "Species", Text, false},
        {"preservative", "Orig Treat", Text, false},
        {"class", "Class", Text, false},
        {"height", "Height", Numeric, false},
        {"original", "Circumference", Numeric, false},
        {"effective", "Entered Eff Circ", Numeric, false},
        {"decay_this", "Decay This Cycle", Numeric, false},
        {"decay_last", "Decay Last Cycle", Numeric, false},
        {"construction", "Construction", List, false},
        {"job", "Job Number", Text, false},
        {"customer", "Customer", Text, false},
        {"inspector", "Inspector", Text, false},
        {"pole", "Pole Number", Text, false},
        {"location", "Location", Text, false},
        {"notes", "Comments", Text, false},
        {"date", "Inspection Date", Text, false},
        {"weather", "Weather", Text, false},
        {"map", "Map Number", Text, false},
        {"previous_treatment", "Prior Insp", Text, false},
        {"township", "Township", Text, false},
        {"range", "Range", Text, false},
        {"section", "Section", Numeric, false},
        {"side", "Section Side", Text, false},
        {"vintage", "Pole Date", Numeric, false},
        {"estimated", "Estimated", YesNo, false},
        {"transformers", "Transformer(s)", YesNo, false},
    };
    return catalog;
}

const FieldInfo& findField(std::string_view key) {
    static const FieldInfo legacyResistance{"resistance_any", "Resistance (legacy compatible)", FieldType::Numeric,
                                            false};
    if (key == legacyResistance.key) return legacyResistance;
    for (const FieldInfo& field : fieldCatalog()) {
        if (field.key == key) return field;
    }
    throw std::invalid_argument("Unknown invoice field: " + std::string(key));
}

std::string templateNameKey(std::string_view name) {
    const std::string trimmed = trim(std::string(name));
    if (!isPlainText(trimmed, 80, false)) throw std::invalid_argument("Enter a template name (1-80 UTF-8 bytes).");
    std::u16string wide;
    try {
        wide = toWide(trimmed);
    } catch (const std::runtime_error&) {
        throw std::invalid_argument("Invalid template name text.");
    }
    return wideToUtf8(simpleLowercase(wide));
}

}  // namespace pole::invoice::rules
