/*
 * Checks readImageFile on real files in a temporary folder: which type it takes from the content,
 * the exact size limit, and how it fails. Refused content is expected as a runtime_error with a
 * text for the user, while a path that cannot be read must give a system_error carrying the errno.
 */
#include "Documentation/ImageFile.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

using namespace norv::test;

// The lengths are given because both literals contain zero bytes, at which a plain C string would
// end.
const std::string jpegStart("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
const std::string pngStart("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);

std::string encoded(const char* format) {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes.toStdString();
}

// Encoded once at start-up and shared by the tests, which append to these bytes or cut them short.
const std::string jpeg = encoded("JPEG");
const std::string png = encoded("PNG");

TEST(ImageFile, TakesItsTypeFromTheContent) {
    struct Case {
        const char* name;
        std::string content;
        std::string outcome;  // the type taken, else the refusal (empty: not a picture)
    };
    const std::string damaged = "Select a valid JPG or PNG image no larger than 100 MB.";
    const std::vector<Case> cases{
        {"photo.jpg", jpeg + "trailing bytes", "image/jpeg"},
        {"photo.JPEG", jpeg, "image/jpeg"},
        {"picture.png", png, "image/png"},
        {"png-named.jpg", png, "image/png"},
        {"jpeg-named.png", jpeg, "image/jpeg"},
        {"notes.png", "just some text", ""},
        {"anim.png", "GIF89a\x01\x00", ""},
        {"empty.jpg", "", ""},
        // A valid signature followed by damage is no image.
        {"garbage.jpg", jpegStart + std::string(4096, '\x5A'), damaged},
        {"cut.jpg", jpeg.substr(0, 20), damaged},
        {"garbage.png", pngStart + std::string(64, '\x5A'), damaged},
        {"cut.png", png.substr(0, 20), damaged},
    };
    const TempDir folder;
    for (const Case& c : cases) {
        writeFile(folder / c.name, c.content);
        // An outcome that is not a type is a refusal: notes.png has an empty one and expects the
        // "Select a JPG or PNG image." text, while cut.png expects the text in `damaged`.
        if (!c.outcome.starts_with("image/")) {
            EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::readImageFile(folder / c.name); }),
                      c.outcome.empty() ? "Select a JPG or PNG image." : c.outcome)
                << c.name;
            continue;
        }
        const pole::Photo photo = pole::readImageFile(folder / c.name);
        EXPECT_EQ(photo.mime, c.outcome) << c.name;
        // The bytes must come back exactly as written, including the text trailing the JPEG in
        // photo.jpg, so re-encoding the image would fail here.
        EXPECT_EQ(std::string(photo.data.begin(), photo.data.end()), c.content) << c.name;
    }
}

TEST(ImageFile, TakesFilesUpTo100MegabytesExactly) {
    const TempDir folder;
    const auto file = folder / "large.jpg";
    writeFile(file, jpeg);
    std::filesystem::resize_file(file, 104'857'600);  // zeros after the image's end
    const pole::Photo photo = pole::readImageFile(file);
    EXPECT_EQ(photo.data.size(), 104'857'600U);
    EXPECT_EQ(photo.mime, "image/jpeg");

    // One byte more turns the file just accepted into a refused one.
    std::filesystem::resize_file(file, 104'857'601);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::readImageFile(file); }), "Image exceeds the 100 MB limit.");
}

TEST(ImageFile, ReportsFilesItCannotReadWithTheirErrno) {
    const TempDir folder;
    std::filesystem::create_directory(folder / "folder.png");
    struct Case {
        std::filesystem::path path;
        int error;
    };
    // /dev/null exists and can be opened but is not a regular file, and is expected to give
    // EINVAL; a folder gives EISDIR in spite of its .png name.
    for (const Case& c : {Case{folder / "missing.jpg", ENOENT}, Case{folder / "folder.png", EISDIR},
                          Case{"/dev/null", EINVAL}}) {
        try {
            pole::readImageFile(c.path);
            // Without this, a path that was read without an exception would pass unnoticed.
            ADD_FAILURE() << c.path << " was read";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error) << c.path;
        }
    }
}

}  // namespace
