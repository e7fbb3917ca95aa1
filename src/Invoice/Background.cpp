/*
 * Hashes invoice background images and checks that one is an undamaged PNG of acceptable
 * dimensions, reading only its header and never decoding the picture.
 */
#include "Invoice/Background.h"

#include "Configuration/Files.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace pole::invoice {

namespace {

constexpr std::size_t minPngBytes = 24;
constexpr std::size_t maxPngBytes = 33554432;
constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The first byte is the most significant: 00 00 03 20 gives 800. The caller must make sure that
// four bytes exist from the given position.
std::uint32_t bigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

}  // namespace

std::string assetHash(const std::vector<std::uint8_t>& bytes) {
    try {
        return sha256Hex(bytes);
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot hash invoice asset.");
    }
}

void checkBackground(const BackgroundAsset& asset) {
    const std::vector<std::uint8_t>& png = asset.png;
    // The size test comes first, so oversized data is never hashed and the signature and header
    // reads stay within the bytes.
    if (png.size() < minPngBytes || png.size() > maxPngBytes || assetHash(png) != asset.hash ||
        !std::equal(pngSignature.begin(), pngSignature.end(), png.begin()))
        throw std::runtime_error("Invalid or damaged invoice background.");
    // A PNG header holds the width at byte 16 and the height at byte 20, so the 24-byte minimum
    // just covers both.
    const std::uint64_t width = bigEndian32(png, 16);
    const std::uint64_t height = bigEndian32(png, 20);
    if (width < 100 || width > 6000 || height < 100 || height > 6000 || width * height > 24000000)
        throw std::runtime_error("Invoice background must be 100-6000 pixels and at most 24 megapixels.");
}

}  // namespace pole::invoice
