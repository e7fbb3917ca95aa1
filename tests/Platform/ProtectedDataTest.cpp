/*
 * Exercises sealing and opening of short texts with a key file kept in the user's configuration
 * folder. protect makes the key folder and key when there are none, while unprotect works only
 * with a key that exists. The failure tests therefore seal once first, then change the sealed
 * text, the key or the folder, and compare the errno that errorOf takes from the exception.
 */
#include "Platform/ProtectedData.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using pole::platform::ProtectedData;

constexpr std::string_view description = "test secrets";

// The key file of a key folder.
fs::path keyFileIn(const fs::path& keyFolder) { return keyFolder / "protected-data.key"; }

// The store of a user whose configuration folder is `home`, made as the
// program makes it: its key folder is home/Ardvane.
ProtectedData storeOf(const fs::path& home) {
    // The variable names this home just for the constructor's sake, so a store has to settle its
    // folder there. Two stores made one after the other, such as `mine` and `other` below, stay
    // apart only because of that.
    const norv::test::ScopedEnv config("XDG_CONFIG_HOME", home.c_str());
    return ProtectedData();
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    // lstat does not follow a link, so a link in place of the folder or key would show its own
    // mode. If the call fails, the zeroed struct gives mode 0 beside the recorded failure.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    // Drops the file type but keeps the set-id and sticky bits, so comparing with 0700 also shows
    // that those are clear.
    return info.st_mode & 07777;
}

// The errno of the system_error `f` throws; 0 when it returns.
int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::system_error& error) {
        // Any other kind of exception passes through and fails the test, so it cannot be taken for
        // an errno.
        return error.code().value();
    }
    return 0;
}

TEST(ProtectedData, SealsForTheUserInAPrivateKeyFolder) {
    norv::test::TestEnvironment env;
    const ProtectedData data;  // the user's configuration folder
    const fs::path keyFolder = env / "config" / "Ardvane";
    const std::string secret = "username=CREWONE pin=4821";
    const std::string sealed = data.protect(secret, description);
    EXPECT_EQ(sealed.find("CREWONE"), std::string::npos);
    EXPECT_EQ(sealed.find("4821"), std::string::npos);
    EXPECT_NE(data.protect(secret, description), sealed) << "a new nonce each time";
    EXPECT_EQ(data.unprotect(sealed, description), secret);
    // An empty text is a valid secret and must come back as empty, not as an error.
    EXPECT_EQ(data.unprotect(data.protect("", description), description), "");

    EXPECT_EQ(modeOf(keyFolder), 0700U);
    EXPECT_EQ(modeOf(keyFileIn(keyFolder)), 0600U);
    EXPECT_EQ(fs::file_size(keyFileIn(keyFolder)), 32U);
    // The single entry is the key file, so a temporary file left from making it would raise the
    // count to 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(keyFolder), fs::directory_iterator()), 1) << "nothing left beside it";
}

TEST(ProtectedData, OpensNothingSealedElseOrChanged) {
    norv::test::TempDir folder;
    const ProtectedData mine = storeOf(folder / "mine");
    const ProtectedData other = storeOf(folder / "other");
    const std::string sealed = mine.protect("secret", description);
    // Without a key of its own, `other` would fail with ENOENT like the last case below, and a
    // wrong key would go untested.
    other.protect("x", description);  // another user's key exists

    std::string tampered = sealed;
    // Flips one bit in the middle and keeps the length, so the text still has the sealed form and
    // fails as EBADMSG, not as EINVAL.
    tampered[tampered.size() / 2] ^= 0x01;
    struct Case {
        const char* what;
        std::function<void()> open;
        int error;
    };
    // EBADMSG stands for a well-formed sealed text that does not match the key or description,
    // EINVAL for something without the sealed form, and ENOENT for a missing key.
    const Case cases[] = {
        {"another user's key", [&] { other.unprotect(sealed, description); }, EBADMSG},
        {"a changed byte", [&] { mine.unprotect(tampered, description); }, EBADMSG},
        {"another description", [&] { mine.unprotect(sealed, "other"); }, EBADMSG},
        {"cut short", [&] { mine.unprotect(sealed.substr(0, 20), description); }, EINVAL},
        {"not sealed here", [&] { mine.unprotect("plain text that is long enough to pass", description); }, EINVAL},
        {"no key at all", [&] { storeOf(folder / "none").unprotect(sealed, description); }, ENOENT},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.open), c.error) << c.what;
    EXPECT_FALSE(fs::exists(folder / "none")) << "opening never makes a key";
}

TEST(ProtectedData, RefusesKeysOthersCouldUse) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& keyFile)> spoil;
        int error;
    };
    const Case cases[] = {
        {"key readable by others", [](const fs::path& key) { fs::permissions(key, fs::perms(0644)); }, EACCES},
        {"key of 31 bytes", [](const fs::path& key) { fs::resize_file(key, 31); }, EINVAL},
        {"key is a link",
         [](const fs::path& key) {
             // The renamed file keeps its content, length and mode, so the link alone can be the
             // reason for the refusal.
             const fs::path real = key.parent_path() / "real.key";
             fs::rename(key, real);
             fs::create_symlink(real, key);
         },
         ELOOP},
        {"key is a folder",
         [](const fs::path& key) {
             fs::remove(key);
             fs::create_directory(key);
         },
         EACCES},
    };
    // Each case gets a fresh folder because it ruins the key. The first protect makes that key;
    // afterwards both directions must fail alike, so sealing may not quietly replace a bad key
    // with a new one.
    for (const Case& c : cases) {
        norv::test::TempDir folder;
        const ProtectedData data = storeOf(folder.path());
        const std::string sealed = data.protect("secret", description);
        c.spoil(keyFileIn(folder / "Ardvane"));
        EXPECT_EQ(errorOf([&] { data.unprotect(sealed, description); }), c.error) << c.what;
        EXPECT_EQ(errorOf([&] { data.protect("secret", description); }), c.error) << c.what;
    }

    // Someone else's key file (only root can make one here).
    if (::geteuid() == 0) {
        norv::test::TempDir folder;
        const ProtectedData data = storeOf(folder.path());
        const std::string sealed = data.protect("secret", description);
        // Changing the owner leaves the key's bytes and its 0600 mode alone, so EACCES must come
        // from the ownership.
        ASSERT_EQ(::chown(keyFileIn(folder / "Ardvane").c_str(), 65534, 65534), 0);
        EXPECT_EQ(errorOf([&] { data.unprotect(sealed, description); }), EACCES);
    }
}

TEST(ProtectedData, MakesAnOpenKeyFolderPrivateBeforeUse) {
    norv::test::TempDir folder;
    fs::create_directory(folder / "Ardvane");
    // Set explicitly, because the mode a new folder gets depends on the umask.
    fs::permissions(folder / "Ardvane", fs::perms(0755));
    const ProtectedData data = storeOf(folder.path());
    const std::string sealed = data.protect("secret", description);
    EXPECT_EQ(modeOf(folder / "Ardvane"), 0700U);
    // Widened again after the key exists: protect tightened such a folder to 0700 above, but
    // unprotect must refuse it.
    fs::permissions(folder / "Ardvane", fs::perms(0755));
    EXPECT_EQ(errorOf([&] { data.unprotect(sealed, description); }), EACCES) << "reading never widens or trusts it";
}

}  // namespace
