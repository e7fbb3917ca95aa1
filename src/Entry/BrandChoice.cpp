/*
 * Works out what a brand picker offers and shows, from fixed codes or else from the catalog. An
 * unlisted value becomes the placeholder beside fixed codes but an extra item after catalog codes,
 * so it stays visible in either case.
 */
#include "Entry/BrandChoice.h"

#include <algorithm>

namespace pole {

std::vector<std::string> brandChoiceItems(const std::vector<std::string>& codes, const std::vector<Brand>& brands,
                                          const std::string& value) {
    std::vector<std::string> items = codes;
    if (!codes.empty()) return items;
    for (const auto& brand : brands) items.push_back(brand.code);
    // Brands A and B with the value X give A, B, X; an empty value adds nothing.
    if (!value.empty() && std::find(items.begin(), items.end(), value) == items.end()) items.push_back(value);
    return items;
}

std::string brandChoicePlaceholder(const std::vector<std::string>& codes, const std::string& value) {
    if (codes.empty() || value.empty() || std::find(codes.begin(), codes.end(), value) != codes.end()) return {};
    return value;
}

BrandHelpTarget brandHelpTarget(const std::string& title, const std::string& mode) {
    // Any other title also yields "species", so `pickable` has to be checked before the key is
    // used.
    return {title == "Orig Treat" ? "preservative" : "species",
            (title == "Species" || title == "Orig Treat") && mode == "Handheld"};
}

std::vector<Brand> brandCatalog(const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<Brand> brands;
    brands.reserve(values.size());
    for (const auto& [code, name] : values) brands.push_back({code, name});
    return brands;
}

}  // namespace pole
