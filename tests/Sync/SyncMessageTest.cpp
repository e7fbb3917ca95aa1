/*
 * Pins down the text format in which sync messages travel: a header line, then one line per field
 * with name and value in hex around an equals sign. The tests write fields and read them back,
 * give the reader input that the writer would not produce, and check which refusal comes first
 * when a message has several faults. The last test sends a folder of stored inputs through the
 * check that the fuzz target uses.
 */
#include "Sync/SyncMessage.h"

#include "TestSupport.h"
#include "fuzz/SyncMessageFuzzTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using pole::sync::Fields;
using pole::sync::formatSyncMessage;
using pole::sync::parseSyncMessage;
using namespace std::string_literals;

TEST(SyncMessage, WritesHeaderThenHexLinesInByteOrder) {
    struct Case {
        Fields fields;
        std::string message;
    };
    // Lines follow the order of the field names, not the order given here: "pin" goes before
    // "username". Hex lets a value contain an equals sign or a line feed without breaking its
    // line, the feed becoming 0a, and an empty name or value just leaves its side blank.
    const Case cases[] = {
        {{}, "NORV-SYNC-1\n"},
        {{{"id", "7"}}, "NORV-SYNC-1\n6964=37\n"},
        {{{"username", "ABCD"}, {"pin", "1234"}}, "NORV-SYNC-1\n70696e=31323334\n757365726e616d65=41424344\n"},
        {{{"k", ""}, {"", "v"}}, "NORV-SYNC-1\n=76\n6b=\n"},
        // Bytes compare unsigned, and a prefix sorts first.
        {{{"\xff", "x"}, {"ab", "1"}, {"a", "2"}}, "NORV-SYNC-1\n61=32\n6162=31\nff=78\n"},
        {{{"note", "a=b\nc\xc3\xa9"}}, "NORV-SYNC-1\n6e6f7465=613d620a63c3a9\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatSyncMessage(c.fields), c.message);
        EXPECT_EQ(parseSyncMessage(c.message), c.fields) << c.message;
    }
}

TEST(SyncMessage, ReadsWhatTheWriterWouldNot) {
    struct Case {
        std::string message;
        Fields fields;
    };
    const Case cases[] = {
        {"NORV-SYNC-1\n6964=37", {{"id", "7"}}},                          // no final line feed
        {"NORV-SYNC-1\n6B=4A\n6964=37\n", {{"id", "7"}, {"k", "J"}}},   // upper case, any order
        {"NORV-SYNC-1\n6b=\n", {{"k", ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSyncMessage(c.message), c.fields) << c.message;
}

TEST(SyncMessage, RefusesInTheOrderOfItsChecks) {
    const std::string header = "NORV-SYNC-1\n";
    struct Case {
        std::string message;
        std::string refusal;
    };
    // Made of line feeds after the header, so it would count as malformed if its lines were read.
    // The other refusal shows that the size is checked first.
    std::string oversize = header + std::string(pole::sync::maxSyncMessageBytes + 1 - header.size(), '\n');
    // The 4 stands for "6b=" and the final line feed. With the 12-byte header that leaves
    // 8,388,592 digits, an even number as hex needs, and they decode to 4,194,296 bytes.
    std::string largest = header + "6b=" + std::string(pole::sync::maxSyncMessageBytes - header.size() - 4, '0') + "\n";
    // A second equals sign belongs to the value and fails as hex, as does a carriage return before
    // the line feed. Names are compared after decoding, so 4a and 4A are the same field.
    const Case cases[] = {
        {oversize, "Invalid sync response."},                 // before anything else is looked at
        {"", "Invalid sync response."},
        {"NORV-SYNC-1", "Invalid sync response."},
        {"NORV-SYNC-1\r\n6964=37\n", "Invalid sync response."},
        {"norv-sync-1\n", "Invalid sync response."},
        {header + "\n", "Malformed sync message."},
        {header + "6964=37\n\n6b=00\n", "Malformed sync message."},
        {header + "6964\n", "Malformed sync message."},
        {header + "zz\n6964=37\n", "Malformed sync message."},   // the line without "=" comes first
        {header + "6964=37\r\n", "Invalid hex data."},
        {header + "6964=3\n", "Invalid hex data."},
        {header + "696=37\n", "Invalid hex data."},
        {header + "6b=61=62\n", "Invalid hex data."},
        {header + "6g=00\n", "Invalid hex data."},
        {header + "6964=37\n6964=38\n", "Duplicate sync field."},
        {header + "4a=00\n4A=01\n", "Duplicate sync field."},
        {header + "4a=00\n4a=zz\n", "Invalid hex data."},        // decoding before the duplicate check
    };
    for (const Case& c : cases) {
        // Cut to 40 characters, as a failure would otherwise print more than 8 MiB.
        EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { parseSyncMessage(c.message); }), c.refusal)
            << c.message.substr(0, 40);
    }
    // Exactly 8 MiB is read.
    EXPECT_EQ(largest.size(), pole::sync::maxSyncMessageBytes);
    EXPECT_EQ(parseSyncMessage(largest).at("k").size(), (largest.size() - header.size() - 4) / 2);
}

// Present but empty is a valid answer; callers that need content, such as authenticate with
// realName, check for it themselves.
TEST(SyncMessage, RequireFieldReturnsEmptyValuesAndNamesMissingOnes) {
    const Fields fields{{"token", ""}, {"id", "9"}};
    EXPECT_EQ(pole::sync::requireField(fields, "token"), "");
    EXPECT_EQ(pole::sync::requireField(fields, "id"), "9");
    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { pole::sync::requireField(fields, "realName"); }),
              "Missing sync field: realName");
}

// The fuzz target's checks over its seeds, so every build runs what the
// fuzzer found worth keeping.
TEST(SyncMessageFuzzCorpus, EverySeedPassesTheChecks) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(NORV_SYNC_SEED_CORPUS)) {
        // Skips subfolders and files whose names start with a dot, which are not seeds.
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
        const auto bytes = norv::test::readBytes(entry.path());
        // The check returns a description of what went wrong, and an empty text when the input
        // passes.
        EXPECT_EQ(norv::test::syncfuzz::checkSyncMessageInput(bytes.data(), bytes.size()), "") << entry.path();
        ++seeds;
    }
    EXPECT_GT(seeds, 0) << "the seed corpus is missing";
}

}  // namespace
