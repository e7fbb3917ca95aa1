#pragma once

#include "Configuration/CustomFields.h"
#include "Records/Inspection.h"

#include <string>

namespace pole {

// Checks a measurement of the custom fields screen ("EDM", "clearance" or
// "reading1") and stores it in the record: the text without surrounding
// spaces, tabs and line breaks, as typed; an empty text removes the key.
// Throws std::runtime_error "EDM must be a whole number from 0 to 20000."
// or "Enter a measurement in the allowed range.".
void applyMeasurement(Inspection& record, const std::string& key, const std::string& text);

// Checks a custom field's value as typed (range, length, options, yes/no;
// a missing required value passes) and stores it under the field's storage
// kind and slot; an empty text clears it. Throws the check's sentence or
// "Enter a valid number.".
void applyCustomValue(Inspection& record, const config::CustomField& field, const std::string& text);

// The "Button" field's cycle: not set, "1" (Yes), "0" (No), not set.
std::string nextButtonValue(const std::string& value);
// "Yes" for "1", "No" for any other set value, "Not set" for empty.
std::string buttonCaption(const std::string& value);

// The measurements ("reading1", "ground_wire", "ground_rods",
// "guy_markers", "clearance", "EDM") and custom values of `edited` into
// `record`, set or not set as there; the rest of `record` stays.
void takeExtensionValues(Inspection& record, const Inspection& edited);

}  // namespace pole
