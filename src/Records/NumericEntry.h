#pragma once

#include "Records/Inspection.h"

#include <optional>
#include <string>

namespace pole {

// One numeric field of a record being typed on a keypad, with the rules the
// keypad asks after every key. Decimal fields count in hundredths.
class NumericEntry {
public:
    // Takes the record's current text; an empty vintage starts as "19".
    NumericEntry(const Inspection& record, std::string key);

    // The text typed so far.
    const std::string& text() const { return valueText_; }
    // The same field with `text` typed in place of its own.
    NumericEntry typed(std::string text) const;

    // Digits the keypad takes before the point, and after it.
    int wholeDigits() const;
    int decimals() const;
    bool valid() const;
    // The typed value has gone out of range, so the keypad warns and clears.
    bool exceedsMaximum() const;

private:
    bool isDecimal() const;
    int maximum() const;
    std::optional<int> value() const;

    std::string fieldKey_;  // a record field key
    std::string valueText_;
    std::optional<int> originalCircumference_;
};

}  // namespace pole
