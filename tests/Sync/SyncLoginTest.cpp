// The login with the server and the stored login "sync-auth.dat".
#include "Sync/SyncLogin.h"

#include "Configuration/ConfigurationStore.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Configuration/Files.h"
#include "Configuration/Text.h"
#include "FakeHttpsTransport.h"
#include "Platform/CurlHttpsTransport.h"
#include "Sync/SyncMessage.h"
#include "Sync/SyncTransport.h"
#include "SyncPeer.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using norv::test::FakeHttpsTransport;
using norv::test::refusalOf;
using pole::sync::Credentials;
using pole::sync::Fields;

// 64 lower-case hex digits, the form authenticate accepts. The cases below vary it to 63 digits,
// 65 digits and upper case.
const std::string token = "0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0";
const std::string apiKey = std::string(64, '7');

// Packs the fields into the same message format the client parses, so a test states a server
// answer as names and values.
FakeHttpsTransport::Reply messageReply(int status, const Fields& fields) {
    FakeHttpsTransport::Reply reply;
    reply.status = status;
    reply.body = pole::sync::formatSyncMessage(fields);
    return reply;
}

TEST(SyncCredentials, UserNameAndPinRules) {
    struct Case {
        std::string username, pin;
        bool valid;
    };
    // The table probes both ends of each length: 4 and 12 characters pass, 3 and 13 fail, for the
    // user name and the PIN alike. Lower case, a blank and an accented letter spoil a name; a
    // blank or a letter spoils a PIN.
    const Case cases[] = {
        {"CREW", "1234", true},          {"ABCDEFGHIJKL", "123456789012", true},
        {"CRE", "1234", false},          {"ABCDEFGHIJKLM", "1234", false},
        {"crew", "1234", false},         {"CREW ONE", "1234", false},
        {"CRÉW", "1234", false},         {"CREW", "123", false},
        {"CREW", "1234567890123", false}, {"CREW", "12 4", false},
        {"CREW", "12a4", false},         {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pole::sync::isValidCredentialFormat({c.username, c.pin}), c.valid) << c.username << "/" << c.pin;
    }
}

TEST(SyncAuthenticate, KeepsOnlyAWellFormedSessionAndName) {
    struct Case {
        Fields answer;
        std::string failure;
    };
    // The token is checked before the name. A missing realName and an empty one fail differently:
    // the first as a missing field, the second because authenticate itself insists on a name.
    const Case cases[] = {
        {{{"realName", "Dana"}}, "Missing sync field: token"},
        {{{"token", token.substr(1)}, {"realName", "Dana"}}, "NORV Server returned an invalid sync session."},
        {{{"token", "0F1E2D3C4B5A69788796A5B4C3D2E1F00112233445566778899AABBCCDDEEFF0"}, {"realName", "Dana"}},
         "NORV Server returned an invalid sync session."},
        {{{"token", token + "0"}, {"realName", "Dana"}}, "NORV Server returned an invalid sync session."},
        {{{"token", token}}, "Missing sync field: realName"},
        {{{"token", token}, {"realName", ""}}, "NORV Server returned no inspector name."},
    };
    for (const Case& c : cases) {
        FakeHttpsTransport fake;
        fake.replies = {messageReply(200, c.answer)};
        pole::SyncSettings settings;
        settings.host = u"sync.example";
        // Starts non-empty so that the check below proves a failed login clears the earlier
        // session instead of leaving it in use.
        settings.session = "old";
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::sync::authenticate(fake, settings, "CREW", "1234"); }),
                  c.failure);
        EXPECT_EQ(settings.session, "") << c.failure;
    }

    FakeHttpsTransport fake;
    fake.replies = {messageReply(200, {{"token", token}, {"realName", "Dana Whitfield"}})};
    pole::SyncSettings settings;
    settings.host = u"sync.example";
    // An earlier session is present on purpose: the last check of this test shows that the login
    // request goes out without a session header all the same.
    settings.session = token;
    EXPECT_EQ(pole::sync::authenticate(fake, settings, "CREW", "1234"), "Dana Whitfield");
    EXPECT_EQ(settings.session, token);
    ASSERT_EQ(fake.requests.size(), 1U);
    EXPECT_EQ(fake.requests[0].target, "/?op=authenticate");
    // Parsed back into fields, so the check does not depend on how the body is encoded.
    EXPECT_EQ(pole::sync::parseSyncMessage(fake.requests[0].body), (Fields{{"username", "CREW"}, {"pin", "1234"}}));
    for (const std::string& line : fake.requests[0].headers) EXPECT_THAT(line, ::testing::Not(::testing::StartsWith("X-Norv-Session")));
}

// A data folder with "sync.ini", a user's key folder and the stored login.
class StoredLoginTest : public ::testing::Test {
protected:
    // Runs after the members below are built. The login already exists by then, which works
    // because it gets sync.ini through a function and not as content.
    StoredLoginTest() {
        norv::test::writeFile(syncIni, "Endpoint=https://127.0.0.1:9/norv/sync\r\nApiKey=" + apiKey + "\r\n");
    }

    // Both lambdas read the fixture's members when they are called, so a test can change disabled,
    // or the file at syncIni, after login was constructed and still see the effect.
    pole::sync::LoginPlaces places() {
        return {credentials, [this] { return syncIni; }, [this] { return disabled; }};
    }

    // The order of these members matters. The paths are made from env, the protection keeps its
    // key in a folder under env, and login is built last from protection and from places(), which
    // reads credentials.
    norv::test::TestEnvironment env;
    fs::path syncIni = env / "sync.ini";
    fs::path credentials = env / "sync-auth.dat";
    bool disabled = false;
    pole::platform::ProtectedData protection;
    pole::sync::StoredLogin login{protection, places()};
};

TEST_F(StoredLoginTest, StoresTheLoginSealedPrivateAndBoundToSyncIni) {
    pole::sync::writeCredentials(protection, credentials, syncIni, {"CREWONE", "4821"});
    struct stat info {};
    ASSERT_EQ(::stat(credentials.c_str(), &info), 0);
    // Read and write for the owner, nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    const std::string sealed = norv::test::readFile(credentials);
    // Each value is looked for as plain text and as hex, since the message inside the seal writes
    // its fields in hex: "4821" becomes 34383231.
    for (const char* secret : {"4821", "34383231", "CREWONE", "435245574f4e45"}) {
        EXPECT_EQ(sealed.find(secret), std::string::npos) << secret;
    }
    // The three lines in the order config, pin, username.
    EXPECT_EQ(protection.unprotect(sealed, pole::sync::credentialDescription),
              "NORV-SYNC-1\n636f6e666967=" + pole::toHex({reinterpret_cast<const std::uint8_t*>(pole::sha256File(syncIni).data()), 64}) +
                  "\n70696e=34383231\n757365726e616d65=435245574f4e45\n");
    ASSERT_TRUE(login.load());
    EXPECT_EQ(login.load()->username, "CREWONE");
    EXPECT_EQ(login.load()->pin, "4821");
    // Makes sure the folder has entries, as the loop below would pass on an empty one without
    // checking anything.
    EXPECT_EQ(fs::directory_iterator(env.path()) != fs::directory_iterator(), true);
    for (const auto& entry : fs::directory_iterator(env.path())) {
        EXPECT_THAT(entry.path().filename().string(), ::testing::Not(::testing::StartsWith("sync-auth-")))
            << "no temporary left";
    }
}

TEST_F(StoredLoginTest, UnusableFilesCountAsNoLogin) {
    pole::sync::writeCredentials(protection, credentials, syncIni, {"CREWONE", "4821"});
    // A valid sealed login, from which two of the cases below are made by padding or changing it.
    const std::string good = norv::test::readFile(credentials);
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    // Each case puts something unusable at the credentials path. All of them must read as no
    // login, without an exception and without the entry being removed.
    const Case cases[] = {
        {"8,193 bytes", [&] { norv::test::writeFile(credentials, good + std::string(8193 - good.size(), 'x')); }},
        {"a folder", [&] { fs::create_directory(credentials); }},
        {"another user's", [&] {
             // The other key folder is in force only while this object is constructed. It still
             // seals with the other key afterwards, so ProtectedData settles its key location in
             // the constructor.
             const pole::platform::ProtectedData otherUser = [&] {
                 const norv::test::ScopedEnv config("XDG_CONFIG_HOME", (env / "other-user").c_str());
                 return pole::platform::ProtectedData();
             }();
             pole::sync::writeCredentials(otherUser, credentials, syncIni, {"CREWONE", "4821"});
         }},
        {"a changed byte", [&] {
             std::string changed = good;
             // Flipping one bit always changes the byte, whatever value the seal happened to put
             // there.
             changed[10] ^= 0x20;
             norv::test::writeFile(credentials, changed);
         }},
        {"an invalid pair", [&] {
             // Key, description and configuration hash are all right here; the two-digit PIN alone
             // breaks the format. This shows that load checks the pair again after unsealing.
             norv::test::writeFile(credentials, protection.protect(pole::sync::formatSyncMessage(
                 {{"config", pole::sha256File(syncIni)}, {"pin", "12"}, {"username", "CREWONE"}}),
                 pole::sync::credentialDescription));
         }},
    };
    for (const Case& c : cases) {
        // remove_all and not remove, because a case may leave a folder, and each one has to start
        // with nothing at this path.
        fs::remove_all(credentials);
        c.spoil();
        EXPECT_FALSE(login.load()) << c.what;
        // Reading leaves the entry in place; deleting it is the work of forget().
        EXPECT_TRUE(fs::exists(credentials)) << c.what;
    }
}

TEST_F(StoredLoginTest, AnotherSyncIniMakesItStaleUntilTheOldOneReturns) {
    pole::sync::writeCredentials(protection, credentials, syncIni, {"CREWONE", "4821"});
    // Kept byte for byte, since the stored login is bound to a hash of the file and any difference
    // would leave it stale.
    const std::string original = norv::test::readFile(syncIni);
    norv::test::writeFile(syncIni, "Endpoint=https://sync.example/other\r\nApiKey=" + apiKey + "\r\n");
    // The hash of the new file no longer matches the one in the stored login. That makes the login
    // unusable but does not delete it, so restoring the old file is enough to bring it back.
    EXPECT_FALSE(login.isConfigured());
    EXPECT_TRUE(fs::exists(credentials));
    norv::test::writeFile(syncIni, original);
    EXPECT_TRUE(login.isConfigured());
}

TEST_F(StoredLoginTest, ForgettingSignsOutForTheRunAndRemovesTheFile) {
    pole::sync::writeCredentials(protection, credentials, syncIni, {"CREWONE", "4821"});
    const std::string kept = norv::test::readFile(credentials);
    // Does two things: deletes the file and remembers the sign-out in this object. The copy put
    // back below is valid, yet it stays ignored until signedIn() lifts that state.
    login.forget();
    EXPECT_FALSE(fs::exists(credentials));
    norv::test::writeFile(credentials, kept);  // put back by hand
    EXPECT_FALSE(login.isConfigured());
    login.signedIn();
    EXPECT_TRUE(login.isConfigured());
    // Disabling wins over a login that is otherwise usable, as the check just before shows it to
    // be.
    disabled = true;
    EXPECT_FALSE(login.isConfigured());
    login.forget();  // nothing there to remove is no error
    // The call before this one removed the copy put back above, so this one finds no file.
    login.forget();
}

TEST_F(StoredLoginTest, WritingRefusesWhatCannotBeStoredSafely) {
    // The lower-case name is turned down by the same format rule that SyncCredentials tests,
    // before it can reach the file.
    EXPECT_EQ(refusalOf<std::runtime_error>(
                  [&] { pole::sync::writeCredentials(protection, credentials, syncIni, {"crewone", "4821"}); }),
              "Invalid NORV sync credential format.");
    // A folder with something in it cannot be replaced by a file, so the save has to fail.
    fs::create_directories(credentials / "occupied");
    EXPECT_EQ(refusalOf<std::runtime_error>(
                  [&] { pole::sync::writeCredentials(protection, credentials, syncIni, {"CREWONE", "4821"}); }),
              "Cannot save output. Close any viewer using the file and check folder permissions.");
    fs::remove_all(credentials);
    // Writes a good login first, so that the failing load at the end is due to the key's
    // permissions and not to a missing file.
    pole::sync::writeCredentials(protection, credentials, syncIni, {"CREWONE", "4821"});
    // The protection object exists since the fixture was built, so the refusals below show that
    // the permissions are checked when the key is used, not just when the object is made.
    fs::permissions(env / "config" / "Ardvane" / "protected-data.key", fs::perms(0644));  // the user's key
    EXPECT_EQ(refusalOf<std::runtime_error>(
                  [&] { pole::sync::writeCredentials(protection, credentials, syncIni, {"CREWONE", "4821"}); }),
              "Cannot protect NORV sync credentials for this user.");
    EXPECT_FALSE(login.load()) << "nor is anything read under a key others could read";
}

// Logging in against the test peer over TLS.
class LogInTest : public StoredLoginTest {
protected:
    // Replaces the sync.ini written by the base class. The peer has to be running first, as its
    // port is part of the endpoint, and members are built before this body runs.
    LogInTest() { norv::test::writeFile(syncIni, peer.syncIni()); }

    // Goes through the fixture's login, so a success is stored under env and can be read back with
    // login.load().
    pole::sync::LoginOutcome logIn(const std::string& username, const std::string& pin) {
        return pole::sync::logIn(transport, login, {username, pin});
    }

    // Keeps curl on a direct connection to the loopback address even where the environment names a
    // proxy.
    norv::test::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    norv::test::SyncPeer peer;
    pole::platform::CurlHttpsTransport transport{norv::test::SyncPeer::trust()};
};

TEST_F(LogInTest, StoresTheLoginTheServerAccepts) {
    const auto outcome = logIn("CREWTWO", "99887766");
    EXPECT_TRUE(outcome.succeeded()) << outcome.failure;
    // The name comes from the server's answer: the peer is started with this user, PIN and name in
    // SyncPeer's constructor.
    EXPECT_EQ(outcome.inspector, "Lee Ortega");
    ASSERT_TRUE(login.load());
    EXPECT_EQ(login.load()->username, "CREWTWO");
}

TEST_F(LogInTest, ServerRefusalsKeepOrForgetAsTheirStatusSays) {
    pole::sync::writeCredentials(protection, credentials, syncIni, {"CREWONE", "4821"});
    struct Case {
        nlohmann::json mode;
        std::string failure;
        bool forget;
    };
    // The empty mode lets the peer judge the login itself, and 1111 is not the PIN of CREWONE.
    // That refusal alone asks for the stored login to be forgotten. A server error does not, and
    // neither does a 401 whose body is no sync message, since it says nothing about the user.
    const Case cases[] = {
        {nlohmann::json::object(), "Unknown user name or PIN.", true},
        {{{"status", 500}, {"fields", {{"error", "Database offline."}}}}, "Database offline.", false},
        {{{"status", 401}, {"raw", "<html>no</html>"}},
         "Server did not return a NORV sync response (HTTP 401). Verify the IIS deployment.", false},
    };
    for (const Case& c : cases) {
        peer.setMode(c.mode);
        const auto outcome = logIn("CREWONE", "1111");
        EXPECT_FALSE(outcome.succeeded());
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.forget, c.forget) << c.failure;
        EXPECT_EQ(outcome.inspector, "");
        ASSERT_TRUE(login.load()) << "the stored login is left for the caller to forget";
        // The stored PIN is still the old one, so the refused 1111 was never written.
        EXPECT_EQ(login.load()->pin, "4821");
    }
    peer.setMode(nlohmann::json::object());
    // The PIN is right this time; the login fails because the endpoint uses http.
    norv::test::writeFile(syncIni, "Endpoint=http://127.0.0.1/x\r\nApiKey=" + apiKey + "\r\n");
    EXPECT_EQ(logIn("CREWONE", "4821").failure,
              "Sync requires a plain HTTPS endpoint without credentials or query parameters.");
}

TEST_F(StoredLoginTest, SyncIniChangedDuringTheLoginStoresNothing) {
    FakeHttpsTransport fake;
    fake.replies = {messageReply(200, {{"token", token}, {"realName", "Dana Whitfield"}})};
    // Runs while the request is under way, that is after logIn has read sync.ini and before it
    // stores anything.
    fake.onRequest = [this](const FakeHttpsTransport::Request&) {
        norv::test::writeFile(syncIni, "Endpoint=https://sync.example/new\r\nApiKey=" + apiKey + "\r\n");
    };
    const auto outcome = pole::sync::logIn(fake, login, {"CREWONE", "4821"});
    // The server did accept the login, but storing it now would bind it to a sync.ini that names a
    // different server.
    EXPECT_EQ(outcome.failure, "Sync configuration changed. Try again.");
    EXPECT_FALSE(outcome.forget);
    EXPECT_FALSE(fs::exists(credentials));
}

TEST_F(StoredLoginTest, WithoutSyncIniTheLoginSaysSyncIsNotSetUp) {
    fs::remove(syncIni);
    EXPECT_FALSE(login.hasServer());
    FakeHttpsTransport fake;
    const auto outcome = pole::sync::logIn(fake, login, {"CREWONE", "4821"});
    EXPECT_EQ(outcome.failure, "Sync is not configured. Install the server-generated sync.ini on this device.");
    EXPECT_FALSE(outcome.forget);
    // The check comes before any traffic, so the transport needs no replies here.
    EXPECT_TRUE(fake.requests.empty());
    EXPECT_FALSE(fs::exists(credentials));
}

TEST_F(StoredLoginTest, NoLogLineHoldsTheKeyTheTokenOrThePin) {
    pole::diagnostics::configureLogFolder(env.path(), "NORV");
    FakeHttpsTransport fake;
    FakeHttpsTransport::Reply dropped;
    dropped.failAt = pole::platform::HttpsStage::Response;
    // Three logins use these replies in turn: one accepted, one refused, one whose connection
    // fails while the response is awaited. Each path writes its own log lines.
    fake.replies = {messageReply(200, {{"token", token}, {"realName", "Dana Whitfield"}}),
                    messageReply(401, {{"error", "Unknown user name or PIN."}}), dropped};
    EXPECT_TRUE(pole::sync::logIn(fake, login, {"CREWONE", "90817263"}).succeeded());
    EXPECT_FALSE(pole::sync::logIn(fake, login, {"CREWONE", "90817263"}).succeeded());
    EXPECT_FALSE(pole::sync::logIn(fake, login, {"CREWONE", "90817263"}).succeeded());
    // Lines that carry them by mistake are redacted. (The PIN has more
    // digits than a process or thread id, which every line holds.)
    pole::diagnostics::log("request X-Norv-Key: " + apiKey + " x-norv-session: " + token + " pin=90817263");
    // Moves logging away from this folder before the file is read and env goes away.
    pole::diagnostics::configureLogFolder({}, "NORV");

    const std::string log = norv::test::readFile(env / "logs" / "NORV-startup.log");
    // These two lines prove that the log was written; otherwise the search for secrets could pass
    // on an empty file.
    EXPECT_THAT(log, ::testing::HasSubstr("Sync login failed: Unknown user name or PIN."));
    EXPECT_THAT(log, ::testing::HasSubstr("Sync authenticate answered HTTP 200"));
    // The last entry is the PIN in hex, the form it has inside a request body.
    for (const std::string& secret : {apiKey, token, std::string("90817263"), std::string("3930383137323633")}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
    }
}

}  // namespace

namespace {

// The program's own places: the data folder's "sync-auth.dat", bound to the
// "sync.ini" in force, which an active configuration may replace or disable.
TEST(DataFolderLoginPlaces, FollowTheConfigurationInForce) {
    norv::test::TestEnvironment env;
    const fs::path data = env / "data";
    const fs::path active = data / "configuration" / "config-A";
    fs::create_directories(data);
    // Both settings are global to the process, so each test that makes them must undo them.
    pole::setDataDirectoryOverride(data);
    pole::config::setConfigurationFolders(env / "program", data);
    // Undoes both settings on every way out of the test. It is declared after env, so its
    // destructor runs while the folders still exist.
    struct Restore {
        ~Restore() {
            pole::setDataDirectoryOverride({});
            pole::config::setConfigurationFolders({}, {});
        }
    } restore;

    norv::test::writeFile(data / "sync.ini", "Endpoint=https://sync.example/a\r\nApiKey=" + apiKey + "\r\n");
    pole::sync::StoredLogin login(pole::platform::ProtectedData(), pole::sync::dataFolderLoginPlaces());
    EXPECT_EQ(login.places().credentials, data / "sync-auth.dat");
    // syncIni is a function and is asked anew each time; the same call gives another path once a
    // configuration is active.
    EXPECT_EQ(login.places().syncIni(), data / "sync.ini");
    pole::sync::writeCredentials(login.protection(), login.places().credentials, login.places().syncIni(),
                                 {"CREWONE", "4821"});
    EXPECT_TRUE(login.isConfigured());

    // An installed configuration with its own "sync.ini" makes the login stale.
    fs::create_directories(active);
    // The file holds the name of a folder beside it, which makes config-A the configuration in
    // force.
    norv::test::writeFile(data / "configuration" / "active.txt", "config-A");
    norv::test::writeFile(active / "sync.ini", "Endpoint=https://sync.example/b\r\nApiKey=" + apiKey + "\r\n");
    EXPECT_EQ(login.places().syncIni(), active / "sync.ini");
    // The stored login carries the hash of the first sync.ini, while the one now in force names
    // another endpoint.
    EXPECT_FALSE(login.isConfigured());
    // The credentials path has not moved, so this replaces the stale login with one bound to the
    // new file.
    pole::sync::writeCredentials(login.protection(), login.places().credentials, login.places().syncIni(),
                                 {"CREWONE", "4821"});
    EXPECT_TRUE(login.isConfigured());
    // One that disables sync leaves no login.
    norv::test::writeFile(active / "sync-disabled.txt", "1\n");
    // The file stored above still matches its sync.ini; the marker alone is what turns the login
    // off.
    EXPECT_TRUE(login.isDisabled());
    EXPECT_FALSE(login.isConfigured());
}

}  // namespace
