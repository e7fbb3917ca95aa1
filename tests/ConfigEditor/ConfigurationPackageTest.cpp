/*
 * Exports sets of configuration files to a package and checks the result with outside zip tools,
 * the importer and a byte comparison. The fixture collects the current set, and a test changes
 * that set or a copy of it before exporting to a temporary folder. The archive limits and the raw
 * layout are tested on the lower functions, without the fixture. The last two tests kill or stop
 * child processes in mid-write, so their order of killed, live and next run matters.
 */
#include "ConfigEditor/ConfigurationPackage.h"
#include "ConfigEditor/ConfigurationVersions.h"
#include "ConfigEditor/ScratchFolder.h"
#include "Configuration/ConfigurationArchive.h"
#include "Configuration/ConfigurationInstall.h"
#include "Configuration/Files.h"
#include "EditorDataFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace pole::config;
using norv::test::readFile;
using norv::test::refusalOf;
using norv::test::runCommand;
using norv::test::shellQuote;
using norv::test::writeFile;


const std::string syncIni =
    "Endpoint=https://sync.example/norv\nApiKey=" + std::string(64, 'a') + "\n";

class PackageTest : public ::testing::Test, protected norv::test::EditorDataFixture {
protected:
    PackageTest() {
        fs::create_directories(scratch());
        set = collectCurrentConfiguration(locations());
    }
    // This name is one that isScratchFolderName does not accept, so the scratch folder test can
    // count matches without counting it, and an editor's start leaves it alone.
    fs::path scratch() const { return configuration() / "editor-00000000000000aa"; }
    fs::path target() const { return out.path() / "NORV.cfg"; }
    void exportSet(const FileSet& files, bool includeSync) {
        exportConfigurationArchive(locations(), target(), files, includeSync, scratch());
    }

    norv::test::TempDir out;
    FileSet set;
};

// The package as outside tools and the field program's reader see it.
TEST_F(PackageTest, WritesTheLayoutTheReaderAccepts) {
    set.erase("extension-fields.tsv");  // the nine XML files only: ten entries
    set["Weather.xml"] = bytesOf("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Weather version=\"1\">\n  <Condition name=\"Sleet\"/>\n</Weather>\n");
    // This text is not even XML, yet the export has to succeed: the device's own settings.xml is
    // packed in its place.
    set["settings.xml"] = bytesOf("not the device's");
    exportSet(set, false);

    // Names sort by their bytes, so capitals come before small letters and comment-abbrv.xml
    // follows Weather.xml. Type 0 means stored without compression. A zero DOS date reads back as
    // 1980 with month 0 and day 0, so the package does not depend on when it was made.
    const std::string check = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
names = z.namelist()
assert names == sorted(names, key=lambda n: n.encode()), names
for i in z.infolist():
    assert i.compress_type == 0 and i.flag_bits == 0 and i.extra == b"" and i.comment == b"", i
    assert i.create_version == 20 and i.extract_version == 20 and i.external_attr == 0, i
    assert i.date_time == (1980, 0, 0, 0, 0, 0), i.date_time
assert z.comment == b""
print(" ".join(names))
)";
    const auto zipfileTest = runCommand("python3 -m zipfile -t " + shellQuote(target().string()));
    EXPECT_EQ(zipfileTest.exitCode, 0) << zipfileTest.output;
    const auto fields = runCommand("python3 -c " + shellQuote(check) + " " + shellQuote(target().string()));
    ASSERT_EQ(fields.exitCode, 0) << fields.output;
    EXPECT_EQ(fields.output,
              "AccessExportFields.xml CompanyBranding.xml Customers.xml ExcelExportFields.xml SpeciesBrands.xml "
              "TreatBrands.xml Weather.xml comment-abbrv.xml manifest.xml settings.xml\n");

    // The reader's CRC, manifest and validation checks pass and give the
    // set back, with the device's own settings.
    const ImportedConfiguration imported = importConfigurationArchive(target());
    FileSet expected = set;
    expected["settings.xml"] = bytesOf(readFile(data() / "settings.xml"));
    EXPECT_EQ(imported.files, expected);
    EXPECT_FALSE(imported.hasSyncIni);

    // Built from the expected set, so the hash of settings.xml is that of the device's file. The
    // manifest has no line for itself: ten entries in the package, nine File lines.
    std::string manifest = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<NorvConfiguration version=\"1\">\n";
    for (const auto& [name, content] : expected) {
        manifest += "  <File name=\"" + name + "\" sha256=\"" + pole::sha256Hex(content) + "\"/>\n";
    }
    manifest += "</NorvConfiguration>\n";
    const auto extracted = runCommand("unzip -p " + shellQuote(target().string()) + " manifest.xml");
    EXPECT_EQ(extracted.output, manifest);
}

// The flag governs sync.ini alone; sync-disabled.txt travels without it. Both exports use one
// target, so the second also shows that an existing package is replaced.
TEST_F(PackageTest, IncludesTheSyncFilesOnlyWhenAsked) {
    set["sync.ini"] = bytesOf(syncIni);
    set["sync-disabled.txt"] = bytesOf("1\n");
    exportSet(set, false);
    EXPECT_FALSE(importConfigurationArchive(target()).files.contains("sync.ini"));
    EXPECT_TRUE(importConfigurationArchive(target()).files.contains("sync-disabled.txt"));

    exportSet(set, true);
    const ImportedConfiguration imported = importConfigurationArchive(target());
    EXPECT_TRUE(imported.hasSyncIni);
    EXPECT_EQ(imported.files.at("sync.ini"), bytesOf(syncIni));
}

// Each refusal leaves an earlier package in place and no staging folder.
TEST_F(PackageTest, RefusesWithTheReasonAndKeepsTheEarlierPackage) {
    struct Case {
        const char* what;
        std::string file;  // the target's file name
        bool includeSync;
        std::string changedFile;
        std::string changedContent;  // empty: removed
        std::string refusal;
    };
    // The first two cases leave the set alone and fail on the target's name, which is matched with
    // its case. The short key, 12, is reported in its refusal as 2 characters.
    const Case cases[] = {
        {"another name", "norv.cfg", false, "", "", "The configuration filename must be NORV.cfg."},
        {"another extension", "NORV.zip", false, "", "", "The configuration filename must be NORV.cfg."},
        {"sync asked without sync.ini", "NORV.cfg", true, "sync.ini", "", "No sync configuration has been supplied."},
        {"a file missing", "NORV.cfg", false, "Customers.xml", "", "Missing configuration file: Customers.xml"},
        {"duplicate customers", "NORV.cfg", false, "Customers.xml",
         "<Customers version=\"1\"><Customer name=\"A\" addressLine1=\"\" addressLine2=\"\" city=\"\" state=\"\" "
         "zipCode=\"\"/><Customer name=\"A\" addressLine1=\"\" addressLine2=\"\" city=\"\" state=\"\" zipCode=\"\"/>"
         "</Customers>",
         "Cannot read Customers.xml. Check the Customers root, unique customer names and contact attributes."},
        {"an incomplete sync.ini", "NORV.cfg", true, "sync.ini", "Endpoint=https://sync.example\nApiKey=12\n",
         "Invalid or missing NORV Server configuration. The API key must be 64 hexadecimal characters "
         "(0-9, A-F); this one has 2 characters."},
        {"a bad sync switch", "NORV.cfg", false, "sync-disabled.txt", "yes", "Invalid sync policy."},
    };
    // One earlier file for every target name the cases use, so the wrong names too have something
    // that could be overwritten.
    writeFile(out.path() / "norv.cfg", "earlier");
    writeFile(out.path() / "NORV.zip", "earlier");
    writeFile(target(), "earlier");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSet files = set;
        if (!c.changedFile.empty()) {
            // Erasing an absent key does nothing, so the sync.ini case holds whether or not the
            // collected set has that file.
            if (c.changedContent.empty())
                files.erase(c.changedFile);
            else
                files[c.changedFile] = bytesOf(c.changedContent);
        }
        EXPECT_EQ(refusalOf<std::runtime_error>([&] {
                      exportConfigurationArchive(locations(), out.path() / c.file, files, c.includeSync, scratch());
                  }),
                  c.refusal);
        EXPECT_EQ(readFile(out.path() / c.file), "earlier");
        EXPECT_TRUE(fs::is_empty(scratch()));
    }
}

// The limits are measured file by file in the set's order, the manifest
// excluded.
TEST(PackageManifest, KeepsToTheArchiveLimits) {
    // 0xC00000 is 12 MiB and 0x17F0000 is 24 MiB less 64 KiB, so two files at the entry limit
    // would already exceed the total.
    constexpr std::size_t entryLimit = 0xC00000;
    constexpr std::size_t totalLimit = 0x17F0000;
    struct Case {
        const char* what;
        std::size_t first;
        std::size_t second;
        bool accepted;
    };
    // Each refused case trips one limit alone. 0xC00001 bytes and 1 byte stay far below the total,
    // so the entry limit refuses them. In the last case the second file has 0xBF0001 bytes, below
    // the entry limit, so the sum is refused.
    const Case cases[] = {
        {"one file at the limit", entryLimit, 1, true},
        {"one file a byte over", entryLimit + 1, 1, false},
        {"the total at the limit", entryLimit, totalLimit - entryLimit, true},
        {"the total a byte over", entryLimit, totalLimit - entryLimit + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileSet files{{"Customers.xml", Bytes(c.first, 'a')}, {"Weather.xml", Bytes(c.second, 'b')}};
        if (c.accepted) {
            EXPECT_NO_THROW(configurationManifest(files));
        } else {
            EXPECT_EQ(refusalOf<std::runtime_error>([&] { configurationManifest(files); }),
                      "Configuration exceeds the archive limit.");
        }
    }
}

// Byte for byte: one entry of nine bytes.
TEST(PackageArchive, WritesStoredEntriesByteForByte) {
    // The CRC-32 of 123456789 is 0xCBF43926, stored low byte first. The local header takes 30
    // bytes, the name 5 and the content 9, which puts the central directory at 44 (0x2C); its one
    // record has 46 + 5 = 51 (0x33) bytes. The explicit lengths are needed because the literals
    // hold zero bytes, where a plain conversion would stop.
    const std::string archive = writeConfigurationArchive({{"a.txt", bytesOf("123456789")}});
    const std::string expected = std::string("PK\x03\x04\x14\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14) +
                                 std::string("\x26\x39\xF4\xCB\x09\x00\x00\x00\x09\x00\x00\x00\x05\x00\x00\x00", 16) +
                                 "a.txt123456789" + std::string("PK\x01\x02\x14\x00\x14\x00\x00\x00\x00\x00\x00\x00", 14) +
                                 std::string("\x00\x00\x26\x39\xF4\xCB\x09\x00\x00\x00\x09\x00\x00\x00\x05\x00", 16) +
                                 std::string(16, '\0') + "a.txt" +
                                 std::string("PK\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x33\x00\x00\x00\x2C\x00\x00\x00\x00\x00", 22);
    EXPECT_EQ(archive, expected);
    // Without entries just the 22-byte end record is left, four signature bytes and 18 zeros; the
    // writer adds no manifest of its own.
    EXPECT_EQ(writeConfigurationArchive({}), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

// An export killed while it writes the package leaves "NORV-{GUID}.cfg"
// beside the target; the next export to that folder removes it, never while
// another export is writing there, and never a name no export gives.
TEST_F(PackageTest, TheNextExportRemovesWhatKilledOnesLeft) {
    exportSet(set, false);
    const std::uintmax_t packageBytes = fs::file_size(target());
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(out.path()))
            if (pole::isTemporaryNameFor(entry.path().filename().string(), target()))
                found.push_back(entry.path().filename().string());
        return found;
    };
    // Every file of the set is smaller than the package: the kill comes there.
    const auto exportInChild = [&] { exportSet(set, false); };
    ASSERT_TRUE(norv::test::killedWhileWriting(packageBytes - 1, exportInChild));
    ASSERT_EQ(temporaries().size(), 1u);
    // Two near misses: the first has the target's stem but no GUID, the second a GUID after
    // another stem. Both must outlive the sweeps.
    writeFile(out / "NORV-copy.cfg", "a person's");
    writeFile(out / "other-{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}.cfg", "a person's");
    {
        // The stopped child still counts as a writer, so the export below must succeed without
        // sweeping. The block ends before the final export, which then finds no one else writing
        // and can remove the leftover.
        norv::test::StoppedWriter live(packageBytes - 1, exportInChild);
        ASSERT_TRUE(live.stopped());
        exportSet(set, false);
        // The live export swept the killed one's temporary; its own stays.
        EXPECT_EQ(temporaries().size(), 1u) << "nothing is swept while another export writes";
    }
    exportSet(set, false);
    EXPECT_TRUE(temporaries().empty());
    EXPECT_TRUE(fs::exists(out / "NORV-copy.cfg"));
    EXPECT_TRUE(fs::exists(out / "other-{8F14E45F-CEEA-467F-A0E6-1F0C3B5D8F2A}.cfg"));
}

// An editor killed keeps its scratch folder, with the staging folders of its
// checks; the next editor's start removes it, but never the folder of an
// editor still running, nor a folder of another name.
TEST_F(PackageTest, AnEditorStartRemovesTheScratchFoldersOfKilledEditors) {
    const auto scratchFolders = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(configuration()))
            if (isScratchFolderName(entry.path().filename().string())) found.push_back(entry.path());
        return found;
    };
    // The check of a set writes it into the scratch folder: a kill there
    // leaves the folder with a staging folder in it.
    const auto editorInChild = [&] {
        // The child acts as an editor does: making the scratch folder sweeps older ones, then the
        // check writes its stage inside it.
        const ScratchFolder scratch(data());
        checkConfigurationSet(locations(), set, scratch.path());
    };
    ASSERT_TRUE(norv::test::killedWhileWriting(64, editorInChild));
    ASSERT_EQ(scratchFolders().size(), 1u);
    EXPECT_FALSE(fs::is_empty(scratchFolders().front())) << "the kill came during the check";
    {
        norv::test::StoppedWriter running(64, editorInChild);
        ASSERT_TRUE(running.stopped());
        const ScratchFolder next(data());
        // The running editor removed the killed one's folder at its start.
        EXPECT_EQ(scratchFolders().size(), 2u) << "a running editor keeps every other one out";
    }
    // With the stopped editor gone a start may sweep again, so its own folder is the one left.
    ScratchFolder next(data());
    EXPECT_EQ(scratchFolders(), std::vector<fs::path>{next.path()});
    EXPECT_TRUE(fs::exists(scratch())) << "not a scratch folder's name";
    next.remove();
    EXPECT_FALSE(fs::exists(next.path()));
}

}  // namespace
