/*
 * Checks how photos and drawing files get into a record's row, and which files on disk may be read
 * for it. The photo tests send short byte vectors through the save, delete, draft and completion
 * calls, then read the result back through the store or by plain SQL on the image columns. The
 * drawing tests set fields["drawing_path"], save the record and look at what arrived in
 * drawing_data. The last test needs no store: it builds folders and links and asks the path
 * functions directly.
 */
#include "RecordFields.h"
#include "Records/MediaPaths.h"
#include "Records/RecordPhotos.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using norv::test::fieldOf;
using norv::test::refusalOf;
using norv::test::StoreFixture;
using norv::test::TempDir;
using norv::test::writeFile;
using pole::Photo;

const std::vector<std::uint8_t> jpegStart = {0xFF, 0xD8, 0xFF, 0xE0};
const std::vector<std::uint8_t> pngStart = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The marker becomes the fifth and last byte, so photos that all pass the signature check can
// still be told apart. jpeg(3) is FF D8 FF E0 03; the tests find the 3 again with data.back() or,
// in SQL, with substr(...,5), which counts from 1.
Photo jpeg(std::uint8_t marker) {
    auto data = jpegStart;
    data.push_back(marker);
    return {"image/jpeg", data};
}

// A bad slot, type, signature and size are all refused with this one text, so a comparison with it
// cannot tell which check fired. A test case should therefore break a single rule.
constexpr const char* refusal = "Select a valid JPG or PNG image no larger than 100 MB.";

TEST(RecordPhotos, SavePhotoChecksSlotSizeAndSignature) {
    struct Case {
        const char* name;
        int slot;
        Photo photo;
        bool accepted;
    };
    // Three matching bytes are enough for a JPEG, while a PNG needs all eight. The type is
    // compared exactly, including case, and must agree with the bytes. The accepted rows together
    // use slots 1, 2 and 3.
    const std::vector<Case> cases = {
        {"jpeg", 1, {"image/jpeg", jpegStart}, true},
        {"png", 3, {"image/png", pngStart}, true},
        {"three-byte jpeg", 2, {"image/jpeg", {0xFF, 0xD8, 0xFF}}, true},
        {"two-byte jpeg", 1, {"image/jpeg", {0xFF, 0xD8}}, false},
        {"png labelled jpeg", 1, {"image/jpeg", pngStart}, false},
        {"jpeg labelled png", 1, {"image/png", jpegStart}, false},
        {"seven png bytes", 1, {"image/png", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}}, false},
        {"other type", 1, {"image/bmp", jpegStart}, false},
        {"type case", 1, {"image/JPEG", jpegStart}, false},
        {"slot 0", 0, {"image/jpeg", jpegStart}, false},
        {"slot 4", 4, {"image/jpeg", jpegStart}, false},
    };
    StoreFixture f;
    const auto record = f.db().createInspection();
    for (const auto& c : cases) {
        // refusalOf gives "(no error)" when the call throws nothing, so one comparison serves
        // accepted and refused rows alike.
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().savePhoto(record, c.slot, c.photo); }), c.accepted ? "(no error)" : refusal)
            << c.name;
        if (c.accepted) {
            EXPECT_EQ(f.db().photo(record.id, c.slot), c.photo) << c.name;
        }
    }
    // Reading is more lenient than saving: a slot outside 1 to 3, or an id without a row such as
    // 99, gives an empty answer instead of an exception.
    EXPECT_FALSE(f.db().photo(record.id, 0));
    EXPECT_FALSE(f.db().photo(record.id, 4));
    EXPECT_FALSE(f.db().photo(99, 1));
    EXPECT_FALSE(f.db().hasPhotoData(99, 1));
    EXPECT_FALSE(f.db().hasPhotoData(record.id, 0));
}

TEST(RecordPhotos, PhotoOfExactly100MegabytesIsAcceptedOneByteMoreIsNot) {
    StoreFixture f;
    const auto record = f.db().createInspection();
    // 100 * 1024 * 1024 is 104857600, so this is one byte over. The signature is copied over the
    // filler so that size is the only reason for the refusal; pop_back then brings the same photo
    // to exactly the limit.
    Photo big{"image/jpeg", std::vector<std::uint8_t>(104857601, 0x11)};
    std::copy(jpegStart.begin(), jpegStart.end(), big.data.begin());
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().savePhoto(record, 1, big); }), refusal);
    EXPECT_FALSE(f.db().hasPhotoData(record.id, 1));
    big.data.pop_back();
    f.db().savePhoto(record, 1, big);
    EXPECT_EQ(f.query("SELECT length(image_1_data),image_1_mime FROM inspections"), "104857600|image/jpeg\n");
}

TEST(RecordPhotos, PackingAndDeletingKeepTheOldOrder) {
    StoreFixture f;
    auto record = f.db().createInspection();
    // Gives one character per slot: the marker of the stored photo, or "-" where the slot has no
    // bytes. Markers must stay below 10 for the positions to line up.
    auto slots = [&] {
        std::string text;
        for (int slot = 1; slot <= 3; ++slot) {
            const auto stored = f.db().photo(record.id, slot);
            text += stored ? std::to_string(stored->data.back()) : "-";
        }
        return text;
    };

    // Slots 1 and 3: packing moves 3 down to 2.
    f.db().savePhoto(record, 1, jpeg(1));
    f.db().savePhoto(record, 3, jpeg(3));
    // Without a slot number nothing is deleted and only the gap is closed. The returned record
    // replaces the local one because its fields may have moved too.
    record = pole::deletePhotoSlot(f.db(), record, std::nullopt);
    EXPECT_EQ(slots(), "13-");

    // Deleting slot 1 of three moves 2 and 3 down.
    f.db().savePhoto(record, 3, jpeg(4));
    // The slots read "134" before this call, so "34-" shows that the first photo went and the
    // other two kept their order.
    record = f.db().deletePhoto(record, 1);
    EXPECT_EQ(slots(), "34-");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().deletePhoto(record, 4); }), "Invalid photo slot.");

    // A slot with bytes keeps them and loses its path; path-only slots move
    // down with the photos.
    record.fields["photo1"] = "/somewhere/a.jpg";
    record.fields["photo3"] = "/somewhere/c.jpg";
    f.db().saveInspection(record);
    f.db().savePhoto(record, 1, jpeg(7));  // slot 1 now also has bytes
    // Before this call slot 1 has bytes 7 and, in the caller's record, a path; slot 2 has bytes 4;
    // slot 3 has only a path. Removing slot 2 lets that path move into it, yet slots() shows "-"
    // there because it reports bytes, not paths.
    auto packed = pole::deletePhotoSlot(f.db(), record, 2);
    EXPECT_EQ(slots(), "7--");
    EXPECT_EQ(fieldOf(packed.fields, "photo1"), std::nullopt);
    EXPECT_EQ(fieldOf(packed.fields, "photo2"), "/somewhere/c.jpg");
    EXPECT_EQ(f.query("SELECT photo1 IS NULL,photo2,photo3 IS NULL FROM inspections"), "1|/somewhere/c.jpg|1\n");
}

TEST(RecordPhotos, StagedPhotosAreStoredWithoutGaps) {
    StoreFixture f;
    auto record = f.db().createInspection();
    f.db().savePhoto(record, 3, jpeg(9));
    // The empty first entry is squeezed out: markers 1 and 2 land in slots 1 and 2, and the 9
    // stored earlier in slot 3 is gone.
    f.db().saveDraft(record, {std::nullopt, jpeg(1), jpeg(2)});
    EXPECT_EQ(f.query("SELECT hex(substr(image_1_data,5)),hex(substr(image_2_data,5)),image_3_data IS NULL "
                      "FROM inspections"),
              "01|02|1\n");

    // A refused photo undoes the whole completion.
    record = norv::test::completable(record);
    // The first photo is valid and the second is JPEG data labelled PNG. Had the first been kept,
    // slot 1 would read 05; the row must still show 01, Draft and no pole number.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().completeWithPhotos(record, {jpeg(5), Photo{"image/png", jpegStart}}); }), refusal);
    EXPECT_EQ(f.query("SELECT status,pole_number,hex(substr(image_1_data,5)) FROM inspections"), "Draft||01\n");
    // Empty entries clear their slots here: marker 2 from the draft does not survive the
    // completion.
    f.db().completeWithPhotos(record, {jpeg(5), std::nullopt, std::nullopt});
    EXPECT_EQ(f.query("SELECT status,hex(substr(image_1_data,5)),image_2_data IS NULL FROM inspections"),
              "Completed|05|1\n");
}

TEST(RecordPhotos, DrawingFileIsReadOnlyInsideTheMediaFolder) {
    StoreFixture f;
    const auto media = f.dir / "media";
    std::filesystem::create_directories(media / "drawings");
    TempDir home;  // stands in for a file elsewhere, such as the home folder
    writeFile(home / "secret.txt", "private");
    std::filesystem::create_symlink(home / "secret.txt", media / "link.png");
    writeFile(media / "drawing.png", "first bytes");

    auto record = f.db().createInspection();
    // SQLite's quote() writes a missing value as NULL and a blob as X'...' in hex, so both
    // outcomes compare as text.
    auto stored = [&] { return f.query("SELECT quote(drawing_data) FROM inspections"); };
    struct Case {
        std::string path;
        std::string data;
    };
    // A refused path does not fail the save; it just leaves drawing_data NULL. The second row
    // climbs out of the media folder with "..", the third leaves it through a link. The readable
    // file comes last so that its bytes are in the row for the saves that follow.
    const std::vector<Case> cases = {
        {(home / "secret.txt").string(), "NULL\n"},
        {(media / ".." / ".." / home.path().filename() / "secret.txt").string(), "NULL\n"},
        {(media / "link.png").string(), "NULL\n"},
        {(media / "drawings").string(), "NULL\n"},
        {(media / "missing.png").string(), "NULL\n"},
        {(f.dir / "inspections.sqlite3").string(), "NULL\n"},
        {"", "NULL\n"},
        {(media / "drawing.png").string(), "X'6669727374206279746573'\n"},
    };
    for (const auto& c : cases) {
        record.fields["drawing_path"] = c.path;
        f.db().saveInspection(record);
        EXPECT_EQ(stored(), c.data) << c.path;
    }

    // The same path again is not read again; a changed path is.
    writeFile(media / "drawing.png", "second");
    f.db().saveInspection(record);
    EXPECT_EQ(stored(), "X'6669727374206279746573'\n");
    // The extra "." names the same file with different text, and that is enough to have it read
    // again: 7365636F6E64 is "second".
    record.fields["drawing_path"] = (media / "." / "drawing.png").string();
    f.db().saveInspection(record);
    EXPECT_EQ(stored(), "X'7365636F6E64'\n");
}

TEST(RecordPhotos, RedirectedMediaFolderIsNeverRead) {
    StoreFixture f;
    TempDir elsewhere;
    writeFile(elsewhere / "drawing.png", "outside");
    // The file does exist behind this link, so NULL comes from the refusal and not from a missing
    // file.
    std::filesystem::create_directory_symlink(elsewhere.path(), f.dir / "media");
    auto record = f.db().createInspection();
    record.fields["drawing_path"] = (f.dir / "media" / "drawing.png").string();
    f.db().saveInspection(record);
    EXPECT_EQ(f.query("SELECT quote(drawing_data) FROM inspections"), "NULL\n");
}

TEST(RecordPhotos, OversizedDrawingAbortsTheSave) {
    StoreFixture f;
    std::filesystem::create_directories(f.dir / "media");
    const auto path = f.dir / "media" / "huge.png";
    // resize_file needs an existing file, so the comma expression first creates an empty one and
    // then passes its path. The file ends up one byte over 104857600.
    std::filesystem::resize_file((writeFile(path, ""), path), 104857601);
    auto record = f.db().createInspection();
    record.pole_number = "P-1";
    record.fields["drawing_path"] = path.string();
    // Unlike an unreadable path, which is stored as NULL, an oversized file throws. The pole
    // number set alongside must not reach the row either.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().saveInspection(record); }), "Referenced image/drawing exceeds 100 MB.");
    EXPECT_EQ(f.query("SELECT pole_number,drawing_path IS NULL FROM inspections"), "|1\n");
}

}  // namespace

// Which file a stored media path names: only regular files inside the data
// folder's media folder, reached through links or not, and a moved data
// folder's paths in this one; the path resolved.
TEST(StoredMediaFile, NamesOnlyRegularFilesInsideTheMediaFolder) {
    namespace fs = std::filesystem;
    TempDir outside;
    writeFile(outside / "secret.jpg", "secret");
    TempDir data;
    // Results are compared as text with resolved paths, and the temporary folder may itself lie
    // behind a link, so the expected paths start from the canonical form.
    const auto media = fs::canonical(data.path()) / "media";
    fs::create_directories(media / "sub");
    writeFile(media / "a.jpg", "a");
    writeFile(media / "sub/b.jpg", "b");
    fs::create_symlink(outside / "secret.jpg", media / "out.jpg");
    fs::create_symlink(media / "a.jpg", media / "in.jpg");
    // These two links point opposite ways: linked-media sits outside the media folder but leads
    // into it, away sits inside but leads out. Where the file really lies decides, so the first is
    // accepted and the second refused.
    fs::create_directory_symlink(media, data / "linked-media");
    fs::create_directory_symlink(outside.path(), media / "away");

    struct Case {
        std::string stored;
        std::string file;  // "" for none
    };
    const Case cases[] = {
        {(media / "a.jpg").string(), (media / "a.jpg").string()},
        {"media/a.jpg", (media / "a.jpg").string()},
        {(media / "sub/b.jpg").string(), (media / "sub/b.jpg").string()},
        {(media / "./a.jpg").string(), (media / "a.jpg").string()},
        {(media / "sub/../a.jpg").string(), (media / "a.jpg").string()},
        {(media / "in.jpg").string(), (media / "a.jpg").string()},
        {(data / "linked-media/a.jpg").string(), (media / "a.jpg").string()},
        {"/elsewhere/old/media/sub/b.jpg", (media / "sub/b.jpg").string()},
        {(media / "out.jpg").string(), ""},
        {(media / "away/secret.jpg").string(), ""},
        {(media / "../media/../../secret.jpg").string(), ""},
        {(media / "sub").string(), ""},
        {(media / "sub/").string(), ""},
        {(media / ".").string(), ""},
        {(media / "gone.jpg").string(), ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto file = pole::storedMediaFile(data.path(), c.stored);
        EXPECT_EQ(file ? file->string() : "", c.file);
        const auto resolved = pole::resolvedMediaFolder(data.path());
        ASSERT_TRUE(resolved);
        // This variant takes a media folder that is already resolved and must agree with
        // storedMediaFile on every row.
        const auto inResolved = pole::storedMediaFileIn(data.path(), *resolved, c.stored);
        EXPECT_EQ(inResolved ? inResolved->string() : "", c.file);
    }

    // A media folder that is itself a link names no file.
    TempDir moved;
    // The target is a real folder that does hold a.jpg, so only the link can be the reason for
    // getting nothing.
    fs::create_directory_symlink(media, moved / "media");
    EXPECT_FALSE(pole::resolvedMediaFolder(moved.path()));
    EXPECT_FALSE(pole::storedMediaFile(moved.path(), "media/a.jpg"));
}
