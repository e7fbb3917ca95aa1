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

bool NumericEntry::isDecimal() const {
    return fieldKey == "clearance" || fieldKey == "reading1" || fieldKey == "timesheet_hours" ||
           fieldKey == "invoice_price";
}

bool NumericEntry::isPrice() const { return fieldKey == "invoice_price"; }

int NumericEntry::maximum() const {
    if (fieldKey == "invoice_price") return 100000000;
    if (fieldKey == "timesheet_hours") return 2400;
    if (fieldKey == "clearance") return 9900;
    if (fieldKey.size() >= 7 && fieldKey.starts_with("reading")) return 15999;
    if (fieldKey == "effective" && originalCircumference) return std::min(*originalCircumference, 120);
    return 120;
}

std::optional<int> NumericEntry::value() const {
    if (isPrice()) return parseCents(valueText);
    if (isDecimal()) return parseHundredths(valueText);
    return parseDigits(valueText);
}

bool NumericEntry::valid() const {
    if (fieldKey == "vintage") return isValidVintage(valueText);
    if (valueText.empty()) return fieldKey != "original" && fieldKey != "timesheet_hours" && fieldKey != "invoice_price";
    const auto parsed = value();
    if (!parsed) return false;
    const int minimum = fieldKey == "original" ? 14 : 0;
    if (*parsed < minimum || *parsed > maximum()) return false;
    return fieldKey != "timesheet_hours" || *parsed % 25 == 0;
}

bool NumericEntry::exceedsMaximum() const {
    if (fieldKey == "vintage") return valueText.size() == 4 && !valid();
    if (isPrice()) {
        const auto whole = parseDigits(valueText.substr(0, valueText.find('.')));
        if (whole && *whole > 999999 && !parseCents(valueText)) return true;
    }
    const auto parsed = value();
    return parsed && *parsed > maximum();
}

void NumericEntry::appendPoint() {
    if (!isDecimal() || valueText.find('.') != std::string::npos) return;
    if (valueText.empty()) valueText = "0";
    valueText += '.';
}

std::optional<int> parseCents(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find_first_of("0123456789") == std::string::npos)
        return std::nullopt;
    const auto point = text.find('.');
    const std::string wholeText = text.substr(0, point);
    const auto whole = wholeText.empty() ? std::optional<int>{0} : parseDigits(wholeText);
    if (!whole || *whole > 1000000) return std::nullopt;
    const std::string fraction = point == std::string::npos ? std::string{} : text.substr(point + 1);
    if (fraction.size() > 2 || fraction.find('.') != std::string::npos) return std::nullopt;
    int cents = *whole * 100;
    if (fraction.size() >= 1) cents += (fraction[0] - '0') * 10;
    if (fraction.size() >= 2) cents += fraction[1] - '0';
    if (cents > 100000000) return std::nullopt;
    return cents;
}

}  // namespace pole
