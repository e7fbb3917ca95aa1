#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pole {

struct Inspection;

// A record's construction selection: chosen codes, or a manual text.
struct ConstructionEntry {
    std::vector<std::string> codes;  // in the order they were chosen
    std::string manualText;
    bool manual = false;

    // Writes the selection into the record: the code set and the fields
    // "construction_mode", "construction_manual" and "construction_order";
    // drops "construction_extra". Throws std::invalid_argument, leaving the
    // record untouched, for a manual text that breaks the manual text rule
    // or for more than three codes.
    void apply(Inspection& record) const;

    // The manual text in manual mode, else the codes joined with ", ".
    std::string text() const;

    // Adds a chosen code; a manual entry becomes a code entry first. With
    // three codes chosen, a new code replaces the third.
    void addCode(const std::string& code);

    friend bool operator==(const ConstructionEntry&, const ConstructionEntry&) = default;
};

// The selection stored in a record. A legacy free text in
// "construction_order" that names no stored code reads as a manual entry.
ConstructionEntry readConstructionSelection(const Inspection& record);

// Up to 15 bytes, each a letter, digit, space, "." or "-".
bool isManualConstructionText(std::string_view text);

// Switches the entry to the manual text (up to 15 bytes of letters, digits,
// space, "." and "-"; empty allowed) and empties its code list. Throws
// std::invalid_argument and leaves the entry unchanged otherwise.
void setManualConstruction(ConstructionEntry& entry, const std::string& text);

}  // namespace pole
