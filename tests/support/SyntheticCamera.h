#pragma once

#include "Platform/CameraFrameSource.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace norv::test {

// Cameras made up by a test: each lists its formats and says which of them
// it accepts, or fails to open. The test then delivers what the open camera
// would (samples, a format change, a failure, the end), from any thread.
class SyntheticCamera : public pole::platform::CameraFrameSource {
public:
    struct Camera {
        pole::platform::CameraDevice device;
        std::vector<pole::platform::CameraFormat> formats{{64, 48}};
        // Indices of refused formats.
        std::vector<std::size_t> refused;
        // Non-empty: opening fails with this text.
        std::string openFailure;
        // Stride of the output; 0 for rows of width x 4 bytes.
        std::int32_t stride = 0;
    };

    SyntheticCamera();

    std::vector<Camera> cameras;

    std::vector<pole::platform::CameraDevice> devices() override;
    std::unique_ptr<pole::platform::CameraStream> open(const pole::platform::CameraDevice& device) override;

    // What the cameras were asked, in order: "open <id>", "select <index>",
    // "start", "stop".
    std::vector<std::string> calls() const;
    // True while a started camera has not been stopped.
    bool streaming() const;

    // Delivers to the listener of the started camera; false when none
    // listens. A frame is BGRX of the current output size, every pixel
    // (shade, shade + 1, shade + 2, 255).
    bool deliverFrame(std::uint8_t shade);
    bool deliver(const pole::platform::CameraBuffer* buffer);
    bool changeFormat(pole::platform::CameraOutput output);
    bool fail(const std::string& detail);
    bool end();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// A BGRX frame of width x height, every pixel (shade, shade + 1, shade + 2,
// 255), rows `stride` bytes apart (0: width x 4), filled top row first even
// for a negative stride, as a bottom-up camera buffer is laid out.
std::vector<std::uint8_t> syntheticPixels(std::uint32_t width, std::uint32_t height, std::uint8_t shade,
                                          std::int32_t stride = 0);

}  // namespace norv::test
