/*
 * Checks copyToNewPrivateFile against real files in a temporary folder. The tests tell three
 * results apart: true with a full copy of mode 0600, false when the target already exists, and a
 * thrown system_error when the source cannot be copied. After a refusal or a failure they look at
 * the target again, since an old file must survive and a partial one must not.
 */
#include "Platform/PrivateFiles.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::perms permissionsOf(const fs::path& path) {
    // Keeps just the nine read, write and execute bits.
    return fs::status(path).permissions() & fs::perms::all;
}

TEST(PrivateFiles, ACopyIsOwnerOnlyWhateverTheSourceAndUmask) {
    norv::test::TempDir dir;
    const std::string content(200'000, 'x');  // more than one read buffer
    norv::test::writeFile(dir / "shared.xml", content);
    fs::permissions(dir / "shared.xml", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                            fs::perms::others_read);
    // With a umask of 0 no permission bit is masked away, so the 0600 expected below has to come
    // from the copy itself.
    const mode_t inherited = ::umask(0);
    const bool copied = pole::platform::copyToNewPrivateFile(dir / "shared.xml", dir / "private.xml");
    ::umask(inherited);

    ASSERT_TRUE(copied);
    EXPECT_EQ(permissionsOf(dir / "private.xml"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(norv::test::readFile(dir / "private.xml"), content);
}

TEST(PrivateFiles, AnExistingTargetIsKept) {
    norv::test::TempDir dir;
    norv::test::writeFile(dir / "source", "new");
    norv::test::writeFile(dir / "target", "old");
    EXPECT_FALSE(pole::platform::copyToNewPrivateFile(dir / "source", dir / "target"));
    EXPECT_EQ(norv::test::readFile(dir / "target"), "old");
}

TEST(PrivateFiles, AFailedCopyLeavesNoTarget) {
    norv::test::TempDir dir;
    try {
        pole::platform::copyToNewPrivateFile(dir / "missing", dir / "target");
        // A return of either value is wrong here: false stands for an existing target, not for a
        // missing source.
        ADD_FAILURE() << "copied a missing file";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
    // A folder opens but cannot be read: the half-made target goes again.
    fs::create_directory(dir / "folder");
    EXPECT_THROW(pole::platform::copyToNewPrivateFile(dir / "folder", dir / "target"), std::system_error);
    EXPECT_FALSE(fs::exists(dir / "target"));
}

}  // namespace
