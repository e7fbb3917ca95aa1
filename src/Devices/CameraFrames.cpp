/*
 * Ranks camera formats and turns delivered buffers into frames that the window can share. A buffer
 * passes from sample() through the rate check to publish(), which validates its geometry, copies
 * the rows top-down and swaps the frame into StreamState under the mutex. Each callback first asks
 * running(), so a closed stream or a handler that has failed ignores whatever still arrives.
 * Problems end in one of two ways: fail() leaves an error text for the user, while rejectFormat()
 * only raises a flag that lets the owner try another format.
 */
#include "Devices/CameraFrames.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

namespace pole::camera {

std::string cameraFailure(std::string_view step, std::string_view detail) {
    return fmt::format("{} failed ({}). Check camera permissions and close other apps using the camera.", step,
                       detail);
}

std::vector<std::size_t> formatCandidates(const std::vector<platform::CameraFormat>& formats) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
        const std::uint64_t pixels = std::uint64_t{formats[i].width} * formats[i].height;
        if (pixels != 0 && pixels <= maxFramePixels) order.push_back(i);
    }
    const auto pixels = [&](std::size_t i) { return std::uint64_t{formats[i].width} * formats[i].height; };
    // Sizes 640x480, 1920x1080 and 1280x720 give the order 1, 2, 0. The sort is stable so that
    // equal sizes keep the camera's order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return pixels(a) > pixels(b); });
    return order;
}

bool rowsFit(std::size_t length, std::uint32_t width, std::uint32_t height, std::int64_t stride) {
    const std::uint64_t rowBytes = std::uint64_t{width} * 4;
    const std::uint64_t step = static_cast<std::uint64_t>(std::llabs(stride));
    // Height 0 must leave here, because height - 1 below would wrap. For width 2, height 3 and
    // stride 12 a row has 8 bytes, and 12 * 2 + 8 = 32 bytes are enough.
    if (height == 0 || step < rowBytes) return false;
    // The last row needs only its own bytes, not a whole stride.
    return length >= step * (height - 1) + rowBytes;
}

bool copyRows(std::uint8_t* target, const std::uint8_t* buffer, std::size_t length, std::uint32_t width,
              std::uint32_t height, std::int64_t stride) {
    if (!rowsFit(length, width, height, stride)) return false;
    const std::uint64_t rowBytes = std::uint64_t{width} * 4;
    const std::uint64_t step = static_cast<std::uint64_t>(std::llabs(stride));
    // With a negative stride the top row lies last in memory. For stride -12 and height 3 copying
    // starts at byte 24, then goes to 12 and 0.
    const std::uint8_t* first = stride < 0 ? buffer + step * (height - 1) : buffer;
    for (std::uint32_t row = 0; row < height; ++row) {
        std::memcpy(target + rowBytes * row, first + stride * static_cast<std::int64_t>(row), rowBytes);
    }
    return true;
}

std::uint64_t steadyMilliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

namespace {

// A camera that names no stride has rows of exactly width x 4 bytes.
platform::CameraOutput withDefaultStride(platform::CameraOutput output) {
    if (output.stride == 0) {
        // Capped to fit the 32-bit field; publish() refuses the pixel count of any size wide
        // enough to reach the cap.
        output.stride = static_cast<std::int32_t>(std::min<std::uint64_t>(std::uint64_t{output.width} * 4, INT32_MAX));
    }
    return output;
}

}  // namespace

FrameHandler::FrameHandler(std::weak_ptr<StreamState> state, platform::CameraOutput output, Clock clock)
    : state_(std::move(state)), output_(withDefaultStride(output)), clock_(std::move(clock)) {}

// The returned pointer keeps the state alive for the whole callback, even if its owner lets go
// meanwhile.
std::shared_ptr<StreamState> FrameHandler::running() const {
    auto state = state_.lock();
    if (!state || state->stop.load() || failed_) return nullptr;
    return state;
}

void FrameHandler::fail(StreamState& state, const std::string& text) {
    failed_ = true;
    const std::lock_guard lock(state.mutex);
    state.error = text;
}

// Leaves the error text alone, since another format may still work; Reader::fallBack() picks up
// the flag.
void FrameHandler::rejectFormat(StreamState& state) {
    failed_ = true;
    state.formatRejected.store(true);
}

bool FrameHandler::due(const StreamState& state, std::uint64_t now) {
    const std::uint64_t last = state.lastFrameTick.load();
    // 0 means no frame yet, so the first one is due at once. After a frame at 1000, 1032 is still
    // too early and 1033 is due.
    return last == 0 || now - last > 32;
}

bool FrameHandler::wantsSample() {
    const auto state = running();
    return state && due(*state, clock_());
}

void FrameHandler::sample(const platform::CameraBuffer* buffer) {
    const auto state = running();
    if (!state) return;
    try {
        if (buffer == nullptr) {
            // Once a frame has been shown, a sample without a picture is merely skipped.
            if (!published_) rejectFormat(*state);
            return;
        }
        const std::uint64_t now = clock_();
        // Tested again with a fresh clock reading, whatever wantsSample() answered before.
        if (due(*state, now)) publish(*state, *buffer, now);
    } catch (const std::exception& e) {
        fail(*state, e.what());
    }
}

void FrameHandler::publish(StreamState& state, const platform::CameraBuffer& buffer, std::uint64_t now) {
    const std::uint64_t pixels = std::uint64_t{output_.width} * output_.height;
    if (pixels == 0 || pixels > maxFramePixels) throw std::runtime_error("Unsupported camera frame dimensions.");
    // Locked rows bring their own pitch, which replaces the stride announced with the format.
    const std::int64_t stride = buffer.rowsLocked ? buffer.pitch : output_.stride;
    if (buffer.rowsLocked && static_cast<std::uint64_t>(std::llabs(stride)) < std::uint64_t{output_.width} * 4) {
        throw std::runtime_error("Invalid camera frame stride.");
    }
    // Checked before the frame's memory is taken, which a short buffer of a
    // large format would waste.
    if (!rowsFit(buffer.length, output_.width, output_.height, stride))
        throw std::runtime_error("Camera returned an incomplete frame.");
    // Filled completely before it is shared; a reader still holding the previous frame keeps it
    // unchanged.
    auto frame = std::make_shared<Frame>();
    frame->width = output_.width;
    frame->height = output_.height;
    frame->pixels.resize(pixels * 4);
    copyRows(frame->pixels.data(), buffer.data, buffer.length, output_.width, output_.height, stride);
    {
        const std::lock_guard lock(state.mutex);
        state.latest = std::move(frame);
    }
    // A clock reading of 0 is stored as 1, because 0 would mean that no frame was published.
    state.lastFrameTick.store(now == 0 ? 1 : now);
    published_ = true;
}

void FrameHandler::formatChanged(const platform::CameraOutput& output) {
    if (!running()) return;
    output_ = withDefaultStride(output);
}

// After the first frame the format has proved itself, so the failure is reported instead of
// causing a switch to another one.
void FrameHandler::failed(const std::string& detail) {
    const auto state = running();
    if (!state) return;
    if (published_) {
        fail(*state, cameraFailure("Camera frame", detail));
    } else {
        rejectFormat(*state);
    }
}

void FrameHandler::ended() {
    // Unlike failed(), this sets an error even before the first frame, so no other format is
    // tried.
    if (const auto state = running()) fail(*state, "Camera disconnected or stopped.");
}

}  // namespace pole::camera
