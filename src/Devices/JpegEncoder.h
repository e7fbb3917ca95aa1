#pragma once

#include "Devices/CameraFrames.h"
#include "Records/Inspection.h"

#include <cstddef>
#include <cstdint>

namespace pole::camera {

// The largest JPEG a camera photo may be.
inline constexpr std::size_t maxJpegBytes = 104'857'600;

// Throws std::runtime_error "Invalid camera frame." unless the frame has a
// width and a height, less than 4 GB of pixels, and exactly width x height
// x 4 pixel bytes.
void checkFrame(const Frame& frame);

// The frame as a JPEG photo ("image/jpeg") of its full size at quality 95,
// of its blue, green and red bytes: the fourth byte of each pixel plays no
// part.
// Throws std::runtime_error: "Invalid camera frame.", "Camera JPEG exceeds
// 100 MB." when the file would be larger than `limit`, or the camera
// failure text of the encoder step that failed.
Photo encodeJpeg(const Frame& frame, std::size_t limit = maxJpegBytes);

}  // namespace pole::camera
