#include "Configuration/ZipWriter.h"

#include "Configuration/ConfigurationArchive.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace pole::zip;

std::string archive(std::span<const StoredEntry> entries) {
    std::ostringstream out;
    writeStoredArchive(out, entries);
    return out.str();
}

TEST(ZipWriter, WritesTheStoredLayoutByteForByte) {
    const StoredEntry entries[] = {{"a.txt", "hi"}};
    const std::string expected = std::string(
                                     // local header, name, data
                                     "PK\x03\x04" "\x14\x00" "\x00\x00" "\x00\x00" "\x00\x00\x00\x00"
                                     "\xAC\x2A\x93\xD8" "\x02\x00\x00\x00" "\x02\x00\x00\x00" "\x05\x00" "\x00\x00"
                                     "a.txt" "hi"
                                     // directory record, name
                                     "PK\x01\x02" "\x14\x00" "\x14\x00" "\x00\x00" "\x00\x00" "\x00\x00\x00\x00"
                                     "\xAC\x2A\x93\xD8" "\x02\x00\x00\x00" "\x02\x00\x00\x00" "\x05\x00"
                                     "\x00\x00" "\x00\x00" "\x00\x00" "\x00\x00" "\x00\x00\x00\x00"
                                     "\x00\x00\x00\x00" "a.txt"
                                     // end record: 1 entry, directory of 51 bytes at 37
                                     "PK\x05\x06" "\x00\x00" "\x00\x00" "\x01\x00" "\x01\x00" "\x33\x00\x00\x00"
                                     "\x25\x00\x00\x00" "\x00\x00",
                                     37 + 51 + 22);
    EXPECT_EQ(archive(entries), expected);
}

TEST(ZipWriter, ChecksumIsZipsCrc32) {
    EXPECT_EQ(crc32(""), 0u);
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    std::mt19937 random(3);
    std::vector<std::uint8_t> bytes(100000);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    EXPECT_EQ(crc32(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
              pole::config::crc32(bytes));
}

TEST(ZipWriter, ConfigurationPackageReaderAcceptsItsArchives) {
    const std::vector<std::string> names{"AccessExportFields.xml", "CompanyBranding.xml", "Customers.xml",
                                         "ExcelExportFields.xml",  "SpeciesBrands.xml",   "TreatBrands.xml",
                                         "Weather.xml",            "comment-abbrv.xml",   "manifest.xml",
                                         "settings.xml"};
    std::vector<std::string> contents;
    std::vector<StoredEntry> entries;
    for (const auto& name : names) contents.push_back("<content of " + name + "/>");
    for (std::size_t i = 0; i < names.size(); ++i) entries.push_back({names[i], contents[i]});
    const std::string bytes = archive(entries);

    const auto set = pole::config::readConfigurationArchive(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_EQ(set.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& read = set.at(names[i]);
        EXPECT_EQ(std::string(read.begin(), read.end()), contents[i]);
    }
}

TEST(ZipWriter, StreamedEntriesMatchWholeOnes) {
    const std::string content = "<sheet>" + std::string(5000, 'x') + "</sheet>";
    const StoredEntry entries[] = {{"small.xml", "<a/>"}, {"big.xml", content}};
    std::ostringstream streamed;
    StoredArchiveWriter writer(streamed);
    writer.add("small.xml", "<a/>");
    Crc32 crc;
    for (std::size_t at = 0; at < content.size(); at += 1000) crc.update(std::string_view(content).substr(at, 1000));
    writer.begin("big.xml", crc.value(), content.size());
    for (std::size_t at = 0; at < content.size(); at += 1000) writer.write(std::string_view(content).substr(at, 1000));
    writer.finish();
    EXPECT_EQ(streamed.str(), archive(entries));

    std::ostringstream out;
    StoredArchiveWriter wrong(out);
    wrong.begin("a", 0, 3);
    EXPECT_THROW(wrong.write("four"), std::logic_error);
    wrong.write("ab");
    EXPECT_THROW(wrong.finish(), std::logic_error);
}

TEST(ZipWriter, RefusesMoreEntriesThanTheEndRecordCounts) {
    const std::vector<StoredEntry> entries(0x10000, StoredEntry{"x", ""});
    std::ostringstream out;
    EXPECT_THROW(writeStoredArchive(out, entries), ArchiveTooLarge);
    EXPECT_TRUE(out.str().empty());
    EXPECT_NO_THROW(archive(std::span(entries).first(0xFFFF)));
}

}  // namespace
