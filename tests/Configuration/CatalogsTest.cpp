/*
 * Checks the three catalog readers, for customers, pole brands and comment abbreviations, against
 * small XML files written into a temporary folder. Accepted files are compared value by value,
 * which pins down what is trimmed, kept, dropped or defaulted. Faulty files must throw a
 * std::runtime_error whose text matches one fixed sentence per catalog, whatever the fault. The
 * last two tests cover catalogs of 160,000 entries and the redirection from the program's own file
 * to the installed configuration.
 */
#include "Configuration/Catalogs.h"
#include "ConfigTestSupport.h"
#include "HostileInput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace pole::config;
using norv::test::refusalOf;
using norv::test::ScopedConfigurationFolders;
using norv::test::TempDir;
using norv::test::writeFile;

// These sentences are compared in full, so a change of wording in a reader has to be repeated
// here. Each one names its file, which is why the fault tests write under exactly that file name.
constexpr const char* customersError =
    "Cannot read Customers.xml. Check the Customers root, unique customer names and contact attributes.";
constexpr const char* speciesError =
    "Cannot load SpeciesBrands.xml. Check XML syntax, unique codes, names, and file permissions.";
constexpr const char* commentsError = "Cannot load comment-abbrv.xml. Check Code IDs, definitions and XML syntax.";

// Names are neither trimmed nor folded to one case: " Lead" and "lead" count as two customers,
// where a reader that normalised them would see a duplicate. The unknown attributes, the comment
// before the root and the open-and-close form of an entry must not cause a refusal.
TEST(Customers, ReadsEntriesInOrder) {
    TempDir dir;
    writeFile(dir / "Customers.xml",
              "<?xml version=\"1.0\"?><!-- list --><Customers version=\"1\" note=\"x\">\n"
              "  <Customer name=\" Lead\" addressLine1=\"1 Main\" addressLine2=\"\" city=\"Omaha\" state=\"NE\" "
              "zipCode=\"68102\" extra=\"ignored\"/>\n"
              "  <Customer name=\"lead\" addressLine2=\"Suite 4\"></Customer>\n"
              "  <Customer name=\"" + std::string(512, 'n') + "\"/>\n</Customers>");
    const auto customers = readCustomers(dir / "Customers.xml");
    ASSERT_EQ(customers.size(), 3u);
    // An addressLine2 that is present but empty reads as no value, not as an empty string.
    EXPECT_EQ(customers[0], (Customer{" Lead", "1 Main", std::nullopt, "Omaha", "NE", "68102"}));
    // Left-out attributes other than addressLine2 come back as empty strings, so a caller cannot
    // tell a missing city from an empty one.
    EXPECT_EQ(customers[1], (Customer{"lead", "", "Suite 4", "", "", ""}));
    // 512 bytes is still accepted; the next test has 513 refused, on the city, so the limit is not
    // special to the name.
    EXPECT_EQ(customers[2].name.size(), 512u);
}

TEST(Customers, EveryFaultGivesTheOneSentence) {
    // Valid by itself, so in the rows that use it the refusal comes from the root, the version,
    // the doctype or the repetition around it.
    const std::string ok = "<Customer name=\"A\"/>";
    // The version must be exactly "1"; even "1.0" is refused. The tab is written as &#9; because
    // an XML parser turns a literal tab in an attribute into a space, and the row would then test
    // an ordinary name.
    const std::pair<const char*, std::string> cases[] = {
        {"no version", "<Customers>" + ok + "</Customers>"},
        {"version 2", "<Customers version=\"2\">" + ok + "</Customers>"},
        {"version 1.0", "<Customers version=\"1.0\">" + ok + "</Customers>"},
        {"wrong root", "<Clients version=\"1\">" + ok + "</Clients>"},
        {"duplicate", "<Customers version=\"1\">" + ok + ok + "</Customers>"},
        {"blank name", "<Customers version=\"1\"><Customer name=\"   \"/></Customers>"},
        {"513 bytes", "<Customers version=\"1\"><Customer name=\"A\" city=\"" + std::string(513, 'c') + "\"/></Customers>"},
        {"tab", "<Customers version=\"1\"><Customer name=\"A&#9;B\"/></Customers>"},
        {"text inside", "<Customers version=\"1\"><Customer name=\"A\">x</Customer></Customers>"},
        {"no entry", "<Customers version=\"1\">\n  </Customers>"},
        {"wrong entry", "<Customers version=\"1\"><Client name=\"A\"/></Customers>"},
        {"nested", "<Customers version=\"1\"><Customer name=\"A\"><x/></Customer></Customers>"},
        {"doctype", "<!DOCTYPE Customers><Customers version=\"1\">" + ok + "</Customers>"},
    };
    TempDir dir;
    for (const auto& [name, content] : cases) {
        writeFile(dir / "Customers.xml", content);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readCustomers(dir / "Customers.xml"); }), customersError) << name;
    }
    // A file that does not exist gives the same sentence, which still says Customers.xml although
    // the path ends in none.xml.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readCustomers(dir / "none.xml"); }), customersError);
}

TEST(BrandCatalogs, ReadSpeciesAndPreservatives) {
    TempDir dir;
    // The second code has 16 characters, the longest length shown to pass, as 17 are refused in
    // the next test. The version here is free text handed back to the caller, unlike the customer
    // list, where it must be "1".
    writeFile(dir / "SpeciesBrands.xml",
              "<PoleSpecies source=\"RUS\" version=\"7\"><Species code=\"A-1\" name=\" Pine \"/>"
              "<Species code=\"" + std::string(16, 'Z') + "\" name=\"Fir\" other=\"x\"/></PoleSpecies>");
    const BrandCatalog species = readBrandCatalog(dir / "SpeciesBrands.xml", "species");
    EXPECT_EQ(species.kind, "species");
    EXPECT_EQ(species.source, "RUS");
    EXPECT_EQ(species.version, "7");
    EXPECT_EQ(species.brands, (std::vector<pole::Brand>{{"A-1", " Pine "}, {std::string(16, 'Z'), "Fir"}}));

    writeFile(dir / "TreatBrands.xml", "<PolePreservatives><Preservative code=\"C\" name=\"Creosote\"/></PolePreservatives>");
    const BrandCatalog treatments = readBrandCatalog(dir / "TreatBrands.xml", "preservative");
    // Without a source attribute on the root the field is empty, and the file is still accepted.
    EXPECT_EQ(treatments.source, "");
    EXPECT_EQ(treatments.brands.size(), 1u);
    // The kind decides the root; the message names the file in force.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readBrandCatalog(dir / "TreatBrands.xml", "species"); }),
              "Cannot load TreatBrands.xml. Check XML syntax, unique codes, names, and file permissions.");
    // A kind spelled differently does not fall back to preservatives: the file that was just read
    // as "preservative" is refused under "Species".
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readBrandCatalog(dir / "TreatBrands.xml", "Species"); }),
              "Cannot load TreatBrands.xml. Check XML syntax, unique codes, names, and file permissions.");
}

TEST(BrandCatalogs, EveryFaultGivesTheOneSentence) {
    // Supplies a correct root, so each refusal below is down to the entries, or to the lack of
    // them in the last row.
    const auto file = [](const std::string& entries) { return "<PoleSpecies>" + entries + "</PoleSpecies>"; };
    const std::pair<const char*, std::string> cases[] = {
        {"lower-case code", file("<Species code=\"ab\" name=\"x\"/>")},
        {"17 characters", file("<Species code=\"" + std::string(17, 'A') + "\" name=\"x\"/>")},
        {"no code", file("<Species name=\"x\"/>")},
        {"blank name", file("<Species code=\"A\" name=\" &#10;&#9; \"/>")},
        {"long name", file("<Species code=\"A\" name=\"" + std::string(513, 'n') + "\"/>")},
        {"repeat", file("<Species code=\"A\" name=\"x\"/><Species code=\"A\" name=\"y\"/>")},
        {"other entry", file("<Preservative code=\"A\" name=\"x\"/>")},
        {"text", file("<Species code=\"A\" name=\"x\"/>text")},
        {"empty", file("")},
    };
    TempDir dir;
    for (const auto& [name, content] : cases) {
        writeFile(dir / "SpeciesBrands.xml", content);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readBrandCatalog(dir / "SpeciesBrands.xml", "species"); }), speciesError) << name;
    }
}

// The first WP text is joined across the comment and trimmed to "Woodpecker holes", which equals
// the third entry, so that one is dropped and the first keeps its place. The same id with a
// different definition is a conflict and refuses the whole file.
TEST(CommentAbbreviations, ReadsDefinitionsAndDropsRepeats) {
    TempDir dir;
    writeFile(dir / "comment-abbrv.xml",
              "<PoleInspectionCodes><Code id=\"WP\">  Woodpecker <!-- c -->holes\n</Code>"
              "<Code id=\"SR\" extra=\"x\"><![CDATA[Shell & rot]]></Code>"
              "<Code id=\"WP\">Woodpecker holes</Code></PoleInspectionCodes>");
    const auto codes = readCommentAbbreviations(dir / "comment-abbrv.xml");
    EXPECT_EQ(codes, (std::vector<CommentAbbreviation>{{"WP", "Woodpecker holes"}, {"SR", "Shell & rot"}}));

    // 600 bytes that would trim to 500: the refusal shows that the length is measured before the
    // blanks are removed.
    const std::string padded = std::string(50, ' ') + std::string(500, 'd') + std::string(50, ' ');
    const std::pair<const char*, std::string> cases[] = {
        {"600 bytes before trim", "<Code id=\"A\">" + padded + "</Code>"},
        {"empty element", "<Code id=\"A\"/>"},
        {"no id", "<Code>x</Code>"},
        {"bad id", "<Code id=\"a\">x</Code>"},
        {"blank", "<Code id=\"A\"> \n </Code>"},
        {"conflict", "<Code id=\"A\">x</Code><Code id=\"A\">y</Code>"},
        {"nested", "<Code id=\"A\">x<b/></Code>"},
        {"no codes", ""},
    };
    for (const auto& [name, entries] : cases) {
        writeFile(dir / "comment-abbrv.xml", "<PoleInspectionCodes>" + entries + "</PoleInspectionCodes>");
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readCommentAbbreviations(dir / "comment-abbrv.xml"); }), commentsError) << name;
    }
}

// Large catalogs read in time linear in their entries (a scan of every
// earlier entry took 14 s at 80,000 and four times that here), and a repeat
// at the very end is still found.
TEST(Catalogs, ALargeCatalogAndARepeat) {
    constexpr int count = 160000;
    // One row per reader. The root holds the opening tag's content including attributes, and read
    // reduces each result to its entry count so that one loop serves all three. The repeat shares
    // just its key with entry 7 and differs otherwise; for the abbreviations this is essential,
    // since an identical definition would be dropped without an error.
    struct Catalog {
        const char* file;
        std::string root;
        std::function<std::string(int)> entry;
        std::string repeat;
        std::function<std::size_t(const fs::path&)> read;
        const char* error;
    };
    const Catalog catalogs[] = {
        {"Customers.xml", "Customers version=\"1\"",
         [](int i) {
             const std::string n = std::to_string(i);
             return "<Customer name=\"Customer " + n + "\" addressLine1=\"" + n +
                    " Main St\" city=\"Omaha\" state=\"NE\" zipCode=\"68102\"/>\n";
         },
         "<Customer name=\"Customer 7\"/>", [](const fs::path& p) { return readCustomers(p).size(); },
         customersError},
        {"SpeciesBrands.xml", "PoleSpecies",
         [](int i) {
             const std::string n = std::to_string(i);
             return "<Species code=\"S" + n + "\" name=\"Species " + n + "\"/>\n";
         },
         "<Species code=\"S7\" name=\"Again\"/>",
         [](const fs::path& p) { return readBrandCatalog(p, "species").brands.size(); }, speciesError},
        {"comment-abbrv.xml", "PoleInspectionCodes",
         [](int i) {
             const std::string n = std::to_string(i);
             return "<Code id=\"C" + n + "\">Definition " + n + "</Code>\n";
         },
         "<Code id=\"C7\">Another definition</Code>",
         [](const fs::path& p) { return readCommentAbbreviations(p).size(); }, commentsError},
    };
    TempDir dir;
    for (const auto& c : catalogs) {
        std::string entries;
        for (int i = 0; i < count; ++i) entries += c.entry(i);
        // The closing tag must not carry attributes: "Customers version="1"" is cut at the blank
        // to "Customers". "PoleSpecies" has no blank, so find gives npos and substr keeps the
        // whole text.
        const std::string tag = c.root.substr(0, c.root.find(' '));
        writeFile(dir / c.file, "<" + c.root + ">\n" + entries + "</" + tag + ">");
        // Starts at 0 so that a read that fails cannot pass the count check below.
        std::size_t read = 0;
        EXPECT_EQ(norv::test::errorWithinLimit([&] { read = c.read(dir / c.file); }), "(no error)") << c.file;
        EXPECT_EQ(read, static_cast<std::size_t>(count)) << c.file;

        // The repeat comes after all 160,000 entries, so it is found only if the keys seen at the
        // very start are still known at the end.
        writeFile(dir / c.file, "<" + c.root + ">\n" + entries + c.repeat + "</" + tag + ">");
        EXPECT_EQ(norv::test::errorWithinLimit([&] { c.read(dir / c.file); }), c.error) << c.file;
    }
}

// The caller passes the program's path in both reads; active.txt decides which copy is used.
TEST(Catalogs, ReadTheFileInForce) {
    TempDir dir;
    fs::create_directories(dir / "program");
    fs::create_directories(dir / "data/configuration/config-A");
    writeFile(dir / "data/configuration/active.txt", "config-A");
    writeFile(dir / "program/Customers.xml", "<Customers version=\"1\"><Customer name=\"Default\"/></Customers>");
    writeFile(dir / "data/configuration/config-A/Customers.xml",
              "<Customers version=\"1\"><Customer name=\"Installed\"/></Customers>");
    ScopedConfigurationFolders folders(dir / "program", dir / "data");
    // "Installed" rather than "Default" proves that config-A's copy replaced the one at the given
    // path.
    EXPECT_EQ(readCustomers(dir / "program/Customers.xml").at(0).name, "Installed");
    // A broken pointer is reported as such, not as a catalog fault.
    writeFile(dir / "data/configuration/active.txt", "config-gone");
    // The folder config-gone was never created. The program's own Customers.xml is still valid,
    // yet the reader must throw instead of quietly falling back to it.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readCustomers(dir / "program/Customers.xml"); }),
              "Active configuration is missing. Restore the previous configuration.");
}

}  // namespace
