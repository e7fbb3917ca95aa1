#include "Configuration/SyncSettings.h"
#include "ConfigTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using norv::test::refusalOf;
using norv::test::TempDir;
using norv::test::writeFile;
using pole::config::validateSyncIniText;

const std::string key = "0123456789abcdefABCDEF0123456789abcdefABCDEF0123456789abcdef0123";

// What a refused key is told, before what is wrong with it.
const std::string keyRule = "The API key must be 64 hexadecimal characters (0-9, A-F); ";

std::string ini(const std::string& endpoint, const std::string& apiKey = key) {
    return "Endpoint=" + endpoint + "\nApiKey=" + apiKey + "\n";
}

TEST(SyncIni, ReadsEndpointAndKey) {
    TempDir dir;
    struct Case {
        std::string endpoint;
        std::u16string host;
        std::u16string path;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"https://sync.example.net", u"sync.example.net", u"", 443},
        {"https://sync.example.net/", u"sync.example.net", u"/", 443},
        {"HTTPS://Sync.Example.net:8443/api/v1", u"Sync.Example.net", u"/api/v1", 8443},
        {"https://127.0.0.1:9443/norv/../x", u"127.0.0.1", u"/norv/../x", 9443},
    };
    for (const auto& c : cases) {
        writeFile(dir / "sync.ini", ini(c.endpoint));
        const pole::SyncSettings settings = pole::readSyncIni(dir / "sync.ini");
        EXPECT_EQ(settings.host, c.host) << c.endpoint;
        EXPECT_EQ(settings.path, c.path) << c.endpoint;
        EXPECT_EQ(settings.port, c.port) << c.endpoint;
        EXPECT_EQ(settings.apiKey, key);
        EXPECT_TRUE(settings.session.empty());
    }
    // CR LF line ends and an empty last line pass both forms.
    const std::string crlf = "Endpoint=https://h.example\r\nApiKey=" + key + "\r\n\r\n";
    writeFile(dir / "sync.ini", crlf);
    EXPECT_EQ(pole::readSyncIni(dir / "sync.ini").host, u"h.example");
    EXPECT_EQ(validateSyncIniText(crlf).at("Endpoint"), "https://h.example");
}

TEST(SyncIni, ReaderFaults) {
    const std::string plain = "Sync requires a plain HTTPS endpoint without credentials or query parameters.";
    const std::pair<std::string, std::string> cases[] = {
        {"ApiKey=" + key + "\n", "Missing sync field: Endpoint"},
        {"endpoint=https://h\nApiKey=" + key, "Missing sync field: Endpoint"},
        {"Endpoint=https://h\n", "Missing sync field: ApiKey"},
        {ini("https://h", key.substr(1)), "Invalid sync API key. " + keyRule + "this one has 63 characters."},
        {ini("https://h", key + "0"), "Invalid sync API key. " + keyRule + "this one has 65 characters."},
        {ini("https://h", ""), "Invalid sync API key. " + keyRule + "this one is empty."},
        {ini("https://h", key.substr(1) + "g"), "Invalid hex data."},
        {ini("http://h"), plain},
        {ini("ftp://h/x"), plain},
        {ini("https://user@h"), plain},
        {ini("https://user:secret@h/x"), plain},
        {ini("https://h/x?a=1"), plain},
        {ini("https://h/x?"), plain},
        {ini("https://h/x#top"), plain},
        {ini("https:///x"), plain},
        {ini("h/x"), plain},
        {ini(""), plain},
        {ini("https://h x/"), plain},
        {"Endpoint=\xC3\x28\nApiKey=" + key, "Invalid UTF-8."},
    };
    TempDir dir;
    for (const auto& [content, message] : cases) {
        writeFile(dir / "sync.ini", content);
        const std::string got = refusalOf<std::runtime_error>([&] { pole::readSyncIni(dir / "sync.ini"); });
        EXPECT_EQ(got, message) << content;
        EXPECT_EQ(got.find(key.substr(0, 16)), std::string::npos);
    }
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { pole::readSyncIni(dir / "absent.ini"); }),
              "Sync is not configured. Install the server-generated sync.ini on this device.");
}

TEST(SyncIni, LenientAndStrictForms) {
    TempDir dir;
    writeFile(dir / "kv.ini", "# comment\nA=1\nB = 2\nA=3=4\r\n\n=empty key\n");
    EXPECT_EQ(pole::readKeyValueFile(dir / "kv.ini"),
              (std::map<std::string, std::string>{{"A", "3=4"}, {"B ", " 2"}, {"", "empty key"}}));

    const std::string once = "Sync configuration must contain Endpoint and ApiKey exactly once.";
    const std::string invalid = "Invalid or missing NORV Server configuration.";
    const std::pair<std::string, std::string> cases[] = {
        {"\n" + ini("https://h") + "\n\n", "(no error)"},
        {"ApiKey=" + key + "\nEndpoint=https://h", "(no error)"},
        {"endpoint=https://h\nApiKey=" + key, once},
        {"Endpoint =https://h\nApiKey=" + key, once},
        {"# note\n" + ini("https://h"), once},
        {ini("https://h") + "Endpoint=https://h\n", once},
        {"Endpoint=https://h\n", invalid},
        {ini(""), invalid},
        {ini("https://h", ""), invalid + " " + keyRule + "this one is empty."},
        {ini("https://h", key.substr(0, 16)), invalid + " " + keyRule + "this one has 16 characters."},
        {ini("https://h", key.substr(1)), invalid + " " + keyRule + "this one has 63 characters."},
        {ini("https://h", key + "0"), invalid + " " + keyRule + "this one has 65 characters."},
        {ini("https://h", key.substr(1) + "g"), invalid + " " + keyRule + "this one holds other characters."},
        {ini("https://h/" + std::string(4096, 'p')), "Sync configuration is too large."},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { validateSyncIniText(text); }), message) << text.substr(0, 40);
    }
    const std::string exact = ini("https://h/") + std::string(4096 - ini("https://h/").size(), '\n');
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { validateSyncIniText(exact); }), "(no error)");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { validateSyncIniText(exact + "\n"); }), "Sync configuration is too large.");
}

}  // namespace
