#pragma once

#include "Records/Inspection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pole {

// Every refusal that stands against completing the record, in rule order;
// empty when the record passes. Never throws for record content.
std::vector<std::string> validateInspection(const Inspection& record);

// Warnings the user may continue past, in order.
std::vector<std::string> effectiveCircumferenceWarnings(const Inspection& record, int percent,
                                                        int toleranceHundredths);

// Exactly four digits, from "1880" to the current UTC year.
bool isValidVintage(const std::string& text);

// At most 255 UTF-16 units, no control character (CR and LF become spaces)
// nor backtick; straight quotes after a number become primes. Throws
// std::runtime_error with the user's sentence.
std::u16string normalizeNotes(std::u16string notes);

// Sets "boron_count" or "tamblex_count" to blank or "3".."8" and drops the
// older flag of that treatment. Throws std::invalid_argument.
void setTreatmentCount(Inspection& record, const std::string& key, const std::string& value);

// The text of a custom field's stored value, chosen by the field's control
// type (0-6) and slot (0-4); empty when nothing is stored.
std::string fieldValueText(std::uint64_t controlType, std::uint64_t slot, const Inspection& record);

}  // namespace pole
