#include "Reports/ExportImages.h"

#include "ReportsTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace pole::exports;
using norv::test::refusalOf;
using norv::test::jpegBytes;
using norv::test::pngBytes;

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    norv::test::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

TEST(ExportImages, StoredPhotoFirstThenTheNamedMediaFile) {
    norv::test::TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    pole::Inspection record = database.createInspection();
    const fs::path media = dir / "media" / std::to_string(record.id);
    writeBytes(media / "photo-a.bin", pngBytes(1));
    writeBytes(media / "photo-b.jpg", jpegBytes(2));
    writeBytes(media / "drawing.bin", {'B', 'M', 3});
    writeBytes(dir / "outside.png", pngBytes(4));
    database.savePhoto(record, 1, {"image/jpeg", jpegBytes(9)});
    record.fields["photo1"] = (media / "photo-a.bin").string();
    record.fields["photo2"] = (media / "photo-a.bin").string();
    record.fields["photo3"] = (media / "photo-b.jpg").string();
    record.fields["drawing_path"] = (media / "drawing.bin").string();

    struct Case {
        std::string source;
        std::optional<pole::Photo> expected;
    };
    const Case cases[] = {
        {"image_1", pole::Photo{"image/jpeg", jpegBytes(9)}},  // the stored photo wins over the file
        {"image_2", pole::Photo{"image/png", pngBytes(1)}},    // type from the bytes, not the name
        {"image_3", pole::Photo{"image/jpeg", jpegBytes(2)}},
        {"decay_diagram", pole::Photo{"image/bmp", {'B', 'M', 3}}},
    };
    for (const Case& c : cases) EXPECT_EQ(imageSource(database, record, c.source), c.expected) << c.source;

    record.fields.erase("photo2");
    EXPECT_EQ(imageSource(database, record, "image_2"), std::nullopt);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { imageSource(database, record, "notes"); }), "Not an image export source.");

    struct Refusal {
        std::string path;
        std::string expected;
    };
    const Refusal refusals[] = {
        {(dir / "outside.png").string(), "A referenced image/drawing file is missing or unreadable."},
        {(media / "gone.png").string(), "A referenced image/drawing file is missing or unreadable."},
        {(media / ".." / ".." / "outside.png").string(), "A referenced image/drawing file is missing or unreadable."},
        {(media / "bad\xFF.png").string(), "Invalid UTF-8 export text."},
    };
    for (const Refusal& r : refusals) {
        record.fields["photo3"] = r.path;
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { imageSource(database, record, "image_3"); }), r.expected) << r.path;
    }
}

}  // namespace
