#pragma once

#include "Records/Inspection.h"

#include <optional>
#include <string>

namespace pole {

// One numeric value being typed on a keypad, with the rules the keypad asks
// after every key. Decimal fields count in hundredths (cents for a price).
struct NumericEntry {
    std::string fieldKey;  // a record field key, "timesheet_hours" or "invoice_price"
    std::string valueText;
    std::optional<int> originalCircumference;

    // Takes the record's current text; an empty vintage starts as "19".
    NumericEntry(const Inspection& record, std::string key);

    bool isDecimal() const;
    bool isPrice() const;
    int maximum() const;
    bool valid() const;
    // The typed value has gone out of range, so the keypad warns and clears.
    bool exceedsMaximum() const;
    // The "." key: "0." on an empty decimal entry, nothing when a "." is there.
    void appendPoint();

private:
    std::optional<int> value() const;
};

// Money text ("12.3", ".5", "12.") to cents, at most 1,000,000.00.
std::optional<int> parseCents(const std::string& text);

}  // namespace pole
