// The exchange with the sync server, over real TLS against the test peer.
#include "Sync/SyncTransport.h"

#include "Configuration/Files.h"
#include "FakeHttpsTransport.h"
#include "Platform/CurlHttpsTransport.h"
#include "SyncPeer.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using norv::test::SyncPeer;
using norv::test::refusalOf;
using nlohmann::json;
using pole::sync::Fields;
using pole::sync::HttpError;

// Returns the value of the first header line whose name matches exactly, case included; the peer
// keeps each line as a name and value pair. "(absent)" tells a header that was not sent from one
// sent with an empty value, which the prepare test needs for its empty inspector.
std::string headerValue(const json& request, const std::string& name) {
    for (const auto& line : request["headers"]) {
        if (line[0] == name) return line[1];
    }
    return "(absent)";
}

// Keeps the peer's order and any repeats, so an ElementsAre check on the result fails for a
// missing, extra, doubled or reordered header line.
std::vector<std::string> headerNames(const json& request) {
    std::vector<std::string> names;
    for (const auto& line : request["headers"]) names.push_back(line[0]);
    return names;
}

// GoogleTest builds a new fixture for each test, so the request list starts empty and a session or
// key set in one test does not reach the next. Tests steer the exchange through two things: the
// peer's mode decides how it answers, and the settings member decides what the client sends.
class SyncTransportTest : public ::testing::Test {
protected:
    // Reads the settings member at the time of the call, so a test changes later posts by
    // assigning settings.session or settings.apiKey. An empty path means that no file is sent or
    // saved.
    Fields post(const std::string& op, const Fields& fields, const fs::path& upload = {}, const fs::path& download = {},
                const pole::platform::HttpsTimeouts& timeouts = {}) {
        return pole::sync::post(transport, settings, op, fields, upload, download, timeouts);
    }
    // The text of the failure of one post, whichever kind it is.
    std::string failureOf(const std::string& op, const Fields& fields, const fs::path& upload = {},
                          const fs::path& download = {}, const pole::platform::HttpsTimeouts& timeouts = {}) {
        try {
            post(op, fields, upload, download, timeouts);
        } catch (const HttpError& error) {
            // Only an HttpError gets the status in front, so an expected text that starts with
            // "HTTP 401: " also proves which kind of exception was thrown.
            return "HTTP " + std::to_string(error.status()) + ": " + error.what();
        } catch (const std::exception& error) {
            return error.what();
        }
        // Matches no expected failure text, so a post that succeeds by surprise fails the
        // comparison.
        return "(no error)";
    }
    // Returns the token without keeping it: a test that needs a session must store it in
    // settings.session itself. The login also counts as one request in the peer's list.
    std::string logIn() {
        return post("authenticate", {{"username", "CREWONE"}, {"pin", "4821"}}).at("token");
    }

    // libcurl reads this variable; it keeps the loopback requests from going to a proxy that the
    // environment of the test run may name.
    norv::test::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    norv::test::TempDir folder;
    SyncPeer peer;
    pole::platform::CurlHttpsTransport transport{SyncPeer::trust()};
    // Must stay declared after peer: members are initialized in the order of their declaration,
    // and this one asks the peer for its settings.
    pole::SyncSettings settings = peer.settings();
};

TEST_F(SyncTransportTest, SendsTheHeaderLinesInOrderAndTheMessageAsBody) {
    const Fields answer = post("authenticate", {{"username", "CREWONE"}, {"pin", "4821"}});
    EXPECT_EQ(answer.at("realName"), "Dana Whitfield");
    EXPECT_THAT(answer.at("token"), ::testing::MatchesRegex("[0-9a-f]{64}"));

    const auto requests = peer.requests();
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(requests.size(), 1U);
    const json& request = requests[0];
    EXPECT_EQ(request["op"], "authenticate");
    EXPECT_EQ(request["path"], "/norv/sync");
    EXPECT_EQ(request["violations"], json::array());
    // Our lines in order, then the length; nothing else from the library.
    EXPECT_THAT(headerNames(request), ::testing::ElementsAre("Host", "User-Agent", "Content-Type", "X-Norv-Key",
                                                             "Content-Length"));
    EXPECT_EQ(headerValue(request, "X-Norv-Key"), SyncPeer::apiKey);
    // The peer's own reader agrees with ours.
    EXPECT_EQ(request["fields"], (json{{"username", "CREWONE"}, {"pin", "4821"}}));
    // The body is the formatted message and nothing more: the length the peer saw equals that of
    // the same fields formatted here.
    EXPECT_EQ(request["length"], pole::sync::formatSyncMessage({{"username", "CREWONE"}, {"pin", "4821"}}).size());
}

TEST_F(SyncTransportTest, SendsTheSessionOnEveryOperationButAuthenticate) {
    post("challenge", {});  // no session held: none sent
    settings.session = logIn();
    post("authenticate", {{"username", "CREWONE"}, {"pin", "4821"}});  // held, but never on a login
    post("receipt", {{"id", "upload-1"}, {"digest", "ab"}});
    const auto requests = peer.requests();
    // Index 0 is the challenge, 1 the login inside logIn(), 2 the login made while a session is
    // held, and 3 the receipt.
    ASSERT_EQ(requests.size(), 4U);
    EXPECT_EQ(headerValue(requests[0], "X-Norv-Session"), "(absent)");
    EXPECT_EQ(headerValue(requests[2], "X-Norv-Session"), "(absent)");
    EXPECT_EQ(headerValue(requests[3], "X-Norv-Session"), settings.session);
    EXPECT_THAT(headerNames(requests[3]), ::testing::ElementsAre("Host", "User-Agent", "Content-Type", "X-Norv-Key",
                                                                 "X-Norv-Session", "Content-Length"));
}

TEST_F(SyncTransportTest, PrepareUploadsTheFileAndNamesTheInspectorInHex) {
    settings.session = logIn();
    const fs::path upload = folder / "SYNC010725.norvbackup";
    std::string bytes(200000, '\0');
    // The pattern repeats every 251 bytes, a prime, so it never lines up with power-of-two buffer
    // sizes. A block that is lost, doubled or swapped on the way then changes the hash, which a
    // file of equal bytes would not show for swapped blocks.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    norv::test::writeFile(upload, bytes);

    struct Case {
        std::string inspector;
        std::string header;
    };
    // The header carries two hex digits for each UTF-8 byte, not for each character: "Zoë Ortega"
    // has 10 characters but 11 bytes, as "ë" is c3 ab, which gives 22 digits. This keeps the
    // header line plain ASCII whatever the name holds.
    const Case cases[] = {
        {"Dana Whitfield", "44616e6120576869746669656c64"},
        {"Zoë Ortega", "5a6fc3ab204f7274656761"},
        {"", ""},  // sent, empty
    };
    for (const Case& c : cases) {
        const Fields answer = post("prepare", {{"inspector", c.inspector}}, upload);
        const json request = peer.requests().back();
        EXPECT_EQ(headerValue(request, "X-Norv-Inspector"), c.header);
        EXPECT_THAT(headerNames(request), ::testing::ElementsAre("Host", "User-Agent", "Content-Type", "X-Norv-Key",
                                                                 "X-Norv-Inspector", "X-Norv-Session", "Content-Length"));
        // For a prepare the file itself is the body, so the length is 200000 and the inspector
        // travels in the header alone.
        EXPECT_EQ(request["length"], bytes.size());
        EXPECT_EQ(request["sha256"], pole::sha256File(upload));
        EXPECT_EQ(answer.at("digest"), pole::sha256File(upload));
        EXPECT_EQ(request["violations"], json::array());
    }
    // A missing inspector is refused, unlike the empty one above, which is sent. The four requests
    // counted next are the login and the three prepares of the table.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { post("prepare", {}, upload); }), "Missing sync field: inspector");
    EXPECT_EQ(peer.requests().size(), 4U);  // the refused prepare sent nothing
}

// Every way an answer can fail, each from the peer over real TLS.
TEST_F(SyncTransportTest, TurnsEachFailedAnswerIntoItsText) {
    settings.session = logIn();
    const std::string html = "<html><body>Not Found</body></html>";
    // 52 is libcurl's code for a connection that ended without a single byte of an answer.
    const std::string dropped = "Sync HTTPS response failed: 52 (the server closed the connection without answering)";
    struct Case {
        const char* what;
        json mode;
        std::string failure;
    };
    // The rows fall into two groups. An answer that reads as a sync message but has a failing
    // status becomes an HttpError, with the text of its "error" field or "Sync request failed."
    // when there is none. A body that is no sync message gives the "Verify the IIS deployment"
    // text with the status inside it, even for a 200. Truncated, oversized and dropped answers
    // have texts of their own.
    const Case cases[] = {
        {"expired session", {{"expire_sessions", true}}, "HTTP 401: Session expired. Log in again."},
        {"403 with a message", {{"status", 403}, {"fields", {{"error", "Device retired."}}}}, "HTTP 403: Device retired."},
        {"500 message without error", {{"status", 500}, {"fields", {{"detail", "x"}}}}, "HTTP 500: Sync request failed."},
        {"404 web page", {{"status", 404}, {"raw", html}},
         "Server did not return a NORV sync response (HTTP 404). Verify the IIS deployment."},
        {"401 without a message", {{"status", 401}, {"raw", ""}},
         "Server did not return a NORV sync response (HTTP 401). Verify the IIS deployment."},
        {"empty 200", {{"status", 200}, {"raw", ""}},
         "Server did not return a NORV sync response (HTTP 200). Verify the IIS deployment."},
        {"redirect, not followed", {{"status", 302}, {"raw", ""}, {"headers", {{"Location", "https://127.0.0.1:1/x"}}}},
         "Server did not return a NORV sync response (HTTP 302). Verify the IIS deployment."},
        {"truncated body", {{"status", 200}, {"fields", {{"id", "1"}}}, {"truncate", true}},
         "Sync download interrupted. No records changed."},
        {"over 8 MiB", {{"status", 200}, {"size", pole::sync::maxSyncMessageBytes + 1}},
         "Sync response exceeds allowed size."},
        {"dropped before the answer", {{"drop", "before-answer"}}, dropped},
    };
    for (const Case& c : cases) {
        peer.setMode(c.mode);
        // The list still holds the login and the requests of earlier rows, so each row checks for
        // a growth of exactly one; a silent retry would make it two.
        const std::size_t before = peer.requests().size();
        EXPECT_EQ(failureOf("cancel", {{"id", "upload-1"}}), c.failure) << c.what;
        EXPECT_EQ(peer.requests().size(), before + 1) << c.what << ": sent once, never again";
    }
}

TEST_F(SyncTransportTest, WrongKeyIsRefusedByTheServer) {
    // As long as SyncPeer::apiKey, 64 characters, so the key differs in its value and not in its
    // length.
    settings.apiKey = std::string(64, 'a');
    EXPECT_EQ(failureOf("challenge", {}), "HTTP 403: Unknown device key.");
}

TEST_F(SyncTransportTest, SlowAnswerEndsAtTheReceiveTime) {
    peer.setMode({{"delay", 30}});
    pole::platform::HttpsTimeouts timeouts;
    // Only the receive limit is shortened; the other limits keep their defaults. 28 is libcurl's
    // code for a timeout.
    timeouts.receive = std::chrono::milliseconds(500);
    EXPECT_EQ(failureOf("challenge", {}, {}, {}, timeouts), "Sync HTTPS response failed: 28 (the server did not answer in time)");
}

TEST_F(SyncTransportTest, DroppedUploadKeepsTheRecords) {
    settings.session = logIn();
    const fs::path upload = folder / "large.norvbackup";
    // The comma expression creates the empty file first, since resize_file needs an existing one.
    // At 64 MiB the body is far larger than the socket buffers, so the client is still sending
    // when the peer drops the connection. With a small backup the same fault may show up only at
    // the answer, which is why the table in SyncStepsTest accepts either text.
    fs::resize_file((norv::test::writeFile(upload, ""), upload), 64 << 20);
    peer.setMode({{"drop", "mid-upload"}});
    EXPECT_EQ(failureOf("prepare", {{"inspector", "Dana"}}, upload), "Sync upload was interrupted. Records retained.");
}

TEST_F(SyncTransportTest, RefusesBodiesOverTwoGibibytesBeforeSending) {
    const fs::path upload = folder / "huge.norvbackup";
    norv::test::writeFile(upload, "");
    // One byte over the limit is the smallest size that must be refused.
    fs::resize_file(upload, pole::sync::maxSyncBodyBytes + 1);  // sparse
    EXPECT_EQ(failureOf("prepare", {{"inspector", "Dana"}}, upload),
              "Sync archive exceeds 2 GB. Use a manual backup and contact the administrator.");
    EXPECT_EQ(failureOf("prepare", {{"inspector", "Dana"}}, folder / "missing.norvbackup"), "Cannot read upload backup.");
    // A folder exists but is no readable file, and gets the same text as a missing one.
    EXPECT_EQ(failureOf("prepare", {{"inspector", "Dana"}}, folder.path()), "Cannot read upload backup.");
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(SyncTransportTest, DownloadSavesTheFileWhenItsDigestMatches) {
    settings.session = logIn();
    const std::string backup(300000, 'b');
    peer.setDownload(backup);
    const fs::path target = folder / "server-download.norvbackup";
    const Fields request{{"gps_metadata", "1"}, {"inspection_schema", "17"}};
    // A download returns no fields: the body of the answer goes to the target file.
    EXPECT_TRUE(post("download", request, {}, target).empty());
    EXPECT_EQ(norv::test::readFile(target), backup);
    EXPECT_EQ(peer.requests().back()["fields"], (json{{"gps_metadata", "1"}, {"inspection_schema", "17"}}));

    const std::string digest = pole::sha256File(target);
    std::string upper = digest;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string mismatch = "Downloaded backup hash did not match. No records changed.";
    struct Case {
        const char* what;
        json mode;
        std::string failure;
    };
    // The comparison is exact: the right digest in upper case is a mismatch too. The long value
    // has 64 + 65 + 1 = 130 characters and begins with the right digest, so a reader that cut it
    // short or compared only its start would wrongly accept it; the closing "x" keeps the spaces
    // inside the value.
    const Case cases[] = {
        {"digest of other bytes", {{"sha256", std::string(64, '0')}}, mismatch},
        {"upper-case digest", {{"sha256", upper}}, mismatch},
        {"no digest", {{"sha256", nullptr}}, mismatch},
        {"digest over 128 characters", {{"sha256", digest + std::string(65, ' ') + "x"}}, mismatch},
        {"truncated", {{"truncate", true}}, "Sync download interrupted. No records changed."},
    };
    for (const Case& c : cases) {
        // Removed before each row, so that the check for the file below proves this very post
        // wrote it.
        fs::remove(target);
        peer.setMode(c.mode);
        EXPECT_EQ(failureOf("download", request, {}, target), c.failure) << c.what;
        EXPECT_TRUE(fs::exists(target)) << c.what << ": the saved file is left for the caller";
    }

    fs::remove(target);
    // A failing status brings a message in place of the file, so the target is not created.
    peer.setMode({{"status", 409}, {"fields", {{"error", "Another upload is pending."}}}});
    EXPECT_EQ(failureOf("download", request, {}, target), "HTTP 409: Another upload is pending.");
    EXPECT_FALSE(fs::exists(target));
    // The fault is cleared so that the peer offers the file again, and the missing parent folder
    // is what fails.
    peer.setMode(json::object());
    EXPECT_EQ(failureOf("download", request, {}, folder / "missing" / "x.norvbackup"), "Cannot save download.");
}

// A certificate the client must not trust ends the exchange before the
// request: the peer sees a refused handshake (or, for a certificate of
// another host, which is checked once the handshake is done, a connection
// that closes) and never a request.
TEST(SyncTransportCertificates, RefusesEveryUntrustedCertificateBeforeSending) {
    norv::test::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    pole::platform::CurlHttpsTransport transport{SyncPeer::trust()};
    for (const char* certificate : {"other-host", "self-signed", "expired", "other-ca"}) {
        SyncPeer peer(certificate);
        const std::string failure = refusalOf<std::runtime_error>([&] {
            pole::sync::post(transport, peer.settings(), "authenticate", {{"username", "CREWONE"}, {"pin", "4821"}});
        });
        EXPECT_THAT(failure, ::testing::MatchesRegex("Sync HTTPS send failed: [0-9]+ \\((the server's certificate is "
                                                     "not trusted|the secure connection \\(TLS\\) was refused)\\)"))
            << certificate;
        // The peer notes the connection on its own side, perhaps after the client has already
        // failed. Waiting for the entry keeps the two checks below from looking too early.
        EXPECT_TRUE(norv::test::pollUntil([&] { return !peer.connections().empty(); }, std::chrono::seconds(20)))
            << certificate;
        EXPECT_TRUE(peer.requests().empty()) << certificate;
        // Only "other-host" is expected to get through the handshake and then show as closed; the
        // entries of the other three must not contain that word.
        EXPECT_EQ(peer.connections().find("closed") != std::string::npos, std::string(certificate) == "other-host")
            << certificate << ": " << peer.connections();
    }
    // The same peer with the trusted certificate answers, so the refusals
    // came from the certificates.
    SyncPeer good;
    EXPECT_EQ(pole::sync::post(transport, good.settings(), "challenge", {}).count("nonce"), 1U);
}

TEST(SyncTransportPeerless, ReportsConnectionFailures) {
    norv::test::ScopedEnv noProxy{"no_proxy", "127.0.0.1,localhost"};
    // The default trust is enough here, as neither case gets as far as a certificate.
    pole::platform::CurlHttpsTransport transport{pole::platform::CurlHttpsTrust{}};
    pole::SyncSettings settings;
    settings.host = u"127.0.0.1";
    settings.port = 1;  // nothing listens
    settings.apiKey = std::string(64, 'a');
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::sync::post(transport, settings, "challenge", {}); }),
              "Sync HTTPS send failed: 7 (the server could not be reached)");
    // The space makes the address malformed, so it fails while the connection is being set up,
    // before any attempt to connect. That is why the text starts differently from the one above; 3
    // and 7 are libcurl's codes for a malformed URL and a failed connect.
    settings.host = u"bad host";
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::sync::post(transport, settings, "challenge", {}); }),
              "HTTPS connection failed: 3 (the server address is not valid)");
}

// Stages a real peer cannot bring about, through the fake transport.
TEST(SyncTransportStages, EachTransportStageHasItsText) {
    using Stage = pole::platform::HttpsStage;
    struct Case {
        Stage stage;
        std::string failure;
    };
    // The code's own words follow its number.
    const std::string words = " (" + std::generic_category().message(12) + ")";
    // Only Open, Send and Response report the code and its words; the other four stages have a
    // fixed text, although the fake hands over code 12 for them as well.
    const Case cases[] = {
        {Stage::Open, "HTTPS connection failed: 12" + words},
        {Stage::RedirectPolicy, "Cannot enforce secure sync redirect policy."},
        {Stage::Send, "Sync HTTPS send failed: 12" + words},
        {Stage::BodyWrite, "Sync upload was interrupted. Records retained."},
        {Stage::Response, "Sync HTTPS response failed: 12" + words},
        {Stage::Status, "Cannot read HTTPS status."},
        {Stage::BodyRead, "Sync download interrupted. No records changed."},
    };
    pole::SyncSettings settings;
    settings.host = u"sync.example";
    for (const Case& c : cases) {
        norv::test::FakeHttpsTransport fake;
        norv::test::FakeHttpsTransport::Reply reply;
        reply.failAt = c.stage;
        reply.code = 12;
        fake.replies = {reply};
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::sync::post(fake, settings, "challenge", {}); }), c.failure);
    }
}

// An upload file that shrinks once its size was taken cannot be read to its
// end: the body source fails with its own text, which the transport passes on.
TEST(SyncTransportStages, UploadThatEndsEarlyIsUnreadable) {
    // Takes the place of the network and pulls the body as a transport would. By the time post()
    // runs here, the request already carries the size of 200000 bytes, so cutting the file to 10
    // leaves the body source short.
    struct ShrinkingTransport final : pole::platform::HttpsTransport {
        fs::path file;
        void post(const pole::platform::HttpsRequest& request, const pole::platform::HttpsAnswer&) override {
            fs::resize_file(file, 10);
            std::vector<std::uint8_t> buffer(65536);
            // The count can never reach bodySize with 10 bytes left, so the loop ends only by the
            // exception from readBody. A source that returned 0 at the end of the file would keep
            // it running forever.
            for (std::uint64_t sent = 0; sent < request.bodySize;) sent += request.readBody(buffer);
        }
    };
    norv::test::TempDir folder;
    ShrinkingTransport transport;
    transport.file = folder / "backup.norvbackup";
    norv::test::writeFile(transport.file, std::string(200000, 'r'));
    pole::SyncSettings settings;
    settings.host = u"sync.example";
    EXPECT_EQ(refusalOf<std::runtime_error>([&] {
                  pole::sync::post(transport, settings, "prepare", {{"inspector", "Dana"}}, transport.file);
              }),
              "Cannot read upload backup.");
}

TEST(ConstantTimeEqual, ComparesWholeStrings) {
    using namespace std::string_literals;
    struct Case {
        std::string a, b;
        bool equal;
    };
    // The s suffix keeps the zero byte: "abc\0"s has four characters, while the plain literal
    // would become a string of three and equal "abc". These rows fail for a comparison that stops
    // at a zero byte.
    const Case cases[] = {
        {"", "", true},          {"", "a", false},        {"abc", "abc", true},
        {"abc", "abd", false},   {"abc", "abc\0"s, false}, {"\0"s, ""s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pole::constantTimeEqual(c.a, c.b), c.equal) << c.a << "|" << c.b;
        // Compared both ways round, so that the shorter string is once the first argument and once
        // the second.
        EXPECT_EQ(pole::constantTimeEqual(c.b, c.a), c.equal) << c.b << "|" << c.a;
    }
}

}  // namespace
