#include "Platform/FolderSweep.h"

#include "HeldChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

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
    fs::create_directory_symlink(elsewhere.path(), dir / folder / "inner" / "elsewhere");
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

// A leftover folder of many files (in a folder of its own too).
fs::path leftoverFolderOf(const norv::test::TempDir& dir, std::size_t files) {
    const auto leftover = dir / (std::string("stage-") + guid);
    fs::create_directories(leftover / "inner");
    for (std::size_t n = 0; n < files; ++n)
        norv::test::writeFile(leftover / (n % 2 ? "inner" : "") / ("part-" + std::to_string(n)), "partial");
    return leftover;
}

std::size_t filesBelow(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// Removing one leftover folder takes many steps: a writer that comes while
// a sweep is inside it gets the folder at the next step, with most of the
// folder still there; the next sweep takes the rest.
TEST(FolderSweep, AWriterGetsInBetweenTheStepsOfRemovingOneLeftoverFolder) {
    norv::test::TempDir dir;
    constexpr std::size_t files = 20000;
    const auto leftover = leftoverFolderOf(dir, files);
    std::size_t leftAtHold = 0;
    EXPECT_EQ(norv::test::writerBesideSweep(
                  dir.path(), [&dir] { sweepFolder(dir.path(), isLeftover); },
                  [&] { leftAtHold = fs::exists(leftover) ? filesBelow(leftover) : 0; },
                  norv::test::HoldPoint::insideLeftoverRemoval),
              0);
    EXPECT_GT(leftAtHold, files / 2);
    sweepFolder(dir.path(), isLeftover);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{});
}

// A hold beside a sweep that stops inside a step (stopped, or gone on no
// further) gives up after a while and says so in a sentence the caller
// shows, instead of waiting for good.
TEST(FolderSweep, AHoldBesideAStoppedSweepEndsWithAMessage) {
    norv::test::TempDir dir;
    leftoverFolderOf(dir, 100);
    norv::test::HeldChild sweep(dir.path(), norv::test::HoldPoint::insideLeftoverRemoval,
                                [&dir] { sweepFolder(dir.path(), isLeftover); });
    sweep.resume();
    ASSERT_TRUE(sweep.held());
    std::string outcome;
    std::atomic<bool> ended{false};
    std::thread writer([&] {
        outcome = norv::test::refusalOf<std::runtime_error>([&] { const FolderHold hold(dir.path()); });
        ended = true;
    });
    // Far beyond the hold's own bound; a hold that waits for good is let in
    // by the sweep going on, so the test fails instead of hanging.
    const bool gaveUp = norv::test::pollUntil([&] { return ended.load(); }, std::chrono::minutes(2));
    if (!gaveUp) sweep.resume();
    writer.join();
    EXPECT_TRUE(gaveUp);
    EXPECT_EQ(outcome, "The folder \"" + dir.path().string() +
                           "\" is still being cleaned up by another task; try again in a moment.");
    EXPECT_FALSE(norv::test::holdWaitsFor(dir.path()));
    EXPECT_EQ(sweep.finish(), 0);
}

}  // namespace
