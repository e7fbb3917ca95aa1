/*
 * Checks how the drawings of one construction family are listed from a folder: which entries
 * count, in what order, and which failures are reported. Each listing test fills a temporary
 * folder with files, links or folders and compares the names that come back. A file belongs to the
 * family of its first letter in either case, while the family argument itself must be a capital. A
 * missing folder gives an empty list, but other problems with the folder throw.
 */
#include "Documentation/ConstructionDrawings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using norv::test::TempDir;
using norv::test::writeFile;

// Keeps the order of the listing, since the order is part of what the tests compare.
std::vector<std::string> namesOf(const std::vector<fs::path>& listing) {
    std::vector<std::string> names;
    for (const fs::path& file : listing) names.push_back(file.filename().string());
    return names;
}

std::vector<std::string> listed(const fs::path& folder, char family) {
    return namesOf(pole::constructionDrawings(folder, family));
}

void touch(const fs::path& folder, std::initializer_list<const char*> names) {
    // The content is no real image, so a listing that looked inside the files would come back
    // empty.
    for (const char* name : names) writeFile(folder / name, "png");
}

TEST(ConstructionDrawings, ListsOneFamilysPngFiles) {
    TempDir folder;
    // The extension counts in any case, but only at the end of the name, which rules out
    // "A3.Png.txt". The name ".png" is all stem and has no extension.
    touch(folder.path(), {"A1.png", "A2.PNG", "a10.png", "B1.png", "A1.jpg", "A3.Png.txt", ".png", "A-x.pNg",
                          "50-4-specifications-and-drawings-for-distribution-line-construction-Nov.-20-1986.pdf"});
    // A folder is left out even with a matching name, and so is a link whose target is missing. A
    // link to a file is kept under its own name, so A7.png belongs to A although it leads to
    // B1.png.
    fs::create_directory(folder / "A5.png");
    fs::create_symlink(folder / "B1.png", folder / "A7.png");
    fs::create_symlink(folder / "gone.png", folder / "A8.png");

    EXPECT_EQ(listed(folder.path(), 'A'), (std::vector<std::string>{"A1.png", "A2.PNG", "A7.png", "a10.png", "A-x.pNg"}));
    EXPECT_EQ(listed(folder.path(), 'B'), (std::vector<std::string>{"B1.png"}));
    EXPECT_TRUE(listed(folder.path(), 'C').empty());
    // Full paths, as the folder enumeration gives them.
    EXPECT_EQ(pole::constructionDrawings(folder.path(), 'B'), (std::vector<fs::path>{folder / "B1.png"}));
}

TEST(ConstructionDrawings, OrderIsNumberThenStemBytes) {
    TempDir folder;
    touch(folder.path(), {"A.png", "Abc.png", "A100.png", "A10.png", "A2.png", "a3.png", "A3.png", "A7.png",
                          "A007.png", "A12b.png", "A12-2.png", "A4294967296.png", "A4294967295.png", "A4294967294.png"});
    // Equal numbers are ordered by the bytes of the stem: "A3" before "a3", "A007" before "A7",
    // and "A12-2" before "A12b" because "-" is 45 and "b" is 98. Stems without a usable number
    // come last, again in byte order.
    EXPECT_EQ(listed(folder.path(), 'A'),
              (std::vector<std::string>{"A2.png", "A3.png", "a3.png", "A007.png", "A7.png", "A10.png", "A12-2.png",
                                        "A12b.png", "A100.png", "A4294967294.png", "A.png", "A4294967295.png",
                                        "A4294967296.png", "Abc.png"}));
}

TEST(ConstructionDrawings, DrawingNumbers) {
    struct Case {
        const char* stem;
        std::uint32_t number;
    };
    // The digits must follow the first letter directly, and whatever comes after them is ignored.
    // 4294967294 is the largest number accepted; anything above it counts as no number and must
    // not wrap around to a small one. Leading zeros do not count towards the overflow.
    const Case cases[] = {
        {"A12", 12},
        {"A12-2", 12},
        {"A12b", 12},
        {"A007", 7},
        {"A0", 0},
        {"A", pole::noDrawingNumber},
        {"AB3", pole::noDrawingNumber},
        {"", pole::noDrawingNumber},
        {"A4294967294", 4294967294u},
        {"A4294967295", pole::noDrawingNumber},
        {"A4294967296", pole::noDrawingNumber},
        {"A429496729", 429496729u},
        {"A42949672950", pole::noDrawingNumber},
        {"A99999999999999999999x", pole::noDrawingNumber},
        {"A00000000000000000001", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(pole::drawingNumber(c.stem), c.number) << c.stem;
}

TEST(ConstructionDrawings, FamilyCheckedBeforeTheFolder) {
    TempDir folder;
    writeFile(folder / "not-a-folder", "x");
    for (const char family : {'D', 'a', 'b', '\0', '1'}) {
        // With a valid family the first place would give an empty list and the second a filesystem
        // error. Getting invalid_argument for both shows that the family is checked first.
        for (const fs::path& place : {folder / "missing", folder / "not-a-folder"}) {
            EXPECT_EQ(norv::test::refusalOf<std::invalid_argument>([&] { pole::constructionDrawings(place, family); }),
                      "Unknown construction family.")
                << family;
        }
    }
}

TEST(ConstructionDrawings, MissingFolderIsEmptyOtherFailuresThrow) {
    TempDir folder;
    for (const char family : {'A', 'B', 'C'}) EXPECT_TRUE(listed(folder / "constructions", family).empty());

    // The path exists but is no folder, which must not pass for a missing one.
    writeFile(folder / "constructions", "a file where the folder should be");
    EXPECT_THROW(pole::constructionDrawings(folder / "constructions", 'A'), fs::filesystem_error);
}

TEST(ConstructionDrawings, NameThatIsNotUtf8FailsEveryFamily) {
    TempDir folder;
    touch(folder.path(), {"A1.png", "B1.png"});
    // The byte 0xFF cannot occur in UTF-8. The bad name starts with C, yet listing A or B fails
    // too, so no family gets a list that silently lacks a file.
    writeFile(folder / "C\xFF.png", "png");
    for (const char family : {'A', 'B', 'C'}) {
        EXPECT_THROW(pole::constructionDrawings(folder.path(), family), fs::filesystem_error) << family;
    }
}

}  // namespace
