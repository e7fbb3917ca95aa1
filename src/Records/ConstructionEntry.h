#pragma once

#include <string>
#include <vector>

namespace pole {

// A record's construction selection: chosen codes, or a manual text.
struct ConstructionEntry {
    std::vector<std::string> codes;  // in the order they were chosen
    std::string manualText;
    bool manual = false;

    friend bool operator==(const ConstructionEntry&, const ConstructionEntry&) = default;
};

// Switches the entry to the manual text (up to 15 bytes of letters, digits,
// space, "." and "-"; empty allowed) and empties its code list. Throws
// std::invalid_argument and leaves the entry unchanged otherwise.
void setManualConstruction(ConstructionEntry& entry, const std::string& text);

}  // namespace pole
