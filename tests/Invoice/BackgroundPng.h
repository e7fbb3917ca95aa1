#pragma once

#include "Invoice/BackgroundAsset.h"

#include <cstdint>
#include <vector>

namespace norv::test {

// PNG bytes of the given size in pixels: signature, header chunk, `padding`
// bytes of a private ancillary chunk and the end chunk. Only the header is
// meaningful; no image data is held.
std::vector<std::uint8_t> pngOfSize(std::uint32_t width, std::uint32_t height, std::size_t padding = 0);

// A sound background asset of those bytes, its hash computed.
pole::invoice::BackgroundAsset backgroundOf(std::vector<std::uint8_t> png);

}  // namespace norv::test
