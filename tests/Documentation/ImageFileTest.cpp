#include "Documentation/ImageFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

using namespace norv::test;

const std::string jpegStart("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
const std::string pngStart("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16);

TEST(ImageFile, TakesItsTypeFromTheContent) {
    struct Case {
        const char* name;
        std::string content;
        std::string mime;
    };
    const std::vector<Case> cases{
        {"photo.jpg", jpegStart + "rest", "image/jpeg"},
        {"photo.JPEG", jpegStart, "image/jpeg"},
        {"picture.png", pngStart, "image/png"},
        {"png-named.jpg", pngStart + "rest", "image/png"},
        {"jpeg-named.png", jpegStart, "image/jpeg"},
        {"notes.png", "just some text", ""},
        {"anim.png", "GIF89a\x01\x00", ""},
        {"empty.jpg", "", ""},
    };
    const TempDir folder;
    for (const Case& c : cases) {
        writeFile(folder / c.name, c.content);
        if (c.mime.empty()) {
            EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::readImageFile(folder / c.name); }),
                      "Select a JPG or PNG image.")
                << c.name;
            continue;
        }
        const pole::Photo photo = pole::readImageFile(folder / c.name);
        EXPECT_EQ(photo.mime, c.mime) << c.name;
        EXPECT_EQ(std::string(photo.data.begin(), photo.data.end()), c.content) << c.name;
    }
}

TEST(ImageFile, TakesFilesUpTo100MegabytesExactly) {
    const TempDir folder;
    const auto file = folder / "large.jpg";
    writeFile(file, jpegStart);
    std::filesystem::resize_file(file, 104'857'600);
    const pole::Photo photo = pole::readImageFile(file);
    EXPECT_EQ(photo.data.size(), 104'857'600U);
    EXPECT_EQ(photo.mime, "image/jpeg");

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
    for (const Case& c : {Case{folder / "missing.jpg", ENOENT}, Case{folder / "folder.png", EISDIR},
                          Case{"/dev/null", EINVAL}}) {
        try {
            pole::readImageFile(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error) << c.path;
        }
    }
}

}  // namespace
