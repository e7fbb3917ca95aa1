#pragma once

#include "Devices/CameraFrames.h"
#include "Platform/CameraFrameSource.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace pole::camera {

// The owner of one opened camera and its stream state. Destroying it closes
// the camera: the stop flag first, then the camera itself, then the state.
class Reader {
public:
    explicit Reader(platform::CameraFrameSource& source, Clock clock = steadyMilliseconds);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Opens the device at its largest format the camera accepts with BGRX
    // output and starts the stream. Throws std::runtime_error with the
    // reason.
    void startReader(const Device& device);

    // Moves a stream whose format delivered nothing usable before its first
    // frame on to the next format, in the order startReader tries them;
    // when none is left, that becomes the stream's error. Called on the
    // thread that started the reader.
    void fallBack();

    const std::shared_ptr<StreamState>& state() const { return state_; }

private:
    // Selects and starts the next candidate the camera accepts; false when
    // none is left.
    bool startNextFormat();

    platform::CameraFrameSource* source_;
    Clock clock_;
    std::shared_ptr<StreamState> state_ = std::make_shared<StreamState>();
    std::unique_ptr<platform::CameraStream> stream_;
    std::shared_ptr<FrameHandler> handler_;
    std::vector<std::size_t> candidates_;
    std::size_t nextCandidate_ = 0;
};

}  // namespace pole::camera
