#include "Records/NumericEntry.h"

#include "Configuration/Text.h"
#include "Records/FieldRules.h"

#include <algorithm>

namespace pole {

NumericEntry::NumericEntry(const Inspection& record, std::string key)
    : fieldKey_(std::move(key)),
      valueText_(inspectionFieldText(record, fieldKey_)),
      originalCircumference_(parseDigits(inspectionFieldText(record, "original"))) {
    if (fieldKey_ == "vintage" && valueText_.empty()) valueText_ = "19";
}

NumericEntry NumericEntry::typed(std::string text) const {
    NumericEntry changed = *this;
    changed.valueText_ = std::move(text);
    return changed;
}

bool NumericEntry::isDecimal() const { return fieldKey_ == "clearance" || fieldKey_ == "reading1"; }

int NumericEntry::wholeDigits() const { return fieldKey_ == "vintage" ? 4 : 3; }

int NumericEntry::decimals() const { return isDecimal() ? 2 : 0; }

int NumericEntry::maximum() const {
    if (fieldKey_ == "clearance") return 9900;
    if (fieldKey_.size() >= 7 && fieldKey_.starts_with("reading")) return 15999;
    if (fieldKey_ == "effective" && originalCircumference_) return std::min(*originalCircumference_, 120);
    return 120;
}

std::optional<int> NumericEntry::value() const {
    if (isDecimal()) return parseHundredths(valueText_);
    return parseDigits(valueText_);
}

bool NumericEntry::valid() const {
    if (fieldKey_ == "vintage") return isValidVintage(valueText_);
    if (valueText_.empty()) return fieldKey_ != "original";
    const auto parsed = value();
    if (!parsed) return false;
    const int minimum = fieldKey_ == "original" ? 14 : 0;
    return *parsed >= minimum && *parsed <= maximum();
}

bool NumericEntry::exceedsMaximum() const {
    if (fieldKey_ == "vintage") return valueText_.size() == 4 && !valid();
    const auto parsed = value();
    return parsed && *parsed > maximum();
}

}  // namespace pole
