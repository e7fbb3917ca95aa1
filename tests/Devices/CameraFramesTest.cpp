#include "Devices/CameraFrames.h"
#include "Devices/CameraReader.h"
#include "SyntheticCamera.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace norv::test;
using pole::camera::FrameHandler;
using pole::camera::Reader;
using pole::camera::StreamState;
using pole::platform::CameraBuffer;
using pole::platform::CameraFormat;
using pole::platform::CameraOutput;

const std::string advice = ". Check camera permissions and close other apps using the camera.";

std::shared_ptr<const pole::camera::Frame> latest(StreamState& state) {
    const std::lock_guard lock(state.mutex);
    return state.latest;
}
std::string error(StreamState& state) {
    const std::lock_guard lock(state.mutex);
    return state.error;
}

TEST(CameraFormatChoice, TriesTheLargestFormatsFirstInCameraOrder) {
    struct Case {
        const char* name;
        std::vector<CameraFormat> formats;
        std::vector<std::size_t> expected;
    };
    const std::vector<Case> cases{
        {"largest first", {{1280, 720}, {1920, 1080}, {640, 480}}, {1, 0, 2}},
        {"equal counts keep camera order", {{100, 100}, {50, 200}, {200, 50}, {400, 400}}, {3, 0, 1, 2}},
        {"zero sizes skipped", {{0, 480}, {640, 0}, {0, 0}, {320, 240}}, {3}},
        {"over 100 megapixels never tried", {{10001, 10000}, {10000, 10000}, {20000, 20000}}, {1}},
        {"nothing usable", {{0, 0}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pole::camera::formatCandidates(c.formats), c.expected) << c.name;
    }
}

struct ReaderTest : ::testing::Test {
    SyntheticCamera source;
    std::uint64_t now = 1000;

    std::unique_ptr<Reader> reader() {
        return std::make_unique<Reader>(source, [this] { return now; });
    }
    SyntheticCamera::Camera& camera(std::vector<CameraFormat> formats, std::vector<std::size_t> refused = {}) {
        source.cameras.push_back({{"Front", "cam0"}, std::move(formats), std::move(refused), "", 0});
        return source.cameras.back();
    }
};

TEST_F(ReaderTest, OpensTheLargestAcceptedFormat) {
    struct Case {
        const char* name;
        std::vector<std::size_t> refused;
        std::vector<std::string> calls;
        std::uint32_t width;
    };
    const std::vector<Case> cases{
        {"accepted", {}, {"open cam0", "select 1", "start"}, 1920},
        {"RGB output refused: falls back", {1}, {"open cam0", "select 1", "select 0", "start"}, 1280},
    };
    for (const Case& c : cases) {
        source = SyntheticCamera{};
        camera({{1280, 720}, {1920, 1080}}, c.refused);
        auto opened = reader();
        opened->startReader(source.cameras[0].device);
        EXPECT_EQ(source.calls(), c.calls) << c.name;
        ASSERT_TRUE(source.deliverFrame(7)) << c.name;
        const auto frame = latest(*opened->state());
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(frame->width, c.width) << c.name;
        EXPECT_EQ(frame->pixels.size(), std::size_t{frame->width} * frame->height * 4) << c.name;
    }
}

TEST_F(ReaderTest, RefusesCamerasItCannotUse) {
    camera({{20000, 20000}, {640, 480}}, {1});
    source.cameras.push_back({{"Busy", "cam1"}, {{640, 480}}, {}, "Device or resource busy", 0});
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { reader()->startReader(source.cameras[0].device); }),
              "The camera has no supported RGB photo/preview format.");
    EXPECT_EQ(source.calls(), (std::vector<std::string>{"open cam0", "select 1"}));  // 400 MP never tried
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { reader()->startReader(source.cameras[1].device); }),
              "Open camera failed (Device or resource busy)" + advice);
    EXPECT_FALSE(source.streaming());
}

// A format is known to deliver RGB frames only once one arrives: one that
// gives no picture or fails before its first frame is given up for the next
// candidate; after a frame, failures end the stream as usual.
TEST_F(ReaderTest, AFormatThatDeliversNothingUsableFallsBack) {
    struct Case {
        const char* name;
        std::vector<std::size_t> refused;
        std::function<void(Reader&)> events;
        std::vector<std::string> calls;
        std::uint32_t width;  // of the latest frame; 0 for none
        std::string error;
    };
    const std::vector<std::string> opened{"open cam0", "select 1", "start"};
    const auto plus = [&](std::vector<std::string> more) {
        auto all = opened;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::string none = "The camera has no supported RGB photo/preview format.";
    const std::vector<Case> cases{
        {"first sample without a picture", {},
         [&](Reader& r) { source.deliver(nullptr); r.fallBack(); },
         plus({"stop", "select 0", "start"}), 1280, ""},
        {"camera failure before the first frame, next format refused", {0},
         [&](Reader& r) { source.fail("system error 5"); r.fallBack(); },
         plus({"stop", "select 0", "select 2", "start"}), 640, ""},
        {"nothing to fall back from", {},
         [&](Reader& r) { r.fallBack(); }, opened, 1920, ""},
        {"failure after a frame ends the stream", {},
         [&](Reader& r) { source.deliverFrame(7); source.fail("system error 5"); r.fallBack(); },
         opened, 1920, "Camera frame failed (system error 5)" + advice},
        {"no picture after a frame is skipped", {},
         [&](Reader& r) { source.deliverFrame(7); now += 100; source.deliver(nullptr); r.fallBack(); },
         opened, 1920, ""},
        {"every format unusable", {0},
         [&](Reader& r) { source.deliver(nullptr); r.fallBack(); source.fail("system error 5"); r.fallBack(); },
         plus({"stop", "select 0", "select 2", "start", "stop"}), 0, none},
    };
    for (const Case& c : cases) {
        source = SyntheticCamera{};
        camera({{1280, 720}, {1920, 1080}, {640, 480}}, c.refused);
        auto reading = reader();
        reading->startReader(source.cameras[0].device);
        c.events(*reading);
        EXPECT_EQ(source.calls(), c.calls) << c.name;
        now += 100;
        source.deliverFrame(9);
        const auto frame = latest(*reading->state());
        EXPECT_EQ(frame ? frame->width : 0, c.width) << c.name;
        EXPECT_EQ(error(*reading->state()), c.error) << c.name;
        EXPECT_EQ(source.streaming(), c.width != 0) << c.name;
    }
}

TEST(CameraRowCopy, CopiesRowsTopFirstForAnyStride) {
    // Rows of 2 pixels (8 bytes); row r filled with r + 1, padding with 0xEE.
    const auto buffer = [](std::size_t step, std::size_t rows, bool bottomUp) {
        std::vector<std::uint8_t> bytes(step * rows, 0xEE);
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t at = (bottomUp ? rows - 1 - r : r) * step;
            std::fill_n(bytes.begin() + static_cast<long>(at), 8, static_cast<std::uint8_t>(r + 1));
        }
        return bytes;
    };
    std::vector<std::uint8_t> unpaddedEnd = buffer(12, 3, false);
    unpaddedEnd.resize(unpaddedEnd.size() - 4);
    struct Case {
        const char* name;
        std::int64_t stride;
        std::vector<std::uint8_t> bytes;
        bool copied;
    };
    const std::vector<Case> cases{
        {"packed rows", 8, buffer(8, 3, false), true},
        {"padded rows", 12, buffer(12, 3, false), true},
        {"bottom-up rows", -12, buffer(12, 3, true), true},
        {"last row without padding", 12, unpaddedEnd, true},
        {"buffer one byte short", 8, std::vector<std::uint8_t>(23, 1), false},
        {"stride shorter than a row", 4, buffer(8, 3, false), false},
        {"bottom-up and short", -12, std::vector<std::uint8_t>(27, 1), false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> target(24, 0);
        EXPECT_EQ(pole::camera::copyRows(target.data(), c.bytes.data(), c.bytes.size(), 2, 3, c.stride), c.copied)
            << c.name;
        if (!c.copied) continue;
        for (std::size_t r = 0; r < 3; ++r) {
            EXPECT_EQ(std::vector<std::uint8_t>(target.begin() + static_cast<long>(r * 8),
                                                target.begin() + static_cast<long>(r * 8 + 8)),
                      std::vector<std::uint8_t>(8, static_cast<std::uint8_t>(r + 1)))
                << c.name << " row " << r;
        }
    }
}

struct FrameHandlerTest : ::testing::Test {
    std::shared_ptr<StreamState> state = std::make_shared<StreamState>();
    std::uint64_t now = 5000;
    FrameHandler handler{state, CameraOutput{2, 2, 0}, [this] { return now; }};

    void deliver(std::uint8_t shade, std::int32_t stride = 0) {
        const auto pixels = syntheticPixels(2, 2, shade, stride);
        const CameraBuffer buffer{pixels.data(), pixels.size(), false, 0};
        handler.sample(&buffer);
    }
    std::uint8_t shownShade() {
        const auto frame = latest(*state);
        return frame ? frame->pixels[0] : 0;
    }
};

TEST_F(FrameHandlerTest, CopiesAtMostOneFrameEvery32Milliseconds) {
    struct Step {
        std::uint64_t at;
        std::uint8_t shade;
        std::uint8_t shown;
    };
    const std::vector<Step> steps{{5000, 10, 10}, {5020, 20, 10}, {5032, 30, 10}, {5033, 40, 40}, {5100, 50, 50}};
    for (const Step& step : steps) {
        now = step.at;
        // The camera asks first, so that it converts only what is taken.
        EXPECT_EQ(handler.wantsSample(), step.shade == step.shown) << "at " << step.at;
        deliver(step.shade);
        EXPECT_EQ(shownShade(), step.shown) << "at " << step.at;
    }
    handler.sample(nullptr);  // a sample without a picture changes nothing
    EXPECT_EQ(shownShade(), 50);
    EXPECT_EQ(state->lastFrameTick.load(), 5100U);
}

// Peak resident memory of this process in KiB, from /proc/self/status.
long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return -1;
}

// A buffer too short for its large format is refused before memory for
// the whole frame is taken (256 MB here).
TEST_F(FrameHandlerTest, AShortBufferOfALargeFormatTakesNoFrameMemory) {
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";  // the peak starts again from the current size
    }
    const long before = peakKilobytes();
    if (before < 0) GTEST_SKIP() << "no peak memory figure";
    handler.formatChanged(CameraOutput{8000, 8000, 0});
    const std::vector<std::uint8_t> pixels(64, 1);
    const CameraBuffer buffer{pixels.data(), pixels.size(), false, 0};
    handler.sample(&buffer);
    EXPECT_EQ(state->error, "Camera returned an incomplete frame.");
    EXPECT_LT(peakKilobytes() - before, 64 * 1024) << "KiB taken for a refused frame";
}

TEST_F(FrameHandlerTest, AFormatChangeAppliesToTheNextCopy) {
    handler.formatChanged(CameraOutput{3, 2, -16});
    const auto pixels = syntheticPixels(3, 2, 9, -16);
    const CameraBuffer buffer{pixels.data(), pixels.size(), false, 0};
    handler.sample(&buffer);
    const auto frame = latest(*state);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 3U);
    EXPECT_EQ(frame->height, 2U);
    EXPECT_EQ(frame->pixels, syntheticPixels(3, 2, 9));
}

TEST(CameraStreamErrors, AFailureEndsTheStreamAndKeepsTheLastFrame) {
    struct Case {
        const char* name;
        std::function<void(FrameHandler&)> failure;
        std::string error;
    };
    const auto buffer = [](FrameHandler& handler, std::size_t length, bool locked, std::int64_t pitch) {
        const std::vector<std::uint8_t> pixels(64, 1);
        const CameraBuffer sample{pixels.data(), length, locked, pitch};
        handler.sample(&sample);
    };
    const std::vector<Case> cases{
        {"status failure", [](FrameHandler& h) { h.failed("system error 5"); },
         "Camera frame failed (system error 5)" + advice},
        {"end of stream", [](FrameHandler& h) { h.ended(); }, "Camera disconnected or stopped."},
        {"short buffer", [&](FrameHandler& h) { buffer(h, 15, false, 0); }, "Camera returned an incomplete frame."},
        {"short locked buffer", [&](FrameHandler& h) { buffer(h, 15, true, 8); },
         "Camera returned an incomplete frame."},
        {"pitch below a row", [&](FrameHandler& h) { buffer(h, 64, true, -7); }, "Invalid camera frame stride."},
        {"size without pixels", [&](FrameHandler& h) { h.formatChanged({0, 2, 0}); buffer(h, 64, false, 0); },
         "Unsupported camera frame dimensions."},
        {"over 100 megapixels", [&](FrameHandler& h) { h.formatChanged({10001, 10000, 0}); buffer(h, 64, false, 0); },
         "Unsupported camera frame dimensions."},
    };
    for (const Case& c : cases) {
        auto state = std::make_shared<StreamState>();
        std::uint64_t now = 100;
        FrameHandler handler(state, CameraOutput{2, 2, 0}, [&] { return now; });
        const auto first = syntheticPixels(2, 2, 3);
        const CameraBuffer good{first.data(), first.size(), false, 0};
        handler.sample(&good);
        now += 100;
        c.failure(handler);
        EXPECT_EQ(error(*state), c.error) << c.name;
        ASSERT_TRUE(latest(*state)) << c.name;
        EXPECT_EQ(latest(*state)->pixels, first) << c.name;
        // Nothing more is taken once the stream has failed.
        now += 100;
        handler.formatChanged({2, 2, 0});
        const auto later = syntheticPixels(2, 2, 80);
        const CameraBuffer next{later.data(), later.size(), false, 0};
        handler.sample(&next);
        handler.ended();
        EXPECT_EQ(latest(*state)->pixels, first) << c.name;
        EXPECT_EQ(error(*state), c.error) << c.name;
    }
}

TEST_F(ReaderTest, ClosingStopsTheCameraAndDropsLateSamples) {
    camera({{64, 48}});
    auto opened = reader();
    opened->startReader(source.cameras[0].device);
    std::weak_ptr<StreamState> state = opened->state();
    std::atomic<bool> running{true};
    std::atomic<int> delivered{0};
    // Frames keep arriving from the camera's own thread while it is closed.
    std::thread camera([&] {
        std::uint8_t shade = 0;
        while (running.load()) {
            now += 40;
            if (source.deliverFrame(shade++)) delivered.fetch_add(1);
        }
    });
    EXPECT_TRUE(pollUntil([&] { return delivered.load() > 3; }, std::chrono::seconds(10)));
    opened.reset();
    const int atClose = delivered.load();
    EXPECT_FALSE(source.streaming());
    EXPECT_TRUE(state.expired());
    EXPECT_EQ(source.calls().back(), "stop");
    EXPECT_FALSE(source.deliverFrame(1));
    running = false;
    camera.join();
    EXPECT_LE(delivered.load(), atClose + 1);  // at most the one being handled at the close
}

TEST(CameraStopFlag, AStoppedStreamTakesNothing) {
    auto state = std::make_shared<StreamState>();
    FrameHandler handler(state, CameraOutput{2, 2, 0}, [] { return std::uint64_t{100}; });
    state->stop = true;
    const auto pixels = syntheticPixels(2, 2, 3);
    const CameraBuffer buffer{pixels.data(), pixels.size(), false, 0};
    handler.sample(&buffer);
    handler.ended();
    EXPECT_FALSE(latest(*state));
    EXPECT_EQ(error(*state), "");
    state.reset();
    handler.sample(&buffer);  // the state is gone: nothing to do, no crash
}

}  // namespace
