#pragma once

#include "Invoice/BackgroundAsset.h"
#include "InvoiceRules/Design.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace pole::invoice {

// A ".norvinvoice" file is at most this long.
inline constexpr std::uintmax_t maxPackageBytes = 41943040;

// The design a package holds, ready to be stored as a new draft.
struct TemplatePackage {
    rules::Design design;
    std::optional<BackgroundAsset> background;
};

// Writes the design and its background (which it must name, and only then)
// as a package file; the target is replaced in one move, so a failure leaves
// it as it was. Throws std::runtime_error, or the validator's
// std::invalid_argument.
void writePackage(const std::filesystem::path& target, const rules::Design& design,
                  const std::optional<BackgroundAsset>& background);

// Checks a package file from elsewhere and returns its design with a new id,
// revision 0 and unpublished. The file is read once into memory and never
// written; a file whose schema is not the writer's (so could run SQL of its
// own), that is in WAL mode, that is no regular file once links are
// resolved, or that has a hot journal is refused before any of it is read. Throws std::runtime_error (or the design
// reader's exceptions); a size query that fails throws its
// std::filesystem::filesystem_error.
TemplatePackage readPackage(const std::filesystem::path& path);

}  // namespace pole::invoice
