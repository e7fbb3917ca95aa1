// Times the camera photo: encoding a 12-megapixel (4000 x 3000) frame as a
// JPEG at quality 95, against libjpeg-turbo encoding the same pixels in the
// same process: the frame's own rows (blue, green, red, unused) handed to
// the library as they are, its default 4:2:0 sampling at quality 95, into
// memory. The goal is within 1.2 times that.
//
// The two are run in turns, 9 times each, so that other work on the machine
// weighs on both alike; each figure is the median of its runs. The camera's
// time includes checking the frame and the JPEG and growing its output;
// like the baseline, it leaves dropping the fourth byte of each pixel to
// the library's colour conversion.
//
// usage: bench_camera_jpeg

#include "BenchSupport.h"
#include "Devices/JpegEncoder.h"

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// A camera-like picture: smooth shading, a few edges and sensor noise.
pole::camera::Frame cameraFrame(std::uint32_t width, std::uint32_t height) {
    pole::camera::Frame frame{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    std::mt19937 random(95);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &frame.pixels[(std::size_t{y} * width + x) * 4];
            const double wave = 40 * std::sin(x / 90.0) * std::cos(y / 70.0);
            const int edge = ((x / 500 + y / 400) % 2) * 50;
            const int base[3] = {static_cast<int>(60 + y * 120 / height + wave) + edge,
                                 static_cast<int>(80 + x * 100 / width - wave),
                                 static_cast<int>(150 - wave / 2) + edge / 2};
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise(random), 0, 255));
            p[3] = 255;
        }
    }
    return frame;
}

// libjpeg-turbo on the frame's rows as they are, at quality 95; the size of
// the JPEG. Library errors end the process (the default error handler).
std::size_t libjpegTurbo(const pole::camera::Frame& frame) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* output = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &output, &size);
    info.image_width = frame.width;
    info.image_height = frame.height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = std::size_t{frame.width} * 4;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(frame.pixels.data()) + rowBytes * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(output);
    return size;
}

}  // namespace

int main() {
    const pole::camera::Frame frame = cameraFrame(4000, 3000);

    std::vector<double> encoderRuns, libraryRuns;
    std::size_t photoBytes = 0, libraryBytes = 0;
    for (int run = 0; run < 9; ++run) {
        encoderRuns.push_back(norv::bench::seconds([&] { photoBytes = pole::camera::encodeJpeg(frame).data.size(); }));
        libraryRuns.push_back(norv::bench::seconds([&] { libraryBytes = libjpegTurbo(frame); }));
    }
    const double encoder = norv::bench::median(encoderRuns), library = norv::bench::median(libraryRuns);
    fmt::print("libjpeg-turbo, BGRX rows, quality 95, 4000 x 3000: {:7.1f} ms  ({} bytes)\n", library * 1e3,
               libraryBytes);
    fmt::print("camera photo at quality 95, 4000 x 3000:           {:7.1f} ms  ({} bytes)\n", encoder * 1e3,
               photoBytes);
    norv::bench::printGoal("camera photo / libjpeg-turbo", encoder / library, true, 1.2);
    return 0;
}
