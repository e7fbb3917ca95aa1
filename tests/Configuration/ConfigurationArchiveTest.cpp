/*
 * Tests reading a configuration package, a ZIP file restricted to a narrow layout, and importing
 * one with its manifest and contents checked. Packages are built by a Python script from the
 * fixture's files, and many tests then patch single bytes at offsets found by locate. ArchiveTest
 * cases call readConfigurationArchive on bytes in memory, while ImportTest cases go through a file
 * on disk and the staging folder. Faults are planted so that the earlier checks still pass, since
 * otherwise another sentence would be reported.
 */
#include "Configuration/ConfigurationArchive.h"

#include "ConfigSetFixture.h"
#include "HostileInput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace pole::config;
using norv::test::ConfigSetFixture;
using norv::test::refusalOf;
using norv::test::runCommand;
using norv::test::shellQuote;
using norv::test::TempDir;

using Package = std::vector<std::uint8_t>;

// Writes a package of `files` with python's zipfile (stored entries and a
// manifest of their digests), with make_package.py's options.
Package pythonPackage(const std::vector<fs::path>& files, const std::string& options = "") {
    // The output folder lives only as long as this call, so the package is returned as bytes and
    // not as a path.
    TempDir out;
    std::string command = "python3 " + shellQuote((norv::test::sourceDir() / "tests/Configuration/make_package.py").string()) +
                          " " + shellQuote((out / "NORV.cfg").string());
    for (const auto& file : files) command += " " + shellQuote(file.string());
    // Options are appended unquoted so that the shell splits them, as "--extra-manifest
    // company-logo.png" needs. EXPECT is used since a fatal assertion can't stand in a function
    // that returns a value.
    const auto result = runCommand(command + " " + options);
    EXPECT_EQ(result.exitCode, 0) << command;
    return norv::test::readBytes(out / "NORV.cfg");
}

// ZIP numbers are stored low byte first. Nothing is checked here, so the offset must lie inside
// the package.
void put16(Package& p, std::size_t at, std::uint32_t v) {
    p[at] = static_cast<std::uint8_t>(v);
    p[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Package& p, std::size_t at, std::uint32_t v) {
    // The low half goes first, so 0x81A40000 is written as 00 00 A4 81.
    put16(p, at, v & 0xFFFF);
    put16(p, at + 2, v >> 16);
}

// Where one entry lies in a package.
struct EntryLayout {
    // Offset of the entry's local header; data is where its contents begin, and central is the
    // offset of its record in the directory at the end of the archive.
    std::size_t local = 0;
    std::size_t data = 0;
    std::size_t size = 0;
    std::size_t central = 0;
};

// Walks the central directory. The end record is taken to be the last 22 bytes, which holds only
// without an archive comment, and its field at 16 gives the directory's start. Each record is 46
// bytes plus the name, and contents start 30 bytes plus the name after the local header, so extra
// fields and entry comments must be absent. An unknown name fails the test and returns zeros.
EntryLayout locate(const Package& p, const std::string& name) {
    const std::size_t end = p.size() - 22;
    std::size_t at = readLittleEndian(p, end + 16, 4);
    while (at < end) {
        const std::size_t nameLength = readLittleEndian(p, at + 28, 2);
        const std::string entryName(reinterpret_cast<const char*>(p.data() + at + 46), nameLength);
        if (entryName == name) {
            EntryLayout layout;
            layout.central = at;
            layout.local = readLittleEndian(p, at + 42, 4);
            layout.data = layout.local + 30 + nameLength;
            layout.size = readLittleEndian(p, at + 24, 4);
            return layout;
        }
        at += 46 + nameLength;
    }
    ADD_FAILURE() << "no entry " << name;
    return {};
}

void renameEntry(Package& p, const std::string& from, const std::string& to) {
    const EntryLayout e = locate(p, from);
    std::copy(to.begin(), to.end(), p.begin() + static_cast<std::ptrdiff_t>(e.local + 30));
    std::copy(to.begin(), to.end(), p.begin() + static_cast<std::ptrdiff_t>(e.central + 46));
}

class ArchiveTest : public ::testing::Test {
protected:
    ConfigSetFixture config;
};

TEST_F(ArchiveTest, ReadsAPackageOfStoredEntries) {
    const Package package = pythonPackage(config.files());
    const FileSet set = readConfigurationArchive(package);
    // Nine XML files and the manifest.
    ASSERT_EQ(set.size(), 10u);
    EXPECT_TRUE(set.contains("manifest.xml"));
    EXPECT_EQ(set.at("Weather.xml"), norv::test::readBytes(config.set() / "Weather.xml"));
}

TEST_F(ArchiveTest, RefusesEveryDepartureFromTheNarrowLayout) {
    const Package good = pythonPackage(config.files());
    // These offsets are measured once on the good package and used by the lambdas below. They hold
    // because every case starts from a fresh copy.
    const std::size_t end = good.size() - 22;
    const EntryLayout weather = locate(good, "Weather.xml");
    struct Case {
        const char* what;
        std::function<void(Package&)> mutate;
        std::string expected;
    };
    // Both entry counts in the end record, at 8 and 10, are changed together, so that the number
    // itself is refused; "unequal counts" changes just one. Ten entries are read above and fifteen
    // further down, while 9 and 16 fail here. The comment case is correct ZIP, with its length and
    // three bytes in agreement, and is still refused. The size 0xC00001 is 12 MiB plus one byte.
    const Case cases[] = {
        {"bad CRC", [&](Package& p) { p[weather.data + 5] ^= 0x20; }, "Configuration checksum failed."},
        {"comment", [&](Package& p) { put16(p, end + 20, 3), p.insert(p.end(), {'a', 'b', 'c'}); },
         "Select a NORV-generated configuration archive."},
        {"comment length only", [&](Package& p) { put16(p, end + 20, 1); },
         "Select a NORV-generated configuration archive."},
        {"disk number", [&](Package& p) { put16(p, end + 4, 1); }, "Select a NORV-generated configuration archive."},
        {"truncated by one byte", [](Package& p) { p.pop_back(); }, "Select a NORV-generated configuration archive."},
        {"21 bytes", [](Package& p) { p.resize(21); }, "Invalid NORV.cfg size."},
        {"16 entries", [&](Package& p) { put16(p, end + 8, 16), put16(p, end + 10, 16); },
         "Invalid configuration directory."},
        {"9 entries", [&](Package& p) { put16(p, end + 8, 9), put16(p, end + 10, 9); },
         "Invalid configuration directory."},
        {"unequal counts", [&](Package& p) { put16(p, end + 8, 11); }, "Invalid configuration directory."},
        {"gap before the directory",
         [&](Package& p) {
             // The directory offset is read before the insertion moves the end record. The extra
             // byte shifts that record to end + 1, and its offset field is raised by one too, so
             // the stray byte is the only thing wrong.
             const std::uint32_t directory = readLittleEndian(p, end + 16, 4);
             p.insert(p.begin() + directory, 0);
             put32(p, end + 1 + 16, directory + 1);
         },
         "Unexpected archive data."},
        {"data descriptor flag", [&](Package& p) { put16(p, weather.central + 8, 8); }, "Unsupported ZIP entry."},
        {"deflate method", [&](Package& p) { put16(p, weather.central + 10, 8); }, "Unsupported ZIP entry."},
        {"external attributes", [&](Package& p) { put32(p, weather.central + 38, 0x81A40000); },
         "Unsupported ZIP entry."},
        {"local header flag", [&](Package& p) { put16(p, weather.local + 6, 8); },
         "ZIP directory does not match file entries."},
        {"local offset", [&](Package& p) { put32(p, weather.central + 42, static_cast<std::uint32_t>(weather.local + 1)); },
         "ZIP directory does not match file entries."},
        {"compressed size differs", [&](Package& p) { put32(p, weather.central + 20, static_cast<std::uint32_t>(weather.size + 1)); },
         "Invalid configuration entry size."},
        {"entry over 12 MiB", [&](Package& p) { put32(p, weather.central + 24, 0xC00001); },
         "Invalid configuration entry size."},
        {"wrong-case name", [](Package& p) { renameEntry(p, "Weather.xml", "weather.xml"); },
         "Unexpected or duplicate configuration filename."},
        {"duplicate name", [](Package& p) { renameEntry(p, "Weather.xml", "settings.xml"); },
         "Unexpected or duplicate configuration filename."},
    };
    for (const auto& c : cases) {
        Package p = good;
        c.mutate(p);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readConfigurationArchive(p); }), c.expected) << c.what;
    }
}

TEST_F(ArchiveTest, GeneralZipToolsAreRefused) {
    TempDir out;
    config.write("extension-fields.tsv", "NORV-EXT-1\n");  // ten entries, as a package has
    int n = 0;
    for (const char* options : {"-0 -X", "-0", "-9"}) {
        // A new name for each run, because zip adds to an archive that already exists. Changing
        // into the set first keeps folder names out of the entry names.
        const fs::path archive = out / ("zip" + std::to_string(n++) + ".cfg");
        std::string command = "cd " + shellQuote(config.set().string()) + " && zip -q " + options + " " +
                              shellQuote(archive.string()) + " *";
        ASSERT_EQ(runCommand(command).exitCode, 0) << command;
        const Package package = norv::test::readBytes(archive);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readConfigurationArchive(package); }), "Unsupported ZIP entry.") << options;
    }
    // The script's own package with compressed entries is refused as well, so coming from the
    // expected tool is not enough.
    const Package deflated = pythonPackage(config.files(), "--deflate");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readConfigurationArchive(deflated); }), "Unsupported ZIP entry.");
}

TEST(ArchiveFields, LittleEndianReadsStayInsideTheBytes) {
    const std::vector<std::uint8_t> bytes = {0x50, 0x4B, 0x05, 0x06};
    // The bytes 50 4B 05 06 read low byte first give 0x06054B50.
    EXPECT_EQ(readLittleEndian(bytes, 0, 4), 0x06054B50u);
    EXPECT_EQ(readLittleEndian(bytes, 2, 2), 0x0605u);
    EXPECT_EQ(readLittleEndian(bytes, 3, 1), 0x06u);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readLittleEndian(bytes, 2, 4); }), "Truncated NORV.cfg archive.");
    // Here the offset itself is past the end. A check written as size minus offset would wrap
    // round for unsigned numbers, 4 minus 9 becoming huge, and let the read through.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readLittleEndian(bytes, 9, 1); }), "Truncated NORV.cfg archive.");
    const std::string check = "123456789";
    // 0xCBF43926 is the standard check value of CRC-32 for the digits 1 to 9.
    EXPECT_EQ(crc32({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0xCBF43926u);
}

// Imports run with the temporary folder pointed at a private folder, so a
// test can see that nothing is left behind.
class ImportTest : public ArchiveTest {
protected:
    // Runs after each test body, while the private folder still exists, so refused imports must
    // clean up just as successful ones do.
    void TearDown() override { EXPECT_TRUE(fs::is_empty(temp_.path())); }
    ImportedConfiguration importPackage(const Package& package) {
        norv::test::writeFile(packagePath(), std::string(package.begin(), package.end()));
        return importConfigurationArchive(packagePath());
    }
    std::string importError(const Package& package) {
        return refusalOf<std::runtime_error>([&] { importPackage(package); });
    }
    // Beside the set folder and not in it, so that a later config.files() doesn't pack the package
    // itself.
    fs::path packagePath() const { return config.dir() / "NORV.cfg"; }

private:
    TempDir temp_;
    // Declared after temp_ because it takes its path, and destroyed before it, so the variable
    // doesn't outlive the folder it names.
    norv::test::ScopedEnv tmpdir_{"TMPDIR", temp_.path().c_str()};
};

TEST_F(ImportTest, AcceptsAVerifiedPackage) {
    const ImportedConfiguration imported = importPackage(pythonPackage(config.files()));
    // The manifest is used for checking and then left out, so ten entries yield nine files.
    EXPECT_EQ(imported.files.size(), 9u);
    EXPECT_FALSE(imported.files.contains("manifest.xml"));
    EXPECT_FALSE(imported.hasSyncIni);
}

// An import killed while it stages the package leaves its staging folder in
// the temporary folder; the next import removes it, but never the folder of
// an import under way, nor another name.
TEST_F(ImportTest, TheNextImportRemovesWhatKilledOnesLeft) {
    const Package package = pythonPackage(config.files());
    // Written here once because the child processes below import straight from this path and don't
    // go through importPackage.
    norv::test::writeFile(packagePath(), std::string(package.begin(), package.end()));
    // Follows TMPDIR, so this is the private folder of the fixture.
    const fs::path temporary = fs::temp_directory_path();
    const auto stages = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(temporary))
            if (isStagingFolderName(entry.path().filename().string())) found.push_back(entry.path().filename().string());
        return found;
    };
    const auto importInChild = [&] { importConfigurationArchive(packagePath()); };
    ASSERT_TRUE(norv::test::killedWhileWriting(64, importInChild));
    // One folder left over shows that the kill struck after staging had begun. It is an ASSERT
    // since the counts that follow mean nothing without it.
    ASSERT_EQ(stages().size(), 1u);
    {
        norv::test::StoppedWriter live(64, importInChild);
        ASSERT_TRUE(live.stopped());
        importPackage(package);
        // The live import swept the killed one's stage; its own stays.
        EXPECT_EQ(stages().size(), 1u) << "nothing is swept while another import stages";
    }
    // A name that isStagingFolderName must turn down. By now the stopped import is gone, so its
    // folder may be swept while this one has to stay.
    fs::create_directory(temporary / "stage-notes");
    importPackage(package);
    EXPECT_TRUE(stages().empty());
    EXPECT_TRUE(fs::exists(temporary / "stage-notes"));
    // Removed by hand, as TearDown expects an empty folder.
    fs::remove(temporary / "stage-notes");
}

TEST_F(ImportTest, AcceptsEveryOptionalFileAtOnce) {
    config.write("extension-fields.tsv", "NORV-EXT-1\n");
    config.write("sync.ini", norv::test::syncIni("https://sync.example.com/norv"));
    config.write("sync-disabled.txt", "1\n");
    config.write("company-logo.png", norv::test::imageBytes(120, 40, "PNG"));
    config.write("company-logo.jpg", norv::test::imageBytes(120, 40, "JPEG"));
    // The branding file has to be edited before packaging, so that the manifest holds the digest
    // of the edited text.
    config.nameLogo("company-logo.png");
    const Package package = pythonPackage(config.files());
    // Nine XML files, five optional files and the manifest make 15 entries; the import then
    // returns 14.
    EXPECT_EQ(readConfigurationArchive(package).size(), 15u);
    const ImportedConfiguration imported = importPackage(package);
    EXPECT_EQ(imported.files.size(), 14u);
    EXPECT_TRUE(imported.hasSyncIni);
}

TEST_F(ImportTest, RefusesPackagesWhoseManifestDoesNotVouchForThem) {
    const Package good = pythonPackage(config.files());
    Package changed = good;
    const EntryLayout weather = locate(changed, "Weather.xml");
    // Flips one bit of the contents and then corrects the CRC in both the local header and the
    // directory record. The archive itself is consistent again, so only the digest in the manifest
    // can reveal the change.
    changed[weather.data + weather.size - 3] ^= 0x01;
    const std::uint32_t crc = crc32(std::span(changed).subspan(weather.data, weather.size));
    put32(changed, weather.local + 14, crc);
    put32(changed, weather.central + 16, crc);

    std::vector<fs::path> withoutWeather;
    for (const auto& file : config.files()) {
        if (file.filename() != "Weather.xml") withoutWeather.push_back(file);
    }
    config.write("extension-fields.tsv", "NORV-EXT-1\n");
    // The optional file takes the place of Weather.xml, keeping the package at ten entries with
    // its manifest. With nine, the directory check would refuse it before the missing file was
    // noticed.
    withoutWeather.push_back(config.set() / "extension-fields.tsv");
    // Ten files, so that the package without a manifest still has an acceptable number of entries.
    std::vector<fs::path> withTsv = config.files();

    struct Case {
        const char* what;
        Package package;
        std::string expected;
    };
    // Digests must match in letter case too, and a manifest that lists a file the package doesn't
    // hold is refused.
    const Case cases[] = {
        {"content changed, CRC fixed", changed, "Configuration manifest verification failed."},
        {"upper-case digests", pythonPackage(config.files(), "--upper-digest"),
         "Configuration manifest verification failed."},
        {"extra manifest entry", pythonPackage(config.files(), "--extra-manifest company-logo.png"),
         "Unsupported configuration manifest."},
        {"no manifest", pythonPackage(withTsv, "--no-manifest"), "Configuration manifest is missing."},
        {"required file missing", pythonPackage(withoutWeather), "Missing configuration file: Weather.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(importError(c.package), c.expected) << c.what;
}

// A 1.9 MB package whose "Weather.xml" has 200,000 attributes on one
// element is refused at once, before libxml2 spends minutes on it.
TEST_F(ImportTest, APackageWithAHostileStartTagIsRefusedAtOnce) {
    std::string attributes;
    for (int i = 0; i < 200000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    // The hostile file is in place before packaging, so its digest matches and the import gets as
    // far as reading the XML.
    config.write("Weather.xml", "<Weather version=\"1\"><Condition name=\"Rain\"" + attributes + "/></Weather>");
    const Package package = pythonPackage(config.files());
    EXPECT_EQ(norv::test::errorWithinLimit([&] { importPackage(package); }), "Configuration XML is too large.");
}

TEST_F(ImportTest, ValidationFailuresPassThrough) {
    // The policy file is accepted as "1\n" above, so the added carriage return alone makes it
    // invalid. The validator's sentence must reach the caller unchanged.
    config.write("sync-disabled.txt", "1\r\n");
    config.write("extension-fields.tsv", "NORV-EXT-1\n");
    EXPECT_EQ(importError(pythonPackage(config.files())), "Invalid sync policy.");
}

}  // namespace
