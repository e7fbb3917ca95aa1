#pragma once

#include "Records/Inspection.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace pole {

// The largest image file a photo slot takes.
inline constexpr std::size_t maxImageFileBytes = 104'857'600;

// The sentences a refused image file is reported with; each screen that
// takes picked files has its own.
struct ImageFileRefusals {
    std::string tooLarge = "Image exceeds the 100 MB limit.";
    std::string notJpegOrPng = "Select a JPG or PNG image.";
    // A JPEG or PNG signature whose header and size the decoder cannot read.
    std::string undecodable = "Select a valid JPG or PNG image no larger than 100 MB.";
};

// Reads a picked image file once, whole, and types it by its content.
// Throws std::runtime_error with the refusal's sentence for a file larger
// than maxImageFileBytes, for anything but a JPEG or PNG image and for one
// whose header and size its decoder cannot read; std::system_error with the
// errno when the file cannot be read (a folder or device is EINVAL).
Photo readImageFile(const std::filesystem::path& file, const ImageFileRefusals& refusals = {});

}  // namespace pole
