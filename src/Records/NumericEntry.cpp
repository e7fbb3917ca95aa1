#include "Records/NumericEntry.h"

#include "Configuration/Text.h"
#include "Records/FieldRules.h"

#include <algorithm>

namespace pole {

NumericEntry::NumericEntry(const Inspection& record, std::string key)
    : fieldKey(std::move(key)),
      valueText(inspectionFieldText(record, fieldKey)),
      originalCircumference(parseDigits(inspectionFieldText(record, "original"))) {
    if (fieldKey == "vintage" && valueText.empty()) valueText = "19";
}

bool NumericEntry::isDecimal() const { return fieldKey == "clearance" || fieldKey == "reading1"; }

int NumericEntry::wholeDigits() const { return fieldKey == "vintage" ? 4 : 3; }

int NumericEntry::decimals() const { return isDecimal() ? 2 : 0; }

int NumericEntry::maximum() const {
    if (fieldKey == "clearance") return 9900;
    if (fieldKey.size() >= 7 && fieldKey.starts_with("reading")) return 15999;
    if (fieldKey == "effective" && originalCircumference) return std::min(*originalCircumference, 120);
    return 120;
}

std::optional<int> NumericEntry::value() const {
    if (isDecimal()) return parseHundredths(valueText);
    return parseDigits(valueText);
}

bool NumericEntry::valid() const {
    if (fieldKey == "vintage") return isValidVintage(valueText);
    if (valueText.empty()) return fieldKey != "original";
    const auto parsed = value();
    if (!parsed) return false;
    const int minimum = fieldKey == "original" ? 14 : 0;
    return *parsed >= minimum && *parsed <= maximum();
}

bool NumericEntry::exceedsMaximum() const {
    if (fieldKey == "vintage") return valueText.size() == 4 && !valid();
    const auto parsed = value();
    return parsed && *parsed > maximum();
}

}  // namespace pole
