#include "Platform/ProtectedData.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using pole::platform::ProtectedData;

constexpr std::string_view description = "test secrets";

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The errno of the system_error `f` throws; 0 when it returns.
int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}

TEST(ProtectedData, SealsForTheUserInAPrivateKeyFolder) {
    norv::test::TestEnvironment env;
    const ProtectedData data;  // the user's configuration folder
    const fs::path keyFolder = env / "config" / "Ardvane";
    EXPECT_EQ(data.keyFile(), keyFolder / "protected-data.key");
    const std::string secret = "username=CREWONE pin=4821";
    const std::string sealed = data.protect(secret, description);
    EXPECT_EQ(sealed.find("CREWONE"), std::string::npos);
    EXPECT_EQ(sealed.find("4821"), std::string::npos);
    EXPECT_NE(data.protect(secret, description), sealed) << "a new nonce each time";
    EXPECT_EQ(data.unprotect(sealed, description), secret);
    EXPECT_EQ(data.unprotect(data.protect("", description), description), "");

    EXPECT_EQ(modeOf(keyFolder), 0700U);
    EXPECT_EQ(modeOf(data.keyFile()), 0600U);
    EXPECT_EQ(fs::file_size(data.keyFile()), 32U);
}

TEST(ProtectedData, OpensNothingSealedElseOrChanged) {
    norv::test::TempDir folder;
    const ProtectedData mine(folder / "mine");
    const ProtectedData other(folder / "other");
    const std::string sealed = mine.protect("secret", description);
    other.protect("x", description);  // another user's key exists

    std::string tampered = sealed;
    tampered[tampered.size() / 2] ^= 0x01;
    struct Case {
        const char* what;
        std::function<void()> open;
        int error;
    };
    const Case cases[] = {
        {"another user's key", [&] { other.unprotect(sealed, description); }, EBADMSG},
        {"a changed byte", [&] { mine.unprotect(tampered, description); }, EBADMSG},
        {"another description", [&] { mine.unprotect(sealed, "other"); }, EBADMSG},
        {"cut short", [&] { mine.unprotect(sealed.substr(0, 20), description); }, EINVAL},
        {"not sealed here", [&] { mine.unprotect("plain text that is long enough to pass", description); }, EINVAL},
        {"no key at all", [&] { ProtectedData(folder / "none").unprotect(sealed, description); }, ENOENT},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.open), c.error) << c.what;
    EXPECT_FALSE(fs::exists(folder / "none")) << "opening never makes a key";
}

TEST(ProtectedData, RefusesKeysOthersCouldUse) {
    struct Case {
        const char* what;
        std::function<void(const ProtectedData&)> spoil;
        int error;
    };
    const Case cases[] = {
        {"key readable by others", [](const ProtectedData& d) { fs::permissions(d.keyFile(), fs::perms(0644)); }, EACCES},
        {"key of 31 bytes", [](const ProtectedData& d) { fs::resize_file(d.keyFile(), 31); }, EINVAL},
        {"key is a link",
         [](const ProtectedData& d) {
             const fs::path real = d.keyFile().parent_path() / "real.key";
             fs::rename(d.keyFile(), real);
             fs::create_symlink(real, d.keyFile());
         },
         ELOOP},
        {"key is a folder",
         [](const ProtectedData& d) {
             fs::remove(d.keyFile());
             fs::create_directory(d.keyFile());
         },
         EACCES},
    };
    for (const Case& c : cases) {
        norv::test::TempDir folder;
        const ProtectedData data(folder / "keys");
        const std::string sealed = data.protect("secret", description);
        c.spoil(data);
        EXPECT_EQ(errorOf([&] { data.unprotect(sealed, description); }), c.error) << c.what;
        EXPECT_EQ(errorOf([&] { data.protect("secret", description); }), c.error) << c.what;
    }

    // Someone else's key file (only root can make one here).
    if (::geteuid() == 0) {
        norv::test::TempDir folder;
        const ProtectedData data(folder / "keys");
        const std::string sealed = data.protect("secret", description);
        ASSERT_EQ(::chown(data.keyFile().c_str(), 65534, 65534), 0);
        EXPECT_EQ(errorOf([&] { data.unprotect(sealed, description); }), EACCES);
    }
}

TEST(ProtectedData, MakesAnOpenKeyFolderPrivateBeforeUse) {
    norv::test::TempDir folder;
    fs::create_directory(folder / "keys");
    fs::permissions(folder / "keys", fs::perms(0755));
    const ProtectedData data(folder / "keys");
    const std::string sealed = data.protect("secret", description);
    EXPECT_EQ(modeOf(folder / "keys"), 0700U);
    fs::permissions(folder / "keys", fs::perms(0755));
    EXPECT_EQ(errorOf([&] { data.unprotect(sealed, description); }), EACCES) << "reading never widens or trusts it";
}

}  // namespace
