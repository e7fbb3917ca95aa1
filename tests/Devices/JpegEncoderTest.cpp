#include "Devices/JpegEncoder.h"
#include "Records/RecordPhotos.h"
#include "SyntheticCamera.h"
#include "TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace norv::test;
using pole::camera::Frame;

// A frame of colour bars: eight columns of fully saturated colours, the
// fourth byte of each pixel varying.
Frame bars(std::uint32_t width, std::uint32_t height) {
    Frame frame{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned bar = x * 8 / width;
            std::uint8_t* p = &frame.pixels[(std::size_t{y} * width + x) * 4];
            p[0] = (bar & 1) ? 255 : 0;
            p[1] = (bar & 2) ? 255 : 0;
            p[2] = (bar & 4) ? 255 : 0;
            p[3] = static_cast<std::uint8_t>(x * 7 + y);
        }
    }
    return frame;
}

// What libjpeg-turbo's cjpeg writes at -quality 95 from the frame's blue,
// green and red bytes, as a PPM of red, green, blue.
std::string cjpegOf(const Frame& frame) {
    std::string ppm = "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        ppm += {static_cast<char>(frame.pixels[i + 2]), static_cast<char>(frame.pixels[i + 1]),
                static_cast<char>(frame.pixels[i])};
    }
    const TempDir folder;
    writeFile(folder / "frame.ppm", ppm);
    const CommandResult reference = runCommand("cjpeg -quality 95 " + shellQuote((folder / "frame.ppm").string()));
    EXPECT_EQ(reference.exitCode, 0);
    return reference.output;
}

std::string bytesOf(const pole::Photo& photo) { return std::string(photo.data.begin(), photo.data.end()); }

TEST(CameraJpeg, WritesBlueGreenRedWithoutTheFourthByte) {
    const Frame frame{2, 1, {10, 20, 30, 255, 40, 50, 60, 0}};
    const std::string photo = bytesOf(pole::camera::encodeJpeg(frame));
    EXPECT_TRUE(photo == cjpegOf(frame));
    // Other fourth bytes, the same photo.
    EXPECT_TRUE(bytesOf(pole::camera::encodeJpeg(Frame{2, 1, {10, 20, 30, 0, 40, 50, 60, 7}})) == photo);
}

TEST(CameraJpeg, RefusesFramesWhoseSizeAndPixelsDisagree) {
    struct Case {
        const char* name;
        Frame frame;
    };
    const std::vector<Case> cases{
        {"no width", Frame{0, 1, {}}},
        {"no height", Frame{1, 0, {}}},
        {"one byte short", Frame{2, 1, std::vector<std::uint8_t>(7)}},
        {"one byte over", Frame{2, 1, std::vector<std::uint8_t>(9)}},
        {"4 GB of pixels", Frame{32768, 32768, std::vector<std::uint8_t>(4)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::camera::encodeJpeg(c.frame); }), "Invalid camera frame.")
            << c.name;
    }
}

TEST(CameraJpeg, EncodesTheWholeFrameAsAJpegPhoto) {
    const Frame frame = bars(320, 240);
    const pole::Photo photo = pole::camera::encodeJpeg(frame);
    EXPECT_EQ(photo.mime, "image/jpeg");
    ASSERT_GE(photo.data.size(), 2U);
    EXPECT_EQ(photo.data[0], 0xFF);
    EXPECT_EQ(photo.data[1], 0xD8);
    EXPECT_TRUE(pole::photoSignatureMatches(photo));

    const QImage decoded = QImage::fromData(photo.data.data(), static_cast<int>(photo.data.size()), "JPEG");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.size(), QSize(320, 240));
    // Quality 95 keeps the middle of each bar close to its colour.
    for (int bar = 0; bar < 8; ++bar) {
        const QColor seen = decoded.pixelColor(bar * 40 + 20, 120);
        EXPECT_NEAR(seen.blue(), (bar & 1) ? 255 : 0, 12) << "bar " << bar;
        EXPECT_NEAR(seen.green(), (bar & 2) ? 255 : 0, 12) << "bar " << bar;
        EXPECT_NEAR(seen.red(), (bar & 4) ? 255 : 0, 12) << "bar " << bar;
    }

    // libjpeg-turbo's own tools read it as the same size, and write the same
    // file from the same pixels at -quality 95; more rows than the encoder
    // hands over at a time, the last band short.
    const TempDir folder;
    writeFile(folder / "photo.jpg", bytesOf(photo));
    const CommandResult header =
        runCommand("djpeg -pnm " + shellQuote((folder / "photo.jpg").string()) + " | head -c 11");
    EXPECT_EQ(header.output, "P6\n320 240\n");
    EXPECT_TRUE(cjpegOf(frame) == bytesOf(photo));
    const Frame odd = bars(33, 37);
    EXPECT_TRUE(cjpegOf(odd) == bytesOf(pole::camera::encodeJpeg(odd)));
}

TEST(CameraJpeg, RefusesAJpegOverTheLimit) {
    const Frame frame = bars(64, 48);
    const std::size_t size = pole::camera::encodeJpeg(frame).data.size();
    EXPECT_EQ(pole::camera::encodeJpeg(frame, size).data.size(), size);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::camera::encodeJpeg(frame, size - 1); }),
              "Camera JPEG exceeds 100 MB.");
}

}  // namespace
