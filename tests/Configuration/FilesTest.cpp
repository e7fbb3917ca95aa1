/*
 * Checks the file helpers against a real file system: hashing, temporary names, removal of
 * database companions, media files, flushing, file identity and replacement of a file as a whole.
 * Tests work mostly in a TempDir, and failures are compared by the exact sentence thrown. The
 * replacement tests build on the naming test: replaceFile hands its writer a temporary path beside
 * the target and moves it into place afterwards, so a failure before the move must leave the old
 * content. The last test proves this by killing a child process between the two steps.
 */
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Files.h"

#include "Platform/Guid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using norv::test::refusalOf;
using norv::test::readFile;
using norv::test::runCommand;
using norv::test::shellQuote;
using norv::test::TempDir;
using norv::test::writeFile;

std::string sha256sumOf(const fs::path& path) {
    const auto result = runCommand("sha256sum " + shellQuote(path.string()));
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(result.exitCode, 0);
    // The tool prints 64 hexadecimal digits followed by the file name; only the digest is wanted.
    return result.output.substr(0, 64);
}

TEST(Sha256, AgreesWithSha256sum) {
    TempDir dir;
    std::string big(70000, '\0');
    // The cast keeps the low byte, so the values run 3, 10, 17 and so on, passing through all 256
    // byte values before repeating. The 70000 bytes are 1093 blocks of 64 plus 48 bytes, so
    // hashing also has to deal with a partial last block.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 3);
    const std::pair<const char*, std::string> files[] = {{"empty", ""}, {"one", "a"}, {"big", big}};
    for (const auto& [name, content] : files) {
        writeFile(dir / name, content);
        const std::string expected = sha256sumOf(dir / name);
        EXPECT_EQ(pole::sha256File(dir / name), expected) << name;
        EXPECT_EQ(pole::sha256Hex(pole::config::bytesOf(content)), expected) << name;
    }
    // A default span has a null data pointer as well as no length, and must still hash as empty
    // input.
    EXPECT_EQ(pole::sha256Hex(std::span<const std::uint8_t>()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256, FileErrors) {
    TempDir dir;
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::sha256File(dir / "missing"); }), "Cannot read synchronization file.");
    // On Linux a folder can be opened for reading and fails only when read, so this covers the
    // read error where the missing file covers the open error.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::sha256File(dir.path()); }), "Cannot read synchronization file.");
}

TEST(TemporaryPath, KeepsFolderStemAndExtension) {
    struct Case {
        fs::path target;
        std::string prefix;
        std::string suffix;
    };
    // The identifier goes between stem and extension as std::filesystem defines them: a leading
    // dot belongs to the stem, so ".hidden" has no extension, and "a.b.c" splits at its last dot.
    const Case cases[] = {
        {"/data/inspections.sqlite3", "inspections-", ".sqlite3"},
        {"/data/report", "report-", ""},
        {"/data/.hidden", ".hidden-", ""},
        {"/data/a.b.c", "a.b-", ".c"},
    };
    for (const auto& c : cases) {
        const fs::path temporary = pole::temporaryPathNextTo(c.target);
        EXPECT_EQ(temporary.parent_path(), c.target.parent_path());
        const std::string name = temporary.filename().string();
        // 38 is the length of a GUID in braces, 36 characters plus two. The check is fatal because
        // the substr calls below rely on the length; "report" gives 7 + 38 + 0 = 45.
        ASSERT_EQ(name.size(), c.prefix.size() + 38 + c.suffix.size()) << name;
        EXPECT_EQ(name.substr(0, c.prefix.size()), c.prefix);
        EXPECT_TRUE(pole::platform::isGuidText(name.substr(c.prefix.size(), 38))) << name;
        EXPECT_EQ(name.substr(c.prefix.size() + 38), c.suffix);
    }
    // Two calls for one target must differ, or concurrent writers would share a temporary file.
    EXPECT_NE(pole::temporaryPathNextTo("/data/x.txt"), pole::temporaryPathNextTo("/data/x.txt"));
}

TEST(RemoveFileAndSidecars, RemovesCompanionsEvenWithoutTheFile) {
    TempDir dir;
    // An empty path must be accepted without an exception.
    pole::removeFileAndSidecars({});
    writeFile(dir / "db.sqlite3-wal", "w");
    writeFile(dir / "db.sqlite3-shm", "s");
    writeFile(dir / "db.sqlite3-journal", "j");
    writeFile(dir / "other", "o");
    // The database itself does not exist yet, so its absence must not stop the removal of the
    // three companions.
    pole::removeFileAndSidecars(dir / "db.sqlite3");
    EXPECT_FALSE(fs::exists(dir / "db.sqlite3-wal"));
    EXPECT_FALSE(fs::exists(dir / "db.sqlite3-shm"));
    EXPECT_FALSE(fs::exists(dir / "db.sqlite3-journal"));
    EXPECT_TRUE(fs::exists(dir / "other"));

    writeFile(dir / "db.sqlite3", "d");
    // Now the reverse: the database exists and its companions are already gone, which is no error
    // either.
    pole::removeFileAndSidecars(dir / "db.sqlite3");
    EXPECT_FALSE(fs::exists(dir / "db.sqlite3"));
}

TEST(MediaFile, EnforcesTheSizeLimitAndReportsUnreadableFiles) {
    TempDir dir;
    // The comma expression creates the file first, because resize_file needs an existing one.
    // Growing it this way avoids writing the content out, and the added part reads as zeros.
    fs::resize_file((writeFile(dir / "limit", ""), dir / "limit"), pole::maxMediaFileBytes);
    fs::resize_file((writeFile(dir / "over", ""), dir / "over"), pole::maxMediaFileBytes + 1);
    // The limit is inclusive: a file of exactly this size is read whole, and one byte more is
    // refused.
    EXPECT_EQ(pole::readMediaFile(dir / "limit").size(), pole::maxMediaFileBytes);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::readMediaFile(dir / "over"); }), "Referenced image/drawing exceeds 100 MB.");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::readMediaFile(dir / "missing"); }),
              "A referenced image/drawing file is missing or unreadable.");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::readMediaFile(dir.path()); }),
              "A referenced image/drawing file is missing or unreadable.");
    writeFile(dir / "empty", "");
    // An empty file is valid and gives an empty result, so callers must not take emptiness for a
    // failure.
    EXPECT_TRUE(pole::readMediaFile(dir / "empty").empty());
}

TEST(MediaFile, WritesRestoredBytes) {
    TempDir dir;
    // The zero byte in the middle shows that the content is handled by length and not as
    // terminated text.
    const std::vector<std::uint8_t> bytes = {0xFF, 0xD8, 0x00, 0x01};
    pole::writeRestoredMediaFile(dir / "asset-1.bin", bytes);
    EXPECT_EQ(pole::readMediaFile(dir / "asset-1.bin"), bytes);
    // The parent folder is not created on demand; it has to exist before the call.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::writeRestoredMediaFile(dir / "no-folder" / "x.bin", bytes); }),
              "Cannot write restored image/drawing.");
}

TEST(FlushFile, FailsForMissingFile) {
    TempDir dir;
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::flushFile(dir / "missing"); }), "Cannot flush output file.");
    writeFile(dir / "present", "x");
    EXPECT_NO_THROW(pole::flushFile(dir / "present"));
}

TEST(IsSameFile, ComparesIdentityThenNormalisedPaths) {
    TempDir dir;
    fs::create_directories(dir / "data");
    writeFile(dir / "data" / "inspections.sqlite3", "x");
    fs::create_hard_link(dir / "data" / "inspections.sqlite3", dir / "hard-link");
    fs::create_directory_symlink(dir / "data", dir / "linked-data");

    struct Case {
        fs::path a;
        fs::path b;
        bool same;
    };
    // The first two pairs reach one existing file through a hard link and a linked folder, where
    // comparing path text would fail. The next three name a file that does not exist, so the
    // answer must come from normalised paths, with "." and ".." removed and the linked folder
    // resolved.
    const Case cases[] = {
        {dir / "data" / "inspections.sqlite3", dir / "hard-link", true},
        {dir / "data" / "inspections.sqlite3", dir / "linked-data" / "inspections.sqlite3", true},
        {dir / "data" / "new.sqlite3", dir / "data" / "." / "new.sqlite3", true},
        {dir / "data" / "new.sqlite3", dir / "data" / "x" / ".." / "new.sqlite3", true},
        {dir / "linked-data" / "new.sqlite3", dir / "data" / "new.sqlite3", true},
        // Linux file systems are case-sensitive.
        {dir / "data" / "Inspections.SQLITE3", dir / "data" / "inspections.sqlite3", false},
        {dir / "data" / "a", dir / "data" / "b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::isSameFile(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(IsSameFile, RelativePathsResolveAgainstTheCurrentFolder) {
    TempDir dir;
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_TRUE(pole::isSameFile("report.pdf", dir / "report.pdf"));
    // The current folder belongs to the whole process, so it is put back while the temporary
    // folder still exists; later tests would otherwise start inside it.
    fs::current_path(previous);
}

TEST(ReplaceFile, WritesThroughATemporaryAndLeavesNothingBehind) {
    TempDir dir;
    writeFile(dir / "out.txt", "old");
    fs::path seen;
    pole::replaceFile(dir / "out.txt", [&](const fs::path& temporary) {
        seen = temporary;
        // The temporary must share the target's folder, because a rename works only within one
        // file system.
        EXPECT_EQ(temporary.parent_path(), dir.path());
        writeFile(temporary, "new");
    });
    EXPECT_EQ(readFile(dir / "out.txt"), "new");
    EXPECT_FALSE(fs::exists(seen));
    // One entry in total: the new content took the place of the old file and no other file was
    // left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReplaceFile, FailuresKeepTheTargetAndRemoveTheTemporary) {
    TempDir dir;
    writeFile(dir / "out.txt", "old");
    // The writer fails after it has written something. Its own exception must reach the caller
    // unchanged, and the partial text must not reach the target.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] {
                  pole::replaceFile(dir / "out.txt", [](const fs::path& temporary) {
                      writeFile(temporary, "partial");
                      throw std::runtime_error("Writer failed.");
                  });
              }),
              "Writer failed.");
    EXPECT_EQ(readFile(dir / "out.txt"), "old");

    // A move that fails: the target is a folder that is not empty.
    fs::create_directories(dir / "busy" / "inside");
    // Here the writer succeeds and the move fails, so the caller's sentence from the third
    // argument is what gets thrown.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] {
                  pole::replaceFile(dir / "busy", [](const fs::path& t) { writeFile(t, "new"); }, "Custom failure.");
              }),
              "Custom failure.");
    EXPECT_TRUE(fs::is_directory(dir / "busy" / "inside"));
    // The two entries are out.txt and busy, so neither failed attempt left its temporary behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(ReplaceFile, ProcessKilledBeforeTheMoveLeavesTheOldContent) {
    TempDir dir;
    const std::string old(100000, 'o');
    writeFile(dir / "settings.dat", old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL cannot be caught, so no cleanup runs in the child. It strikes after the new
        // content is complete and before replaceFile can move it, the last moment at which the
        // target must still be old.
        pole::replaceFile(dir / "settings.dat", [](const fs::path& temporary) {
            writeFile(temporary, std::string(200000, 'n'));
            ::kill(::getpid(), SIGKILL);
        });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Had the child survived, it would have left through _exit(0) and this would fail, so the
    // checks below cannot pass without a real kill.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(readFile(dir / "settings.dat"), old);
    std::vector<std::string> leftovers;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename() != "settings.dat") leftovers.push_back(entry.path().filename().string());
    }
    // The temporary stays behind, as nothing was left running to remove it. It is recognised by
    // its name: "settings-" takes 9 characters, the identifier 38, and the extension starts at 47.
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].substr(0, 9), "settings-");
    EXPECT_TRUE(pole::platform::isGuidText(leftovers[0].substr(9, 38)));
    EXPECT_EQ(leftovers[0].substr(47), ".dat");
}

}  // namespace
