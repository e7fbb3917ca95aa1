#pragma once

#include "Configuration/Catalogs.h"

#include <string>
#include <vector>

namespace pole {

// The codes a brand choice offers: the fixed `codes` when there are any;
// otherwise the catalog's codes in catalog order, followed by `value` when
// it is not empty and not among them (exact byte comparison).
std::vector<std::string> brandChoiceItems(const std::vector<std::string>& codes, const std::vector<Brand>& brands,
                                          const std::string& value);

// The placeholder a brand choice shows: `value` when fixed codes are given
// and the non-empty value is not one of them, else empty (none).
std::string brandChoicePlaceholder(const std::vector<std::string>& codes, const std::string& value);

// Where a pick in the brand help goes.
struct BrandHelpTarget {
    // "preservative" for the title "Orig Treat", else "species".
    std::string fieldKey;
    // Rows can be picked: the title is exactly "Species" or "Orig Treat"
    // and the device mode is exactly "Handheld".
    bool pickable = false;
};

BrandHelpTarget brandHelpTarget(const std::string& title, const std::string& mode);

// The catalog of a record field ("species" or "preservative") as stored
// code and name pairs.
std::vector<Brand> brandCatalog(const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace pole
