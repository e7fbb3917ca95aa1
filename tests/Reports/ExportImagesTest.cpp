/*
 * Checks how an image source key of a record becomes a typed image. A photo stored in the database
 * for that slot comes first, then the media file whose path the record holds, and otherwise there
 * is no image. StoredPhotos answers from the database which record and slot pairs hold a photo,
 * and passing it to imageSource must not change any result. The tests build a real database and
 * media folder in a temporary directory and vary the records' path fields.
 */
#include "Reports/ExportImages.h"

#include "ReportsTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace pole::exports;
using norv::test::refusalOf;
using norv::test::jpegBytes;
using norv::test::pngBytes;

// Creates the parent folders first, since media/<id> does not exist yet. The string is built from
// iterators and not from a pointer, so a zero byte would not cut the content short.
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
    // A valid PNG next to the media folder, so the refusals that name it below come from its place
    // and not from its content.
    writeBytes(dir / "outside.png", pngBytes(4));
    database.savePhoto(record, 1, {"image/jpeg", jpegBytes(9)});
    record.fields["photo1"] = (media / "photo-a.bin").string();
    // The same PNG is named for slots 1 and 2. Slot 1 still yields the JPEG saved above, while
    // slot 2 has no stored photo and reads the file.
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
    // Without a stored photo or a path the answer is an empty optional, not an error. Only a key
    // that is no image source at all throws.
    EXPECT_EQ(imageSource(database, record, "image_2"), std::nullopt);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { imageSource(database, record, "notes"); }), "Not an image export source.");

    struct Refusal {
        std::string path;
        std::string expected;
    };
    // The third path climbs two levels from media/<id> and reaches the existing outside.png, so a
    // path must be resolved before its place is judged. A file outside gets the same message as a
    // missing one. The byte FF never occurs in UTF-8, and that path is refused for its text.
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

TEST(ExportImages, StoredPhotosAreKnownPerRecordAndSlot) {
    norv::test::TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    std::vector<pole::Inspection> records;
    for (int i = 0; i < 4; ++i) records.push_back(database.createInspection());
    database.savePhoto(records[0], 1, {"image/jpeg", jpegBytes(1)});
    database.savePhoto(records[2], 2, {"image/png", pngBytes(2)});
    database.savePhoto(records[2], 3, {"image/jpeg", jpegBytes(3)});
    database.savePhoto(records[3], 1, {"image/jpeg", jpegBytes(4)});
    // The photo is saved and then removed, so a slot that once held one must count as empty. The
    // returned record replaces the old copy.
    records[3] = database.deletePhoto(records[3], 1);
    const fs::path file = dir / "media" / "photo.bin";
    writeBytes(file, pngBytes(5));
    records[1].fields["photo2"] = file.string();  // a file, no stored photo
    records[2].fields["photo2"] = file.string();  // the stored photo wins

    // Built after the last save and deletion, so that it describes the state the table below
    // expects.
    const StoredPhotos stored(database);
    // One row per record and one column per slot. Slots count from 1, hence the slot - 1 in the
    // lookup.
    const bool expected[4][3] = {{true, false, false}, {false, false, false}, {false, true, true}, {false, false, false}};
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (int slot = 1; slot <= 3; ++slot) {
            EXPECT_EQ(stored.has(records[r].id, slot), expected[r][slot - 1]) << r << " " << slot;
            const std::string source = "image_" + std::to_string(slot);
            EXPECT_EQ(imageSource(database, records[r], source, stored), imageSource(database, records[r], source))
                << r << " " << source;
        }
    }
    // StoredPhotos reports nothing for this slot, and imageSource must still go on to the file
    // instead of returning no image.
    EXPECT_EQ(imageSource(database, records[1], "image_2", stored), (pole::Photo{"image/png", pngBytes(5)}));
    // An id beyond the last record is simply answered with false.
    EXPECT_FALSE(stored.has(records.back().id + 1, 1));
}

}  // namespace
