#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pole::platform {

// One video-capture device: the name shown to the user and the id the
// camera is opened by.
struct CameraDevice {
    std::string name;
    std::string id;

    friend bool operator==(const CameraDevice&, const CameraDevice&) = default;
};

// A native format of a camera; 0 x 0 when its size cannot be read.
struct CameraFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The output of a camera with its format set: 32-bit BGRX pixels.
struct CameraOutput {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Bytes from one row to the next in contiguous buffers; negative for
    // bottom-up buffers.
    std::int32_t stride = 0;
};

// One delivered picture, valid only during the call that hands it over.
struct CameraBuffer {
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
    // True when the buffer came with its own first row and pitch (data is
    // the first row, pitch the distance to the next); otherwise the rows
    // follow the output's stride from the start of the buffer.
    bool rowsLocked = false;
    std::int64_t pitch = 0;
};

// Receives what an open camera delivers, on the camera's own threads, one
// call at a time.
class CameraListener {
public:
    virtual ~CameraListener() = default;
    // Whether a sample delivered now would be used; a camera may skip
    // converting a picture nobody takes.
    virtual bool wantsSample() { return true; }
    // A sample; `buffer` is null when the camera had no picture this time.
    virtual void sample(const CameraBuffer* buffer) = 0;
    // The output size or stride changed before the next sample.
    virtual void formatChanged(const CameraOutput& output) = 0;
    // The camera failed; `detail` says how ("system error 16", a driver's
    // text).
    virtual void failed(const std::string& detail) = 0;
    // The camera stopped delivering (unplugged, or closed by another program).
    virtual void ended() = 0;
};

// One opened camera. Destroying it closes the camera.
class CameraStream {
public:
    virtual ~CameraStream() = default;
    // Native formats in the order the camera lists them.
    virtual std::vector<CameraFormat> formats() = 0;
    // Makes the native format at `index` current with BGRX output; false
    // when the camera refuses it.
    virtual bool selectFormat(std::size_t index) = 0;
    virtual CameraOutput output() = 0;
    // Starts delivering samples to the listener. It is held weakly: once it
    // is gone, nothing more is delivered. A stopped camera may be started
    // again, with another format selected first.
    virtual void start(std::weak_ptr<CameraListener> listener) = 0;
    // Stops the camera; no listener call begins after it returns.
    virtual void stop() = 0;
};

// The cameras of the machine.
class CameraFrameSource {
public:
    virtual ~CameraFrameSource() = default;
    virtual std::vector<CameraDevice> devices() = 0;
    // Opens the device; throws std::runtime_error with the reason.
    virtual std::unique_ptr<CameraStream> open(const CameraDevice& device) = 0;
};

}  // namespace pole::platform
