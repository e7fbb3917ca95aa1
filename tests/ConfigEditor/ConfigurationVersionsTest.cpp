/*
 * Checks how configuration versions are named, validated and swapped. Restoring exchanges the
 * active and the previous version, so the tests first install a changed set to have two versions.
 * A refusal, whether for a spoiled previous.txt or a lock already held, must leave the active name
 * as it was, and checking a set must leave no stage behind.
 */
#include "ConfigEditor/ConfigurationVersions.h"
#include "Configuration/Catalogs.h"
#include "Configuration/ConfigurationInstall.h"
#include "EditorDataFixture.h"
#include "Platform/NamedMutex.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using namespace pole::config;
using norv::test::readFile;
using norv::test::refusalOf;
using norv::test::writeFile;


class VersionsTest : public ::testing::Test, protected norv::test::EditorDataFixture {
protected:
    // Installs the defaults with one more weather choice.
    void installWith(const std::string& condition) {
        FileSet set = collectCurrentConfiguration(locations());
        std::string weather(set["Weather.xml"].begin(), set["Weather.xml"].end());
        // The closing tag is 10 characters long and is put back after the new Condition. It must
        // be present: replace throws out_of_range when find returns npos.
        weather.replace(weather.find("</Weather>"), 10, "  <Condition name=\"" + condition + "\"/>\n</Weather>");
        set["Weather.xml"] = bytesOf(weather);
        installConfiguration(locations(), set, false);
    }
    std::string activeWeather() const { return readFile(configuration() / active() / "Weather.xml"); }
};

// The name serves as a folder below the configuration folder, so refusing ../x keeps it from
// pointing elsewhere. Lengths are tested on both sides of the bounds: 0 and 65 fail, 1 and 64
// pass.
TEST(VersionName, AcceptsOnlyTheStoreAlphabetUpTo64) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"config-{0A1B2C3D-0000-4000-8000-00000000000F}", true}, {"a", true}, {std::string(64, 'x'), true},
        {std::string(65, 'x'), false}, {"", false}, {"config-x\n", false}, {" config", false}, {"../x", false},
        {"config_x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isVersionName(c.text), c.valid) << c.text;
}

TEST_F(VersionsTest, RestoreSwapsAndRestoringAgainSwapsBack) {
    installWith("Ash Fall");
    // One install is enough to have a previous version: the shipped files are stored as a
    // baseline, as the comparison below shows.
    const std::string baseline = previous();
    const std::string first = active();
    EXPECT_EQ(readFile(configuration() / baseline / "Weather.xml"), readFile(pole::assetsDirectory() / "Weather.xml"));

    restorePreviousConfiguration(locations());
    EXPECT_EQ(active(), baseline);
    EXPECT_EQ(previous(), first);
    EXPECT_EQ(activeWeather().find("Ash Fall"), std::string::npos);

    restorePreviousConfiguration(locations());
    EXPECT_EQ(active(), first);
    EXPECT_EQ(previous(), baseline);
    EXPECT_NE(activeWeather().find("Ash Fall"), std::string::npos);
}

TEST_F(VersionsTest, RestoreRefusalsChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& configuration)> spoil;
        const char* refusal;
    };
    // The changes touch previous.txt or the version it names, not the active one. One added line
    // break is enough for a refusal, as the name is not trimmed.
    const Case cases[] = {
        {"no previous.txt", [](const fs::path& c) { fs::remove(c / "previous.txt"); }, "Cannot read previous.txt"},
        {"a line break after the name",
         [](const fs::path& c) { writeFile(c / "previous.txt", readFile(c / "previous.txt") + "\n"); },
         "No valid previous configuration."},
        {"a path", [](const fs::path& c) { writeFile(c / "previous.txt", "../configuration"); },
         "No valid previous configuration."},
        {"a version that fails validation",
         [](const fs::path& c) { fs::remove(c / readFile(c / "previous.txt") / "Weather.xml"); },
         "Missing configuration file: Weather.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from an empty store, or the damage of the case before would remain.
        fs::remove_all(configuration());
        installWith("Ash Fall");
        c.spoil(configuration());
        const std::string before = active();
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { restorePreviousConfiguration(locations()); }), c.refusal);
        EXPECT_EQ(active(), before);
    }
}

TEST_F(VersionsTest, AnotherOperationHoldingTheLockStopsRestore) {
    installWith("Ash Fall");
    const std::string before = active();
    // With a previous version installed, restore would succeed but for this lock. The same process
    // holds it through another object, and restore must still be kept out.
    pole::platform::NamedMutex other("Local\\DWKS-NORV-Configuration");
    ASSERT_EQ(other.tryLock(), pole::platform::LockResult::Acquired);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { restorePreviousConfiguration(locations()); }),
              "Another configuration operation is active.");
    EXPECT_EQ(active(), before);
}

TEST_F(VersionsTest, SetCheckAlwaysRemovesItsStage) {
    FileSet set = collectCurrentConfiguration(locations());
    const norv::test::TempDir own;
    // The empty parent leaves the place of the stage to the check; the other names a folder of the
    // caller's.
    for (const fs::path& parent : {fs::path(), own.path()}) {
        SCOPED_TRACE(parent.string());
        EXPECT_NO_THROW(checkConfigurationSet(locations(), set, parent));
        FileSet broken = set;
        broken["Weather.xml"] = bytesOf("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Weather version=\"1\">\n</Weather>\n");
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { checkConfigurationSet(locations(), broken, parent); }),
                  "At least one weather choice is required.");
        EXPECT_EQ(countEntries("stage-"), 0);
        EXPECT_TRUE(fs::is_empty(own.path()));
    }
}

}  // namespace
