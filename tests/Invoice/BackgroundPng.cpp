/*
 * Builds minimal PNG byte sequences for the background tests, without image data. pngOfSize
 * assembles the chunks through two local helpers, and backgroundOf pairs the bytes with their
 * hash.
 */
#include "BackgroundPng.h"

#include <string_view>

namespace norv::test {

namespace {

// Writes the high byte first, the byte order PNG uses for its integers.
void append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data) {
    // The length covers the data alone, not the type or the CRC, so a chunk takes 12 bytes more
    // than its data.
    append32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    append32(out, 0);  // CRC: never checked by the header rule
}

}  // namespace

std::vector<std::uint8_t> pngOfSize(std::uint32_t width, std::uint32_t height, std::size_t padding) {
    std::vector<std::uint8_t> png{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    append32(header, width);
    append32(header, height);
    // Five more bytes after width and height complete the 13 bytes of a PNG header chunk.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    if (padding > 0) appendChunk(png, "prVt", std::vector<std::uint8_t>(padding, 0x5A));
    appendChunk(png, "IEND", {});
    return png;
}

pole::invoice::BackgroundAsset backgroundOf(std::vector<std::uint8_t> png) {
    pole::invoice::BackgroundAsset asset;
    // Hash before the move; afterwards png no longer reliably holds the bytes.
    asset.hash = pole::invoice::assetHash(png);
    asset.png = std::move(png);
    return asset;
}

}  // namespace norv::test
