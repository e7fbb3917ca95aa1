#include "Records/ConstructionEntry.h"

#include <stdexcept>
#include <string_view>

namespace pole {

void setManualConstruction(ConstructionEntry& entry, const std::string& text) {
    constexpr std::string_view allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .-";
    if (text.size() > 15 || text.find_first_not_of(allowed) != std::string::npos)
        throw std::invalid_argument("Use up to 15 letters, numbers, spaces, periods, or dashes.");
    entry.manual = true;
    entry.manualText = text;
    entry.codes.clear();
}

}  // namespace pole
