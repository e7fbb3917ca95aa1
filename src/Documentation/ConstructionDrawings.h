#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace pole {

// Drawing number of a stem without one (or with one too large).
inline constexpr std::uint32_t noDrawingNumber = 4294967295u;

// The installed drawings of family 'A', 'B' or 'C' in `folder`: regular
// files whose stem starts with the family letter in either case and whose
// extension is ".png" in any case, ordered by drawing number (unnumbered
// last), then by the stem's bytes. Throws std::invalid_argument "Unknown
// construction family." for any other letter, before the folder is
// touched. A missing folder lists nothing; other file-system failures throw
// std::filesystem::filesystem_error and nothing is returned.
std::vector<std::filesystem::path> constructionDrawings(const std::filesystem::path& folder, char family);

// The decimal number right after the stem's first byte (A12-2 gives 12,
// A007 gives 7); noDrawingNumber without digits there or when the number
// exceeds 32 bits.
std::uint32_t drawingNumber(std::string_view stem);

}  // namespace pole
