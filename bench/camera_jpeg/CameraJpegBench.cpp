// Times the camera photo: encoding a 12-megapixel (4000 x 3000) frame as a
// JPEG at quality 95, against libjpeg-turbo's own cjpeg at -quality 95 on
// the same pixels (as a PPM file) in the same run. The goal is within 1.2
// times cjpeg.
//
// The two are run in turns, 9 times each, so that other work on the machine
// weighs on both alike; each figure is the median of its runs. cjpeg's time
// includes starting it and reading its input, which the camera never pays;
// the encoder's includes dropping the fourth byte of each pixel.
//
// usage: bench_camera_jpeg [work folder]

#include "BenchSupport.h"
#include "Devices/JpegEncoder.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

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

// The frame as a binary PPM (red, green, blue).
void writePpm(const pole::camera::Frame& frame, const std::filesystem::path& target) {
    std::ofstream out(target, std::ios::binary);
    out << "P6\n" << frame.width << ' ' << frame.height << "\n255\n";
    std::vector<char> row(std::size_t{frame.width} * 3);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = &frame.pixels[(std::size_t{y} * frame.width + x) * 4];
            row[x * 3] = static_cast<char>(p[2]);
            row[x * 3 + 1] = static_cast<char>(p[1]);
            row[x * 3 + 2] = static_cast<char>(p[0]);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    if (!out) throw std::runtime_error("cannot write the PPM file");
}

void runCjpeg(const std::filesystem::path& input, const std::filesystem::path& output) {
    std::vector<std::string> words{"cjpeg", "-quality", "95", "-outfile", output.string(), input.string()};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "cjpeg", nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start cjpeg (libjpeg-turbo-progs)");
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("cjpeg failed");
    }
}

double median(std::vector<double> runs) {
    std::nth_element(runs.begin(), runs.begin() + static_cast<long>(runs.size() / 2), runs.end());
    return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = norv::bench::workFolder(argc, argv);
    const pole::camera::Frame frame = cameraFrame(4000, 3000);
    writePpm(frame, folder / "frame.ppm");

    std::vector<double> encoderRuns, cjpegRuns;
    std::size_t photoBytes = 0;
    for (int run = 0; run < 9; ++run) {
        encoderRuns.push_back(norv::bench::seconds([&] { photoBytes = pole::camera::encodeJpeg(frame).data.size(); }));
        cjpegRuns.push_back(norv::bench::seconds([&] { runCjpeg(folder / "frame.ppm", folder / "cjpeg.jpg"); }));
    }
    const double encoder = median(encoderRuns), cjpeg = median(cjpegRuns);
    fmt::print("cjpeg -quality 95, 4000 x 3000:         {:8.1f} ms  ({} bytes)\n", cjpeg * 1e3,
               std::filesystem::file_size(folder / "cjpeg.jpg"));
    fmt::print("camera photo at quality 95, 4000 x 3000: {:7.1f} ms  ({} bytes; {:.2f} x cjpeg; goal <= 1.2)\n",
               encoder * 1e3, photoBytes, encoder / cjpeg);
    return 0;
}
