/*
 * Installs configuration sets into folders on disk and checks what each install, refusal or killed
 * install leaves behind. The fixture builds a program folder with the defaults, a data folder with
 * the device's own settings, and an in-memory set whose customer list differs from the defaults,
 * so a test can tell where an installed file came from. Tests edit the set, install it, then
 * follow active.txt and previous.txt to the version folders under the data folder's
 * "configuration". The Boolean argument of an install decides whether the packaged settings.xml is
 * merged over the device's or the device keeps its own. Child processes are used where an install
 * has to be blocked or killed.
 */
#include "Configuration/ConfigurationInstall.h"

#include "ConfigSetFixture.h"
#include "ConfigTestSupport.h"
#include "Configuration/DeviceSettings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace pole::config;
using norv::test::refusalOf;
using norv::test::readFile;
using norv::test::writeFile;

// Replaces the first occurrence only. If the text to find is absent, the test is marked as failed
// but goes on with the text unchanged, so a changed default file shows up here rather than as a
// puzzling result later.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}


// A device: a program folder with the defaults, a data folder with its own
// "settings.xml", and a set to install.
class InstallTest : public ::testing::Test {
protected:
    // program() and data() already read config_ here, which works because config_ is declared, and
    // therefore constructed, before folders_.
    InstallTest() : folders_(program(), data()) {
        fs::create_directories(program());
        fs::create_directories(data());
        for (const auto& entry : fs::directory_iterator(pole::assetsDirectory())) {
            // Other files in the assets folder stay out, so the program folder holds only names
            // the configuration code recognises.
            if (entry.is_regular_file() && isConfigurationFileName(entry.path().filename().string())) {
                fs::copy_file(entry.path(), program() / entry.path().filename());
            }
        }
        // The device's settings differ from the defaults in two values, the inspector and
        // grounding. A test can then see whether a value came from the device or from the
        // defaults.
        deviceSettings_ = replaced(readFile(program() / "settings.xml"), "<Inspector></Inspector>",
                                   "<Inspector>Dana Reyes</Inspector>");
        deviceSettings_ = replaced(deviceSettings_, "<GroundingEnabled>false", "<GroundingEnabled>true");
        writeFile(data() / "settings.xml", deviceSettings_);
        // The set is keyed by bare file name. Its customer list then gets one extra customer, so
        // the installed copy and the baseline copy cannot be mistaken for each other.
        for (const auto& file : config_.files()) set_[file.filename().string()] = norv::test::readBytes(file);
        set_["Customers.xml"] = bytesOf(replaced(readFile(config_.set() / "Customers.xml"),
                                                 "</Customers>", "  <Customer name=\"Lakeshore Power\"/>\n</Customers>"));
    }

    fs::path program() const { return config_.dir() / "program"; }
    fs::path data() const { return config_.dir() / "data"; }
    fs::path configuration() const { return data() / "configuration"; }
    Locations locations() const { return {program(), data(), data() / "settings.xml"}; }
    FileSet& set() { return set_; }
    const std::string& deviceSettings() const { return deviceSettings_; }

    // Returns every entry of the configuration folder, not just version folders: pointer files,
    // staging folders and temporaries count too. A folder that does not exist yet gives an empty
    // set, which is how tests check that nothing was written.
    std::set<std::string> versions() const {
        std::set<std::string> names;
        if (!fs::exists(configuration())) return names;
        for (const auto& entry : fs::directory_iterator(configuration())) names.insert(entry.path().filename().string());
        return names;
    }
    // The text is compared with folder names and joined into paths as it stands, so these helpers
    // rely on an install writing the bare name without a line ending.
    std::string active() const { return readFile(configuration() / "active.txt"); }
    std::string previous() const { return readFile(configuration() / "previous.txt"); }

private:
    norv::test::PrivateLockFolder locks_;
    // Must stay above folders_, whose constructor arguments are paths inside this fixture's
    // folder.
    norv::test::ConfigSetFixture config_;
    norv::test::ScopedConfigurationFolders folders_;
    std::string deviceSettings_;
    FileSet set_;
};

TEST_F(InstallTest, FirstInstallKeepsTheDefaultsAsABaseline) {
    installConfiguration(locations(), set(), false);

    const std::set<std::string> names = versions();
    ASSERT_EQ(names.size(), 4u);  // two versions, active.txt, previous.txt
    const std::string baseline = previous();
    const std::string installed = active();
    EXPECT_TRUE(baseline.starts_with("config-") && installed.starts_with("config-"));
    EXPECT_NE(baseline, installed);
    EXPECT_TRUE(names.contains(baseline) && names.contains(installed));
    for (const auto& name : names) EXPECT_FALSE(name.starts_with("stage-")) << name;

    EXPECT_EQ(readFile(configuration() / baseline / "Customers.xml"), readFile(program() / "Customers.xml"));
    EXPECT_EQ(readFile(configuration() / installed / "Customers.xml"), std::string(set()["Customers.xml"].begin(), set()["Customers.xml"].end()));
    // The last argument was false, so the version carries the device's settings and not those of
    // the set.
    EXPECT_EQ(readFile(configuration() / installed / "settings.xml"), deviceSettings());
    EXPECT_EQ(activeConfigurationFolder(), configuration() / installed);
    EXPECT_EQ(configurationFilePath(program() / "Customers.xml"), configuration() / installed / "Customers.xml");

    // The next install remembers the version it replaces.
    installConfiguration(locations(), set(), false);
    EXPECT_EQ(previous(), installed);
    // One version is added and the two pointer files are rewritten in place: 4 + 1 = 5. The
    // baseline is not made a second time, and the oldest version is not removed.
    EXPECT_EQ(versions().size(), 5u);
}

TEST_F(InstallTest, AFailedValidationChangesNothing) {
    installConfiguration(locations(), set(), false);
    // The state after a good install is the reference; a refused one must leave both the pointer
    // and the list of entries as they were.
    const std::string activeBefore = active();
    const std::set<std::string> before = versions();

    set()["sync-disabled.txt"] = bytesOf("1\r\n");
    // The carriage return alone causes the refusal: the tests below install the same file with
    // "1\n".
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { installConfiguration(locations(), set(), false); }), "Invalid sync policy.");
    EXPECT_EQ(active(), activeBefore);
    // Comparing all entries also shows that no staging folder stays behind after the refusal.
    EXPECT_EQ(versions(), before);
}

TEST_F(InstallTest, AppliedDeviceSettingsMergeOverTheDevice) {
    // The package lacks one element that the device has and sets another to a new value, so both
    // directions of the merge are covered. The indentation and line break go with the element.
    std::string packaged = replaced(readFile(program() / "settings.xml"), "  <GroundingEnabled>false</GroundingEnabled>\n", "");
    packaged = replaced(packaged, "<Inspector></Inspector>", "<Inspector>Office Default</Inspector>");
    set()["settings.xml"] = bytesOf(packaged);
    installConfiguration(locations(), set(), true);

    const pole::DeviceSettings merged = pole::readSettings(configuration() / active() / "settings.xml");
    EXPECT_TRUE(merged.groundingEnabled);          // the package left it out: the device's value stays
    EXPECT_EQ(merged.inspector, "Office Default");  // the package set it: the package wins
}

TEST_F(InstallTest, TheDeviceKeepsItsSyncServerButNotOtherExtras) {
    // This file sits in the data folder and not in the set, so finding it in the version proves
    // that the install copied it from the device.
    const std::string deviceIni = norv::test::syncIni("https://sync.example.com/device");
    writeFile(data() / "sync.ini", deviceIni);
    set()["sync-disabled.txt"] = bytesOf("1\n");
    set()["extension-fields.tsv"] = bytesOf("NORV-EXT-1\n");
    installConfiguration(locations(), set(), false);
    EXPECT_EQ(readFile(configuration() / active() / "sync.ini"), deviceIni);

    set().erase("sync-disabled.txt");
    set().erase("extension-fields.tsv");
    // The version being replaced still holds both extra files. Their absence from the new one
    // shows that an install does not carry them over, while the sync server survives again.
    installConfiguration(locations(), set(), false);
    const fs::path version = configuration() / active();
    EXPECT_EQ(readFile(version / "sync.ini"), deviceIni);
    EXPECT_FALSE(fs::exists(version / "sync-disabled.txt"));
    EXPECT_FALSE(fs::exists(version / "extension-fields.tsv"));
}

TEST_F(InstallTest, EveryOptionalFileInstalls) {
    set()["extension-fields.tsv"] = bytesOf("NORV-EXT-1\n");
    set()["sync.ini"] = bytesOf(norv::test::syncIni("https://sync.example.com/norv"));
    set()["sync-disabled.txt"] = bytesOf("1\n");
    set()["company-logo.png"] = bytesOf(norv::test::imageBytes(200, 60, "PNG"));
    set()["company-logo.jpg"] = bytesOf(norv::test::imageBytes(200, 60, "JPEG"));
    set()["CompanyBranding.xml"] = bytesOf(replaced(std::string(set()["CompanyBranding.xml"].begin(),
                                                                set()["CompanyBranding.xml"].end()),
                                                    "<Logo/>", "<Logo>company-logo.jpg</Logo>"));
    // The loop below checks just the files the set holds, so a missing entry would go unnoticed
    // without this count.
    ASSERT_EQ(set().size(), 14u);  // with a manifest, the fullest package there is
    installConfiguration(locations(), set(), false);
    const fs::path version = configuration() / active();
    // Compares bytes and not text, so the two images are checked as strictly as the XML files.
    for (const auto& [name, content] : set()) {
        if (name == "settings.xml") continue;  // the device keeps its own
        EXPECT_EQ(norv::test::readBytes(version / name), content) << name;
    }
    EXPECT_TRUE(isSyncDisabled());
}

TEST_F(InstallTest, AnInstallInAnotherProcessIsRefusedAndWritesNothing) {
    // The child reports through this pipe once it owns the lock. Without that signal the parent
    // might install before the lock is taken.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const ConfigurationLock lock;
        (void)!write(ready[1], "1", 1);
        // Keeps the lock until the parent kills the child. The _exit after it stops the child from
        // running on into the rest of the test program should a signal end the pause.
        pause();
        _exit(0);
    }
    char byte = 0;
    // Blocks until the child has written its byte, which it does only after constructing the lock.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    EXPECT_EQ(refusalOf<std::runtime_error>([&] { installConfiguration(locations(), set(), false); }),
              "Another configuration operation is active.");
    // The refusal comes before anything is staged, so not even a leftover folder appears.
    EXPECT_TRUE(versions().empty());

    // SIGKILL runs no destructors, so the successful install below shows that the lock ends with
    // its process. The waitpid makes sure that process is gone before the retry.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    installConfiguration(locations(), set(), false);
    EXPECT_EQ(versions().size(), 4u);
}

// An install killed while it replaces "previous.txt" leaves the pointer's
// temporary; the start-up sweep removes it and keeps the pointers.
TEST_F(InstallTest, SweepRemovesThePointerTemporaryOfAKilledInstall) {
    // The first install creates previous.txt and the second replaces it, so the killed third one
    // has an existing pointer to lose.
    installConfiguration(locations(), set(), false);
    installConfiguration(locations(), set(), false);
    // The pointer's next copy outgrows the child's file size limit.
    const std::string pointer = active();
    // The first line still names the active version, so the pointer stays valid. The padding is
    // 300 * 1024 = 307200 bytes, above the 262144 allowed to the child, and the install carries it
    // along when it writes previous.txt.
    writeFile(configuration() / "active.txt", pointer + "\n" + std::string(300 * 1024, ' '));
    ASSERT_TRUE(norv::test::killedWhileWriting(256 * 1024, [&] { installConfiguration(locations(), set(), false); }));
    // The hyphen in the prefix keeps previous.txt itself out of the result.
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const auto& name : versions())
            if (name.starts_with("previous-")) found.push_back(name);
        return found;
    };
    ASSERT_EQ(temporaries().size(), 1u) << "the kill came while the pointer was written";
    // Begins like a pointer's temporary but has no generated name, so the sweep must match more
    // than the prefix.
    writeFile(configuration() / "active-not-ours.txt", "kept");

    sweepStagingFolders(data());
    EXPECT_TRUE(temporaries().empty());
    EXPECT_TRUE(versions().contains("active-not-ours.txt"));
    EXPECT_TRUE(versions().contains("previous.txt"));
    // Compares the start only, because the padding written above is still in the file.
    EXPECT_TRUE(readFile(configuration() / "active.txt").starts_with(pointer));
}

TEST_F(InstallTest, AnInstallKilledWhileWritingTheBaselineLeavesNoVersion) {
    // Only the program folder's customer list (the baseline's) passes the limit.
    std::string customers = "<Customers version=\"1\">\n";
    // A line takes at least 32 bytes, so 20000 of them give over 640000 bytes, well past the limit
    // of 262144.
    for (int i = 0; i < 20000; ++i) customers += "  <Customer name=\"Customer " + std::to_string(i) + "\"/>\n";
    writeFile(program() / "Customers.xml", customers + "</Customers>\n");
    ASSERT_TRUE(norv::test::killedWhileWriting(256 * 1024, [&] { installConfiguration(locations(), set(), false); }));

    // Two staging folders (the set and the half-written baseline), no version
    // and no pointer: the defaults stay in force.
    const std::set<std::string> left = versions();
    EXPECT_EQ(left.size(), 2u);
    for (const auto& name : left) EXPECT_TRUE(name.starts_with("stage-")) << name;
    // An empty path is the answer for "no active version", and the program folder's files then
    // apply.
    EXPECT_EQ(activeConfigurationFolder(), fs::path());

    // The next install sweeps them away.
    installConfiguration(locations(), set(), false);
    const std::set<std::string> names = versions();
    EXPECT_EQ(names.size(), 4u);  // two versions, active.txt, previous.txt
    for (const auto& name : names) EXPECT_FALSE(name.starts_with("stage-")) << name;
    // The baseline is complete this time, with the large customer list written in full.
    EXPECT_EQ(readFile(configuration() / previous() / "Customers.xml"), readFile(program() / "Customers.xml"));
}

// The reference "&#9;" is well-formed XML and reads as a tab, so the refusal is about the
// resulting value and not about the syntax of the file.
TEST_F(InstallTest, SettingsTheWriterCouldNotSaveAreNotInstalled) {
    std::string packaged = replaced(readFile(program() / "settings.xml"), "<Inspector></Inspector>",
                                    "<Inspector>Office&#9;Default</Inspector>");
    set()["settings.xml"] = bytesOf(packaged);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { installConfiguration(locations(), set(), true); }), "Invalid text in settings.xml.");
    EXPECT_TRUE(versions().empty());
    // The device's own settings file is only read by the install, so it keeps its content.
    EXPECT_EQ(readFile(data() / "settings.xml"), deviceSettings());
}

// Before an install the result is put together from two places: settings.xml and sync.ini from the
// data folder, the rest from the program folder. After it, the files of the active version take
// precedence.
TEST_F(InstallTest, CollectsTheConfigurationInForce) {
    writeFile(data() / "sync.ini", norv::test::syncIni("https://sync.example.com/device"));
    const FileSet defaults = collectCurrentConfiguration(locations());
    EXPECT_EQ(defaults.at("settings.xml"), bytesOf(deviceSettings()));
    EXPECT_TRUE(defaults.contains("sync.ini"));
    EXPECT_TRUE(defaults.contains("extension-fields.tsv"));
    // The switch file is optional and absent from the defaults; a missing optional file is left
    // out rather than added empty.
    EXPECT_FALSE(defaults.contains("sync-disabled.txt"));

    set()["sync-disabled.txt"] = bytesOf("1\n");
    installConfiguration(locations(), set(), false);
    const FileSet current = collectCurrentConfiguration(locations());
    EXPECT_EQ(current.at("Customers.xml"), set()["Customers.xml"]);
    EXPECT_EQ(current.at("sync-disabled.txt"), bytesOf("1\n"));
    // A version without a custom field layout leaves the program folder's in force.
    EXPECT_EQ(current.at("extension-fields.tsv"), norv::test::readBytes(program() / "extension-fields.tsv"));
}

}  // namespace
