#pragma once

#include "Devices/CameraFrames.h"
#include "Platform/CameraFrameSource.h"

#include <memory>

namespace pole::camera {

// The owner of one opened camera and its stream state. Destroying it closes
// the camera: the stop flag first, then the camera itself, then the state.
class Reader {
public:
    explicit Reader(platform::CameraFrameSource& source, Clock clock = steadyMilliseconds);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens the device at its largest format the camera delivers as BGRX
    // and starts the stream. Throws std::runtime_error with the reason.
    void startReader(const Device& device);

    const std::shared_ptr<StreamState>& state() const { return state_; }

private:
    platform::CameraFrameSource* source_;
    Clock clock_;
    std::shared_ptr<StreamState> state_ = std::make_shared<StreamState>();
    std::unique_ptr<platform::CameraStream> stream_;
    std::shared_ptr<FrameHandler> handler_;
};

}  // namespace pole::camera
