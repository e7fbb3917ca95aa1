/*
 * Imitates a camera whose frames and events are sent by the test itself. open() hands out a
 * SyntheticStream that shares one state block with the camera: the call log, the current listener
 * and the output format. start() puts the listener and format there, the deliver functions call
 * that listener on the test's thread, and stop() takes it out again. One mutex guards the block
 * and is held during a delivery.
 */
#include "SyntheticCamera.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace norv::test {

using pole::platform::CameraBuffer;
using pole::platform::CameraListener;
using pole::platform::CameraOutput;

// Owned jointly by the camera and its streams, so a stream may outlive the camera that opened it.
struct SyntheticCamera::Shared {
    mutable std::mutex mutex;
    std::vector<std::string> calls;
    std::weak_ptr<CameraListener> listener;
    CameraOutput output;
    bool streaming = false;
};

namespace {

class SyntheticStream : public pole::platform::CameraStream {
public:
    SyntheticStream(SyntheticCamera::Camera camera, std::shared_ptr<SyntheticCamera::Shared> shared)
        : camera_(std::move(camera)), shared_(std::move(shared)) {}
    ~SyntheticStream() override { stop(); }

    std::vector<pole::platform::CameraFormat> formats() override { return camera_.formats; }
    bool selectFormat(std::size_t index) override {
        const std::lock_guard lock(shared_->mutex);
        shared_->calls.push_back("select " + std::to_string(index));
        // A refused format is logged but leaves the earlier output in place. An index that is not
        // refused must lie within `formats`, since the access below is unchecked.
        if (std::find(camera_.refused.begin(), camera_.refused.end(), index) != camera_.refused.end()) return false;
        output_ = {camera_.formats[index].width, camera_.formats[index].height, camera_.stride};
        return true;
    }
    CameraOutput output() override { return output_; }
    void start(std::weak_ptr<CameraListener> listener) override {
        const std::lock_guard lock(shared_->mutex);
        shared_->calls.push_back("start");
        shared_->listener = std::move(listener);
        // Frames follow this copy, so a format selected while streaming takes effect only at the
        // next start().
        shared_->output = output_;
        shared_->streaming = true;
        started_ = true;
    }
    void stop() override {
        const std::lock_guard lock(shared_->mutex);
        // A stream that is not running logs no "stop" and leaves the shared listener alone. This
        // lets the destructor call stop() after an explicit one without a second entry.
        if (!started_) return;
        started_ = false;
        shared_->calls.push_back("stop");
        // Deliveries hold the same mutex, so stop() waits for one in progress, and the listener
        // gets no call from here once it has returned.
        shared_->listener.reset();
        shared_->streaming = false;
    }

private:
    SyntheticCamera::Camera camera_;
    std::shared_ptr<SyntheticCamera::Shared> shared_;
    CameraOutput output_;
    bool started_ = false;
};

}  // namespace

SyntheticCamera::SyntheticCamera() : shared_(std::make_shared<Shared>()) {}

std::vector<pole::platform::CameraDevice> SyntheticCamera::devices() {
    std::vector<pole::platform::CameraDevice> result;
    for (const Camera& camera : cameras) result.push_back(camera.device);
    return result;
}

std::unique_ptr<pole::platform::CameraStream> SyntheticCamera::open(const pole::platform::CameraDevice& device) {
    {
        const std::lock_guard lock(shared_->mutex);
        // Logged before the lookup, so an attempt that throws shows in calls() as well.
        shared_->calls.push_back("open " + device.id);
    }
    for (const Camera& camera : cameras) {
        if (camera.device.id != device.id) continue;
        if (!camera.openFailure.empty()) throw std::runtime_error(camera.openFailure);
        // The stream gets a copy of the camera, so later changes to `cameras` do not reach streams
        // already open.
        return std::make_unique<SyntheticStream>(camera, shared_);
    }
    throw std::runtime_error("no such camera");
}

std::vector<std::string> SyntheticCamera::calls() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->calls;
}

bool SyntheticCamera::streaming() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->streaming;
}

namespace {

// Calls the listener with the lock held, as a camera that is stopped only
// between deliveries.
template <typename Call>
bool toListener(SyntheticCamera::Shared& shared, Call call) {
    // The mutex is not recursive: a listener must not start, stop or select on the stream, or ask
    // calls() or streaming(), from inside its callback, or it would deadlock.
    const std::lock_guard lock(shared.mutex);
    const auto listener = shared.listener.lock();
    // False tells the test that nobody was listening: the stream was not started, was stopped, or
    // its listener is gone.
    if (!listener) return false;
    call(*listener, shared.output);
    return true;
}

}  // namespace

bool SyntheticCamera::deliverFrame(std::uint8_t shade) {
    return toListener(*shared_, [&](CameraListener& listener, const CameraOutput& output) {
        // The pixels live only for this call, so a listener must copy what it wants to keep.
        const auto pixels = syntheticPixels(output.width, output.height, shade, output.stride);
        const CameraBuffer buffer{pixels.data(), pixels.size(), false, 0};
        listener.sample(&buffer);
    });
}

bool SyntheticCamera::deliver(const CameraBuffer* buffer) {
    return toListener(*shared_, [&](CameraListener& listener, const CameraOutput&) { listener.sample(buffer); });
}

bool SyntheticCamera::changeFormat(CameraOutput output) {
    return toListener(*shared_, [&](CameraListener& listener, CameraOutput& current) {
        // `current` refers to the shared output, so later deliverFrame() calls use the new size.
        // The stream's own output() still gives the selected format.
        current = output;
        listener.formatChanged(output);
    });
}

bool SyntheticCamera::fail(const std::string& detail) {
    // Neither a failure nor an end clears the listener or the streaming flag; that is left to
    // stop().
    return toListener(*shared_, [&](CameraListener& listener, const CameraOutput&) { listener.failed(detail); });
}

bool SyntheticCamera::end() {
    return toListener(*shared_, [](CameraListener& listener, const CameraOutput&) { listener.ended(); });
}

std::vector<std::uint8_t> syntheticPixels(std::uint32_t width, std::uint32_t height, std::uint8_t shade,
                                          std::int32_t stride) {
    // A stride of 0 means packed rows: width 2 gives 8 bytes. A negative stride counts by its
    // size, so -16 gives 16 bytes a row, the last 8 left at zero. A stride other than 0 must cover
    // at least width * 4 bytes, or the last row would run past the buffer.
    const std::size_t step = stride == 0 ? std::size_t{width} * 4 : static_cast<std::size_t>(std::abs(stride));
    std::vector<std::uint8_t> pixels(step * height, 0);
    for (std::size_t row = 0; row < height; ++row) {
        std::uint8_t* line = pixels.data() + row * step;
        for (std::size_t x = 0; x < width; ++x) {
            line[x * 4] = shade;
            // The three colour bytes differ by one, so a swapped channel order shows. They wrap at
            // 255: shade 255 gives 255, 0, 1.
            line[x * 4 + 1] = static_cast<std::uint8_t>(shade + 1);
            line[x * 4 + 2] = static_cast<std::uint8_t>(shade + 2);
            line[x * 4 + 3] = 255;
        }
    }
    return pixels;
}

}  // namespace norv::test
