#include "Devices/JpegEncoder.h"

#include <turbojpeg.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace pole::camera {

namespace {

struct CompressorCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct BufferFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

[[noreturn]] void encoderFailure(const char* step, void* handle) {
    throw std::runtime_error(cameraFailure(step, tjGetErrorStr2(handle)));
}

}  // namespace

std::vector<std::uint8_t> bgrPixels(const Frame& frame) {
    const std::uint64_t bytes = std::uint64_t{frame.width} * frame.height * 4;
    if (frame.width == 0 || frame.height == 0 || bytes >= 0xFFFFFFFFULL || frame.pixels.size() != bytes) {
        throw std::runtime_error("Invalid camera frame.");
    }
    std::vector<std::uint8_t> bgr(bytes / 4 * 3);
    const std::uint8_t* from = frame.pixels.data();
    std::uint8_t* to = bgr.data();
    for (std::uint64_t pixel = 0; pixel < bytes / 4; ++pixel, from += 4, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
    return bgr;
}

Photo encodeJpeg(const Frame& frame, std::size_t limit) {
    const std::vector<std::uint8_t> bgr = bgrPixels(frame);
    const std::unique_ptr<void, CompressorCloser> compressor(tjInitCompress());
    if (!compressor) encoderFailure("JPEG encoder", nullptr);
    unsigned char* output = nullptr;
    unsigned long size = 0;
    const int width = static_cast<int>(frame.width);
    const int height = static_cast<int>(frame.height);
    const int failed = tjCompress2(compressor.get(), bgr.data(), width, width * 3, height, TJPF_BGR, &output, &size,
                                   TJSAMP_420, 95, 0);
    const std::unique_ptr<unsigned char, BufferFree> owned(output);
    if (failed != 0) encoderFailure("JPEG pixels", compressor.get());
    if (size > limit) throw std::runtime_error("Camera JPEG exceeds 100 MB.");
    if (size < 4 || output[0] != 0xFF || output[1] != 0xD8) throw std::runtime_error("Incomplete camera JPEG.");
    return Photo{"image/jpeg", std::vector<std::uint8_t>(output, output + size)};
}

}  // namespace pole::camera
