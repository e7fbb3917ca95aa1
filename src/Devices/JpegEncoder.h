#pragma once

#include "Devices/CameraFrames.h"
#include "Records/Inspection.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pole::camera {

// The largest JPEG a camera photo may be.
inline constexpr std::size_t maxJpegBytes = 104'857'600;

// The frame's pixels as rows of blue, green, red: the fourth byte of each
// pixel dropped. Throws std::runtime_error "Invalid camera frame." when a
// size is 0, the frame is 4 GB or more, or the pixel bytes do not match the
// size.
std::vector<std::uint8_t> bgrPixels(const Frame& frame);

// The frame as a JPEG photo ("image/jpeg") of its full size at quality 95.
// Throws std::runtime_error: "Invalid camera frame.", "Camera JPEG exceeds
// 100 MB." when the file would be larger than `limit`, or the camera
// failure text of the encoder step that failed.
Photo encodeJpeg(const Frame& frame, std::size_t limit = maxJpegBytes);

}  // namespace pole::camera
