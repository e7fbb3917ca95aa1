/*
 * Checks that readDrawingImage goes by a file's content rather than its extension, and that
 * unreadable paths raise a runtime_error with a reason.
 */
#include "Documentation/DrawingImage.h"
#include "TestSupport.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using norv::test::TempDir;

TEST(DrawingImage, DecodesByContent) {
    TempDir folder;
    QImage drawing(40, 20, QImage::Format_RGB32);
    drawing.fill(QColor(0, 128, 255));
    // A PNG under a JPEG name is still read as PNG.
    ASSERT_TRUE(drawing.save(QString::fromStdString((folder / "A1.jpg").string()), "PNG"));

    const QImage read = pole::readDrawingImage(folder / "A1.jpg");
    EXPECT_EQ(read.size(), QSize(40, 20));
    // PNG is lossless, so the colour can be compared exactly.
    EXPECT_EQ(read.pixelColor(10, 10), QColor(0, 128, 255));
}

TEST(DrawingImage, FailuresCarryTheReason) {
    TempDir folder;
    norv::test::writeFile(folder / "A2.png", "not an image at all");
    // A directory exists under its image name but holds no image data, unlike the missing path.
    std::filesystem::create_directory(folder / "A3.png");

    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { pole::readDrawingImage(folder / "missing.png"); }),
              "No such file or directory");
    for (const char* name : {"A2.png", "A3.png"}) {
        const std::string reason =
            norv::test::refusalOf<std::runtime_error>([&] { pole::readDrawingImage(folder / name); });
        // The wording is left open here; a non-empty reason other than "(no error)" is enough.
        EXPECT_NE(reason, "(no error)") << name;
        EXPECT_FALSE(reason.empty()) << name;
    }
}

}  // namespace
