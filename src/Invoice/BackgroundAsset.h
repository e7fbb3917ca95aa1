#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pole::invoice {

// The background image of a design: its PNG bytes and their SHA-256, which
// the design's layout names.
struct BackgroundAsset {
    std::string hash;  // 64 lower-case hexadecimal digits
    std::vector<std::uint8_t> png;

    bool operator==(const BackgroundAsset&) const = default;
};

// Background PNGs are checked within these sizes; a stored blob may be as
// short as one byte before it is checked.
inline constexpr std::size_t minBackgroundBytes = 24;
inline constexpr std::size_t maxBackgroundBytes = 33554432;

// SHA-256 of the bytes as 64 lower-case hexadecimal digits. Throws
// std::runtime_error "Cannot initialize invoice asset hash." or "Cannot hash
// invoice asset.".
std::string assetHash(std::span<const std::uint8_t> bytes);

// Returns when the asset is a PNG of a usable size whose hash it carries,
// else throws std::runtime_error "Invalid or damaged invoice background." or
// "Invoice background must be 100-6000 pixels and at most 24 megapixels.".
// Only the PNG's header is read.
void checkBackground(const BackgroundAsset& asset);

}  // namespace pole::invoice
