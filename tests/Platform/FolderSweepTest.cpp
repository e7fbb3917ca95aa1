#include "Platform/FolderSweep.h"

#include "HeldChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using pole::platform::FolderHold;
using pole::platform::isGuidNamed;
using pole::platform::sweepFolder;

constexpr const char* guid = "{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}";

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

bool isLeftover(std::string_view name) { return isGuidNamed(name, "left-", ".tmp") || isGuidNamed(name, "stage-", ""); }

TEST(FolderSweep, RemovesOnlyItsOwnNamesAndNoLinks) {
    norv::test::TempDir dir;
    norv::test::TempDir elsewhere;
    const std::string file = std::string("left-") + guid + ".tmp";
    const std::string folder = std::string("stage-") + guid;
    norv::test::writeFile(dir / file, "partial");
    fs::create_directories(dir / folder / "inner");
    norv::test::writeFile(dir / folder / "inner" / "a.xml", "partial");
    norv::test::writeFile(elsewhere / "target.txt", "not ours");
    fs::create_directory_symlink(elsewhere.path(), dir / (std::string("stage-") + "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}"));
    fs::create_symlink(elsewhere / "target.txt", dir / "left-{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}.tmp");
    for (const char* kept : {"left-.tmp", "left-{8f14e45f-ceea-467f-a0e6-1f0c3b5d8f2a}.tmp", "left-x.tmp", "notes.txt"})
        norv::test::writeFile(dir / kept, "a person's");
    const std::set<std::string> before = namesIn(dir.path());

    {
        // A writer holding the folder keeps every sweep out, this process's too.
        const FolderHold writer(dir.path());
        sweepFolder(dir.path(), isLeftover);
        EXPECT_EQ(namesIn(dir.path()), before);
    }
    sweepFolder(dir.path(), isLeftover);
    std::set<std::string> expected = before;
    expected.erase(file);
    expected.erase(folder);
    EXPECT_EQ(namesIn(dir.path()), expected);
    EXPECT_EQ(norv::test::readFile(elsewhere / "target.txt"), "not ours");

    sweepFolder(dir / "missing", isLeftover);  // nothing to sweep, nothing thrown
}

TEST(FolderSweep, GuidNames) {
    EXPECT_TRUE(isGuidNamed(std::string("a-") + guid + ".b", "a-", ".b"));
    EXPECT_FALSE(isGuidNamed(std::string("a-") + guid + ".b.c", "a-", ".b"));
    EXPECT_FALSE(isGuidNamed(std::string("a-") + guid, "a-", ".b"));
    EXPECT_FALSE(isGuidNamed("a-{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2}.b", "a-", ".b"));
}

// A writer that comes while a sweep has a folder of many leftovers gets the
// folder at the sweep's next step, not once the sweep has gone through them
// all; the rest goes at the next sweep.
TEST(FolderSweep, AWriterWaitsForOneStepOfTheSweepOnly) {
    norv::test::TempDir dir;
    constexpr std::size_t leftovers = 300;
    for (std::size_t n = 0; n < leftovers; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "left-{%08zu-0000-4000-8000-00000000000A}.tmp", n);
        norv::test::writeFile(dir / name, "partial");
    }
    std::size_t leftAtHold = 0;
    EXPECT_EQ(norv::test::writerBesideSweep(dir.path(), [&dir] { sweepFolder(dir.path(), isLeftover); },
                                            [&] { leftAtHold = namesIn(dir.path()).size(); }),
              0);
    EXPECT_EQ(leftAtHold, leftovers);
    sweepFolder(dir.path(), isLeftover);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{});
}

}  // namespace
