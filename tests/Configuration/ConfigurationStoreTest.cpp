/*
 * Checks the layer that decides which configuration files are in force and that reads, writes,
 * locks and cleans up their store. StoreFixture builds a program folder and a data folder and
 * registers both; tests then add version folders, write active.txt by hand and ask for the
 * resulting paths. The lock is tried from other threads and from a forked process, and the sweep
 * is run both while it is held and after its release. Registered folders and the data folder
 * override outlive a single call, so tests that set them directly clear them again at the end.
 */
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Folders.h"
#include "ConfigTestSupport.h"
#include "Platform/Guid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace pole::config;
using norv::test::refusalOf;
using norv::test::readFile;
using norv::test::ScopedConfigurationFolders;
using norv::test::TempDir;
using norv::test::writeFile;

// Two separate failures: this one is for pointer text that cannot be a version name, the next for
// a proper name with no folder behind it.
constexpr const char* invalidPointer = "Invalid active configuration pointer.";
constexpr const char* missingVersion = "Active configuration is missing. Restore the previous configuration.";


// A program folder and a data folder with an optional active version.
struct StoreFixture {
    // The order of these members matters: each path is built from the ones above it, and folders
    // registers two of them.
    TempDir dir;
    fs::path program = dir / "program";
    fs::path data = dir / "data";
    fs::path versions = data / "configuration";
    ScopedConfigurationFolders folders{program, data};

    StoreFixture() {
        fs::create_directories(program);
        fs::create_directories(versions);
    }
    // Makes an empty folder under any name, without checking it. Tests use it for leftovers and
    // odd names as well as for proper versions.
    fs::path addVersion(const std::string& name) {
        fs::create_directories(versions / name);
        return versions / name;
    }
    // Writes the text unchecked, so tests can also store broken pointers.
    void activate(std::string_view pointer) { writeFile(versions / "active.txt", pointer); }
};

TEST(ConfigurationStore, FileNamesAreExact) {
    // "manifest.xml" counts as a configuration file name here, although writeConfigurationFiles
    // refuses to put it into a folder.
    for (const char* name : {"Customers.xml", "settings.xml", "AccessExportFields.xml", "sync.ini",
                             "sync-disabled.txt", "company-logo.png", "company-logo.jpg", "manifest.xml",
                             "extension-fields.tsv"}) {
        EXPECT_TRUE(isConfigurationFileName(name)) << name;
    }
    // Letter case and a trailing space both matter, and the empty name is refused.
    for (const char* name : {"customers.xml", "Settings.xml", "company-logo.gif", "", "sync.ini "}) {
        EXPECT_FALSE(isConfigurationFileName(name)) << name;
    }
    EXPECT_EQ(configurationXmlFiles.front(), "Customers.xml");
    EXPECT_EQ(configurationXmlFiles.back(), "AccessExportFields.xml");
}

TEST(ConfigurationStore, ActivePointerIsItsFirstLine) {
    StoreFixture store;
    const std::string id = "config-" + newTransactionId();
    // "config-" has 7 characters and the identifier 38, a GUID of 36 with its two braces: 7 + 38 =
    // 45, well within the 64 a pointer may have.
    ASSERT_EQ(id.size(), 45u);
    store.addVersion(id);
    EXPECT_EQ(activeConfigurationFolder(), fs::path());  // no active.txt

    struct Case {
        std::string content;
        std::string expected;  // a folder name, or the message
    };
    // A carriage return is dropped only directly before a line feed. In id + "\r" no line feed
    // follows, so it stays part of the name and makes it invalid. Empty content and a leading line
    // feed both give an empty first line. The last case is well formed but names no folder, hence
    // the other message.
    const Case cases[] = {
        {id, id},
        {id + "\nignored\n", id},
        {id + "\r\nignored", id},
        {id + "\r", invalidPointer},
        {id + "\rx\n", invalidPointer},
        {"", invalidPointer},
        {"\n" + id, invalidPointer},
        {"config-x y", invalidPointer},
        {"../data", invalidPointer},
        {std::string(65, 'a'), invalidPointer},
        {"config-{00000000-0000-4000-8000-000000000000}", missingVersion},
    };
    for (const auto& c : cases) {
        store.activate(c.content);
        // Takes either the folder name or the error text, so one table can cover accepted and
        // refused pointers.
        std::string got;
        try {
            got = activeConfigurationFolder().filename().string();
        } catch (const std::exception& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expected) << c.content;
    }
    // The longest name allowed. The table above has the same name with one more character, which
    // is refused.
    store.addVersion(std::string(64, 'a'));
    store.activate(std::string(64, 'a'));
    EXPECT_EQ(activeConfigurationFolder(), store.versions / std::string(64, 'a'));
    // The name is valid and something by that name exists, but a version has to be a folder.
    writeFile(store.versions / "plainfile", "x");
    store.activate("plainfile");
    EXPECT_EQ(refusalOf<std::runtime_error>([] { activeConfigurationFolder(); }), missingVersion);
}

TEST(ConfigurationStore, FileInForceRule) {
    StoreFixture store;
    const fs::path version = store.addVersion("config-A");
    writeFile(version / "Weather.xml", "v");
    writeFile(version / "sync.ini", "v");
    fs::create_directories(version / "extension-fields.tsv");  // not a regular file
    fs::create_directories(store.program / "reference-data");

    // Without an active version every path stays as given.
    EXPECT_EQ(configurationFilePath(store.program / "Weather.xml"), store.program / "Weather.xml");
    // settings.xml has its own lookup function, which follows the same rule while no version is
    // active.
    EXPECT_EQ(settingsFilePath(store.data / "settings.xml"), store.data / "settings.xml");

    store.activate("config-A");
    struct Case {
        fs::path given;
        fs::path expected;
    };
    // A file is redirected only if it lies directly in the program folder and the version holds a
    // regular file of that name. The "." case shows that paths are normalised before they are
    // compared, and the "reference-data" case that subfolders are left alone.
    const Case cases[] = {
        {store.program / "Weather.xml", version / "Weather.xml"},
        {store.program / "." / "Weather.xml", version / "Weather.xml"},
        {store.program / "Customers.xml", store.program / "Customers.xml"},  // not in the version
        {store.program / "extension-fields.tsv", store.program / "extension-fields.tsv"},
        {store.program / "reference-data" / "Weather.xml", store.program / "reference-data" / "Weather.xml"},
        {store.data / "sync.ini", version / "sync.ini"},
        {store.data / "Weather.xml", store.data / "Weather.xml"},  // only sync.ini is redirected there
        {store.dir / "elsewhere" / "Weather.xml", store.dir / "elsewhere" / "Weather.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(configurationFilePath(c.given), c.expected) << c.given;
    // The version has no settings.xml here, yet its path is returned: unlike the other files,
    // settings do not fall back to the path given.
    EXPECT_EQ(settingsFilePath(store.data / "settings.xml"), version / "settings.xml");

    // A broken pointer reaches every reader of a candidate path.
    fs::remove_all(version);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { configurationFilePath(store.program / "Weather.xml"); }), missingVersion);
    // This path lies in neither registered folder, so it comes back unchanged even though the
    // pointer is broken.
    EXPECT_EQ(configurationFilePath(store.dir / "Weather.xml"), store.dir / "Weather.xml");

    // Before the folders are known nothing is redirected.
    setConfigurationFolders({}, {});
    // The pointer still names a missing version, but with no folders registered it is not
    // consulted, so there is no error.
    EXPECT_EQ(configurationFilePath(store.program / "Weather.xml"), store.program / "Weather.xml");
}

TEST(ConfigurationStore, SyncDisabledSwitch) {
    StoreFixture store;
    // With no active version, and with a version that lacks the file, sync stays on.
    EXPECT_FALSE(isSyncDisabled());
    const fs::path version = store.addVersion("config-A");
    store.activate("config-A");
    EXPECT_FALSE(isSyncDisabled());
    // The presence of the file is what counts here; its content is checked when a set is
    // installed.
    writeFile(version / "sync-disabled.txt", "anything");
    EXPECT_TRUE(isSyncDisabled());
    store.activate("bad pointer");
    // An unreadable pointer counts as disabled instead of raising an error, so sync does not run
    // when it is unclear which configuration applies.
    EXPECT_TRUE(isSyncDisabled());
}

TEST(ConfigurationStore, ReadAndWriteFiles) {
    TempDir dir;
    // The explicit length of 5 is needed, because the text would otherwise end at the zero byte
    // after "a". The zero byte and the "\r\n" show that content passes through without text
    // conversion.
    const Bytes content = bytesOf(std::string("a\0b\r\n", 5));
    writeConfigurationFile(dir / "f.bin", content);
    EXPECT_EQ(readConfigurationFile(dir / "f.bin"), content);

    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readConfigurationFile(dir / "Missing.xml"); }), "Cannot read Missing.xml");
    // A folder gives the same error as a missing file, with its own name in the message.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readConfigurationFile(dir.path()); }), "Cannot read " + dir.path().filename().string());

    // Resizing reaches the limit without building the content in memory. Exactly the limit is
    // accepted and one byte more is refused.
    fs::resize_file(dir / "f.bin", maxConfigurationFileBytes);
    EXPECT_EQ(readConfigurationFile(dir / "f.bin").size(), maxConfigurationFileBytes);
    fs::resize_file(dir / "f.bin", maxConfigurationFileBytes + 1);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readConfigurationFile(dir / "f.bin"); }), "Configuration file is too large.");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { writeConfigurationFile(dir / "g.bin", Bytes(maxConfigurationFileBytes + 1)); }),
              "Configuration file is too large.");
    // The size is checked before the file is created, so a refused write leaves nothing behind.
    EXPECT_FALSE(fs::exists(dir / "g.bin"));
    // The parent folder "no" does not exist, and writing a file does not create it.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { writeConfigurationFile(dir / "no" / "g.bin", content); }),
              "Cannot write configuration.");
}

TEST(ConfigurationStore, AtomicWriteReplacesOrKeepsTarget) {
    TempDir dir;
    writeFile(dir / "active.txt", "old");
    writeFileAtomically(dir / "active.txt", bytesOf("new"));
    EXPECT_EQ(readFile(dir / "active.txt"), "new");
    // A target that cannot be replaced (a non-empty folder) stays, and no
    // temporary is left behind.
    fs::create_directories(dir / "busy" / "inside");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { writeFileAtomically(dir / "busy", bytesOf("x")); }),
              "Cannot save output. Close any viewer using the file and check folder permissions.");
    EXPECT_TRUE(fs::is_directory(dir / "busy" / "inside"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    // Just active.txt and "busy" remain; a forgotten temporary from either write would make it 3.
    EXPECT_EQ(entries, 2u);
}

TEST(ConfigurationStore, StagingAndSetWriting) {
    TempDir dir;
    // Neither "data" nor "configuration" exists yet, so the call has to create the parents as
    // well.
    const fs::path stage = createStagingFolder(dir / "data" / "configuration");
    const std::string name = stage.filename().string();
    // The prefix has 6 characters and the rest must be a GUID. The sweep test below relies on this
    // form to tell a leftover from a folder such as "stage-other".
    ASSERT_EQ(name.substr(0, 6), "stage-");
    EXPECT_TRUE(pole::platform::isGuidText(name.substr(6)));
    // Only the owner may enter the folder, so other users cannot read a set while it is being
    // staged.
    EXPECT_EQ(fs::status(stage).permissions() & fs::perms::all, fs::perms::owner_all);

    FileSet set{{"Customers.xml", bytesOf("c")}, {"Weather.xml", bytesOf("w")}, {"sync.ini", bytesOf("s")}};
    writeConfigurationFiles(stage, set);
    EXPECT_EQ(readFile(stage / "sync.ini"), "s");
    EXPECT_EQ(readFile(stage / "Weather.xml"), "w");

    for (const char* bad : {"manifest.xml", "notes.txt"}) {
        const fs::path other = createStagingFolder(dir.path());
        // Uppercase letters sort before lowercase ones, so the order is "Customers.xml", the bad
        // name, "sync.ini". Writing stops at the bad name, and a caller is left with a partly
        // filled folder.
        FileSet withBad{{"Customers.xml", bytesOf("c")}, {bad, bytesOf("x")}, {"sync.ini", bytesOf("s")}};
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { writeConfigurationFiles(other, withBad); }), "Unexpected configuration file.");
        // Entries before the bad one (in byte order of names) were written.
        EXPECT_TRUE(fs::exists(other / "Customers.xml")) << bad;
        EXPECT_FALSE(fs::exists(other / "sync.ini")) << bad;
    }
}

class ConfigurationLockTest : public ::testing::Test {
protected:
    norv::test::PrivateLockFolder locks;
};

TEST_F(ConfigurationLockTest, ExclusiveAcrossThreadsAndRecursiveWithinOne) {
    // The optional lets the test release the outer lock at a chosen moment instead of at the end
    // of the scope.
    std::optional<ConfigurationLock> outer;
    outer.emplace();
    {
        ConfigurationLock again;  // the owning thread re-enters
        std::string other;
        // The attempt needs a thread of its own, because the owning thread would simply re-enter.
        // Joining at once ensures the result is there before it is read.
        std::thread([&] { other = refusalOf<std::runtime_error>([] { ConfigurationLock lock; }); }).join();
        EXPECT_EQ(other, "Another configuration operation is active.");
    }
    // Still held after the inner release.
    std::string other;
    // Leaving the inner scope gives back one of two holds, so other threads must still be refused.
    std::thread([&] { other = refusalOf<std::runtime_error>([] { ConfigurationLock lock; }); }).join();
    EXPECT_EQ(other, "Another configuration operation is active.");
    outer.reset();
    std::thread([&] { other = refusalOf<std::runtime_error>([] { ConfigurationLock lock; }); }).join();
    // refusalOf returns this text when nothing was thrown, so here the other thread did get the
    // lock.
    EXPECT_EQ(other, "(no error)");
}

TEST_F(ConfigurationLockTest, SecondProcessIsRefusedAtOnce) {
    // One pipe reports the child's state to the parent, the other tells the child when to finish.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char go = 0;
        // An exception must not escape in the child, or it would carry on inside a copy of the
        // test program. It is reported as 'E' instead, which fails the parent's check for 'L'.
        try {
            ConfigurationLock lock;
            go = 'L';
            [[maybe_unused]] auto w = ::write(toParent[1], &go, 1);
            [[maybe_unused]] auto r = ::read(toChild[0], &go, 1);  // hold until told
        } catch (...) {
            go = 'E';
            [[maybe_unused]] auto w = ::write(toParent[1], &go, 1);
        }
        ::_exit(0);
    }
    char state = 0;
    ASSERT_EQ(::read(toParent[0], &state, 1), 1);
    ASSERT_EQ(state, 'L');
    // The time limit shows that a busy lock is refused straight away and not waited for.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(refusalOf<std::runtime_error>([] { ConfigurationLock lock; }), "Another configuration operation is active.");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    char done = 'x';
    // Ends the child's blocking read, after which it leaves the block that holds the lock and
    // exits.
    ASSERT_EQ(::write(toChild[1], &done, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
    // The child's exit released the lock.
    EXPECT_EQ(refusalOf<std::runtime_error>([] { ConfigurationLock lock; }), "(no error)");
}

// Leftovers of installs that never finished go; versions, whatever a
// pointer names and what only looks like a leftover stay.
TEST_F(ConfigurationLockTest, SweepRemovesOnlyLeftoverStagingFolders) {
    StoreFixture store;
    // Gives names in exactly the form of a real staging folder, so each entry that survives does
    // so for a reason other than its name.
    const auto stageName = [] { return "stage-" + pole::platform::newGuid(); };
    const std::string leftover = stageName();
    const std::string emptyLeftover = stageName();
    // Looks like a leftover, but previous.txt names it below, so removing it would break the way
    // back to that version.
    const std::string named = stageName();
    const std::string plainFile = stageName();
    const std::string link = stageName();
    writeFile(store.addVersion(leftover) / "Customers.xml", "partial");
    store.addVersion(emptyLeftover);
    writeFile(store.addVersion(named) / "Customers.xml", "named");
    // No pointer names this version, yet it stays: the sweep clears unfinished work and does not
    // prune old versions.
    writeFile(store.addVersion("config-" + pole::platform::newGuid()) / "Customers.xml", "unreferenced version");
    store.addVersion("config-A");
    // Has the right prefix but no GUID after it, so it is not taken for a staging folder.
    store.addVersion("stage-other");
    writeFile(store.versions / plainFile, "a file");
    fs::create_directories(store.dir / "outside");
    writeFile(store.dir / "outside" / "keep.txt", "outside");
    // A link with a staging name that leads out of the store. Following it would delete files
    // elsewhere, which the check of keep.txt at the end would reveal.
    fs::create_directory_symlink(store.dir / "outside", store.versions / link);
    store.activate("config-A");
    writeFile(store.versions / "previous.txt", named);

    const auto entries = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(store.versions)) names.insert(entry.path().filename().string());
        return names;
    };
    // Another user's staging folder in a shared data folder stays (root
    // makes that user's folder).
    if (::geteuid() == 0) {
        // The name is a proper staging name, so ownership is the one thing that keeps this folder.
        // Giving it to another user needs root, and other runs skip this case.
        const fs::path theirs = store.versions / "stage-{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";
        fs::create_directories(theirs);
        ASSERT_EQ(::chown(theirs.c_str(), 4321, 4321), 0);
    }
    // Taken once the store is fully set up, so whatever is not erased from this list below must
    // survive.
    std::set<std::string> expected = entries();

    // Nothing goes while another operation holds the lock.
    std::promise<void> held;
    std::promise<void> release;
    // The lock is taken in another thread, because a sweep in the owning thread would re-enter it
    // and remove the leftovers.
    std::thread holder([&] {
        ConfigurationLock lock;
        held.set_value();
        release.get_future().wait();
    });
    // Waits until the holder really has the lock; otherwise the sweep could run first and succeed.
    held.get_future().wait();
    // A busy lock makes the sweep return without an error and without touching anything.
    sweepStagingFolders(store.data);
    EXPECT_EQ(entries(), expected);
    release.set_value();
    // The lock is released when the thread function ends, so the join must come before the next
    // sweep, which might otherwise be skipped too.
    holder.join();

    sweepStagingFolders(store.data);
    expected.erase(leftover);
    expected.erase(emptyLeftover);
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(readFile(store.dir / "outside" / "keep.txt"), "outside");

    // A data folder without a configuration store is no error.
    TempDir empty;
    sweepStagingFolders(empty.path());
    EXPECT_TRUE(fs::is_empty(empty.path()));
}

TEST(ConfigurationStore, InstallSyncIniKeepsTheDeviceCopy) {
    TempDir dir;
    const fs::path program = dir / "program";
    const fs::path data = dir / "data";
    fs::create_directories(program);
    pole::installSyncIni(program, data);  // nothing to place
    // The folders are registered even when there is no file to copy, and the data folder is not
    // created for nothing.
    EXPECT_EQ(configurationProgramFolder(), program);
    EXPECT_EQ(configurationDataFolder(), data);
    EXPECT_FALSE(fs::exists(data));

    writeFile(program / "sync.ini", "shipped");
    pole::installSyncIni(program, data);
    EXPECT_EQ(readFile(data / "sync.ini"), "shipped");
    // The data folder is made on the first copy and is open to its owner only.
    EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
    writeFile(data / "sync.ini", "device");
    pole::installSyncIni(program, data);
    // The program folder still holds "shipped", but an existing device copy is never replaced.
    EXPECT_EQ(readFile(data / "sync.ini"), "device");

    // The launch form takes the program folder and the data folder override.
    pole::setDataDirectoryOverride(data);
    pole::installSyncIni();
    EXPECT_EQ(configurationProgramFolder(), pole::assetsDirectory());
    EXPECT_EQ(configurationDataFolder(), data);
    // Both settings last beyond this test, so they are cleared to keep later tests from using a
    // deleted folder.
    pole::setDataDirectoryOverride({});
    setConfigurationFolders({}, {});
}

TEST(Folders, DataFolderAndSettingsPath) {
    TempDir dir;
    norv::test::ScopedEnv dataHome("XDG_DATA_HOME", dir.path().c_str());
    EXPECT_EQ(pole::dataDirectory(), dir / "Ardvane");
    EXPECT_FALSE(fs::exists(dir / "Ardvane"));  // not created by the lookup

    // Unlike the folder lookup above, asking for the settings path creates the data folder and
    // fills in the default settings.
    const fs::path settings = pole::settingsPath();
    EXPECT_EQ(settings, dir / "Ardvane" / "settings.xml");
    EXPECT_EQ(fs::status(dir / "Ardvane").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(readFile(settings), readFile(pole::assetsDirectory() / "settings.xml"));
    writeFile(settings, "changed");
    EXPECT_EQ(pole::settingsPath(), settings);
    EXPECT_EQ(readFile(settings), "changed");  // copied once, never overwritten

    // "--data-dir": relative folders become absolute, settings live there.
    const fs::path previous = fs::current_path();
    // The working folder is changed only while the override is set. The path checked afterwards
    // still lies under the earlier folder, so a relative path is resolved at once and not at each
    // lookup.
    fs::current_path(dir.path());
    pole::setDataDirectoryOverride("custom");
    fs::current_path(previous);
    EXPECT_EQ(pole::dataDirectory(), dir / "custom");
    EXPECT_EQ(pole::settingsPath(), dir / "custom" / "settings.xml");
    EXPECT_TRUE(fs::exists(dir / "custom" / "settings.xml"));
    pole::setDataDirectoryOverride({});
}

}  // namespace
