#pragma once

#include "Records/Inspection.h"

#include <cstddef>
#include <filesystem>

namespace pole {

// The largest image file a photo slot takes.
inline constexpr std::size_t maxImageFileBytes = 104'857'600;

// Reads a picked image file once, whole, and types it by its content.
// Throws std::runtime_error "Image exceeds the 100 MB limit." for a larger
// file, "Select a JPG or PNG image." for anything but a JPEG or PNG
// image and "Select a valid JPG or PNG image no larger than 100 MB." for
// one whose header and size its decoder cannot read; std::system_error with the errno when the file cannot be read (a
// folder or device is EINVAL).
Photo readImageFile(const std::filesystem::path& file);

}  // namespace pole
