#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pole::invoice {

// The background image of a design; the design's layout names it by hash.
struct BackgroundAsset {
    std::string hash;  // SHA-256 of png, 64 lower-case hexadecimal digits
    std::vector<std::uint8_t> png;
};

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string assetHash(const std::vector<std::uint8_t>& bytes);

// Returns when the asset is a PNG of 24 bytes to 32 MiB whose hash is its
// hash text and whose header gives 100 to 6000 pixels a side and at most 24
// megapixels; else throws std::runtime_error "Invalid or damaged invoice
// background." or "Invoice background must be 100-6000 pixels and at most
// 24 megapixels.".
void checkBackground(const BackgroundAsset& asset);

}  // namespace pole::invoice
