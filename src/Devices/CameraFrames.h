#pragma once

#include "Platform/CameraFrameSource.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pole::camera {

using Device = platform::CameraDevice;

// The most pixels a camera frame may have.
inline constexpr std::uint64_t maxFramePixels = 100'000'000;

// One preview frame: width x height pixels of blue, green, red and an
// ignored fourth byte, rows top-down without padding. Never changed once
// published.
struct Frame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// What an open camera shares between its delivery threads and the window:
// the newest frame and the failure that stopped the stream. The mutex
// guards `latest` and `error` and is held only to swap them.
struct StreamState {
    std::mutex mutex;
    std::shared_ptr<const Frame> latest;
    std::string error;
    std::atomic<bool> stop{false};
    // Set when the current format gave no picture or failed before its
    // first frame: the reader moves on to the next format.
    std::atomic<bool> formatRejected{false};
    // Milliseconds of the clock when the last frame was published; 0 before.
    std::atomic<std::uint64_t> lastFrameTick{0};
};

// "{step} failed ({detail}). " and the advice about camera permissions and
// other programs holding the camera: the text of every failed camera call.
std::string cameraFailure(std::string_view step, std::string_view detail);

// Indices of the formats worth trying, best first: the most pixels up to
// maxFramePixels, equal sizes in the camera's order; empty sizes left out.
std::vector<std::size_t> formatCandidates(const std::vector<platform::CameraFormat>& formats);

// Whether a buffer of `length` bytes holds height rows of width x 4 bytes
// that are `stride` bytes apart.
bool rowsFit(std::size_t length, std::uint32_t width, std::uint32_t height, std::int64_t stride);

// Copies height rows of width x 4 bytes from a buffer whose rows are
// `stride` bytes apart (negative: the last row comes first in memory) into
// `target`, top row first. False when the buffer is too short for them.
bool copyRows(std::uint8_t* target, const std::uint8_t* buffer, std::size_t length, std::uint32_t width,
              std::uint32_t height, std::int64_t stride);

// Milliseconds of a monotonic clock.
using Clock = std::function<std::uint64_t()>;
std::uint64_t steadyMilliseconds();

// Turns what the camera delivers into published frames of one stream: at
// most one copy per 32 ms; a failure becomes the stream's error text and
// ends the stream, keeping the last frame. Before the first frame, a sample
// without a picture or a camera failure rejects the format instead.
class FrameHandler : public platform::CameraListener {
public:
    FrameHandler(std::weak_ptr<StreamState> state, platform::CameraOutput output, Clock clock);

    bool wantsSample() override;
    void sample(const platform::CameraBuffer* buffer) override;
    void formatChanged(const platform::CameraOutput& output) override;
    void failed(const std::string& detail) override;
    void ended() override;

private:
    // The state while the stream still runs; null once it is closed or failed.
    std::shared_ptr<StreamState> running() const;
    static bool due(const StreamState& state, std::uint64_t now);
    void fail(StreamState& state, const std::string& text);
    void rejectFormat(StreamState& state);
    void publish(StreamState& state, const platform::CameraBuffer& buffer, std::uint64_t now);

    std::weak_ptr<StreamState> state_;
    platform::CameraOutput output_;
    Clock clock_;
    bool failed_ = false;
    bool published_ = false;
};

}  // namespace pole::camera
