/*
 * Computes the SHA-256 of a background image and uses it to verify the stored bytes before the PNG
 * header's dimensions are tested.
 */
#include "Invoice/BackgroundAsset.h"

#include "Configuration/Text.h"
#include "Platform/Sha256.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

namespace pole::invoice {

namespace {

constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Each byte is widened to unsigned before shifting; otherwise a high first byte would be shifted
// into the sign bit of an int.
std::uint32_t bigEndian32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) << 24 | static_cast<std::uint32_t>(bytes[offset + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 8 | static_cast<std::uint32_t>(bytes[offset + 3]);
}

}  // namespace

std::string assetHash(std::span<const std::uint8_t> bytes) {
    // The optional lets the hasher be opened in one try block and used in the next, so each stage
    // reports its own message.
    std::optional<Sha256Hasher> hasher;
    try {
        hasher.emplace(openSha256());
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Cannot initialize invoice asset hash.");
    }
    Sha256Digest digest{};
    try {
        hasher->update(bytes);
        digest = hasher->finish();
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Cannot hash invoice asset.");
    }
    return toHex(digest);
}

void checkBackground(const BackgroundAsset& asset) {
    const std::span<const std::uint8_t> png(asset.png);
    // Conditions run left to right, so hashing happens only for an allowed size.
    if (png.size() < minBackgroundBytes || png.size() > maxBackgroundBytes || assetHash(png) != asset.hash ||
        !std::equal(pngSignature.begin(), pngSignature.end(), png.begin()))
        throw std::runtime_error("Invalid or damaged invoice background.");
    const std::uint64_t width = bigEndian32(png, 16);
    const std::uint64_t height = bigEndian32(png, 20);
    // Both limits matter: 6000 by 4000 is exactly 24000000 and passes, while 6000 by 6000 passes
    // each side's test but fails on the product.
    if (width < 100 || width > 6000 || height < 100 || height > 6000 || width * height > 24000000)
        throw std::runtime_error("Invoice background must be 100-6000 pixels and at most 24 megapixels.");
}

}  // namespace pole::invoice
