/*
 * Pins down what readConfigurationXml returns and refuses, and how the readers built for
 * particular files report the same faults. Most tests write a small document to a temporary
 * folder, read it and compare either the resulting tree or the exact sentence of the exception.
 * The later tests feed costly or blocking documents to several readers, so they also check that a
 * reader gives up in good time. Sentences are compared word for word, so rewording one in the
 * readers breaks these tests.
 */
#include "Configuration/Catalogs.h"
#include "Configuration/ConfigXml.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/ExportDefinition.h"
#include "Configuration/WeatherChoices.h"
#include "ConfigTestSupport.h"
#include "HostileInput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using norv::test::refusalOf;
using norv::test::TempDir;
using norv::test::writeFile;
using pole::config::readConfigurationXml;

TEST(ConfigXml, ReadsRootAttributesEntriesAndText) {
    TempDir dir;
    writeFile(dir / "w.xml",
              "<?xml version=\"1.0\"?>\n<Weather version=\"1\"><Condition name=\"Rain\"/></Weather>\n");
    const auto tree = readConfigurationXml(dir / "w.xml");
    EXPECT_EQ(tree.name, "Weather");
    EXPECT_EQ(tree.attributes, (std::map<std::string, std::string>{{"version", "1"}}));
    EXPECT_EQ(tree.text, "");
    ASSERT_EQ(tree.entries.size(), 1u);
    EXPECT_EQ(tree.entries[0].name, "Condition");
    EXPECT_EQ(tree.entries[0].attributes, (std::map<std::string, std::string>{{"name", "Rain"}}));
    EXPECT_EQ(tree.entries[0].text, "");

    // This document gathers the text rules. Root text before the first child keeps its spaces,
    // while blank text between or after children is dropped. The prefix goes, so p:e is stored as
    // e. A comment inside an entry splits its text without ending it, so x and y join to "xy", and
    // an entity, a CDATA section and a character reference join to "&<raw>A".
    writeFile(dir / "t.xml",
              "<r xmlns:p=\"urn:p\"> root text <p:e a=\" spaced \">x<!-- note -->y</p:e>\n"
              "<e>&amp;<![CDATA[<raw>]]>&#65;</e>  </r>");
    const auto texts = readConfigurationXml(dir / "t.xml");
    EXPECT_EQ(texts.text, " root text ");
    ASSERT_EQ(texts.entries.size(), 2u);
    EXPECT_EQ(texts.entries[0].name, "e");
    EXPECT_EQ(texts.entries[0].text, "xy");
    EXPECT_EQ(texts.entries[0].attributes.at("a"), " spaced ");
    EXPECT_EQ(texts.entries[1].text, "&<raw>A");
}

TEST(ConfigXml, RefusesEachFault) {
    struct Case {
        const char* name;
        std::string content;
        const char* message;
    };
    // Root text is allowed only before the first child, which is why "stray" and "b" are refused.
    // The attributes a:n and b:n are distinct to a namespace-aware parser but share the local name
    // n, so they count as duplicates. In the UTF-8 case, C3 opens a two-byte character and 28
    // cannot continue it.
    const Case cases[] = {
        {"nested", "<r><e><f/></e></r>", "Nested configuration entries are not supported."},
        {"text after child", "<r><e/>stray</r>", "Unexpected XML text."},
        {"text after end tag", "<r><e>a</e>b</r>", "Unexpected XML text."},
        {"duplicate by prefix", "<r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><e a:n=\"1\" b:n=\"2\"/></r>",
         "Duplicate XML attribute."},
        {"doctype", "<!DOCTYPE r><r/>", "Invalid or unreadable configuration XML."},
        {"malformed", "<r><e></r>", "Invalid or unreadable configuration XML."},
        {"declaration only", "<?xml version=\"1.0\"?><!-- c -->", "Invalid or unreadable configuration XML."},
        {"empty", "", "Invalid or unreadable configuration XML."},
        {"bad utf-8", "<r a=\"\xC3\x28\"/>", "Invalid or unreadable configuration XML."},
    };
    TempDir dir;
    for (const auto& c : cases) {
        writeFile(dir / "c.xml", c.content);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readConfigurationXml(dir / "c.xml"); }), c.message) << c.name;
    }
    // A missing file and a folder given in place of a file raise the same sentence as malformed
    // XML, so callers can't tell these causes apart by message.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readConfigurationXml(dir / "missing.xml"); }),
              "Invalid or unreadable configuration XML.");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readConfigurationXml(dir.path()); }), "Invalid or unreadable configuration XML.");
}

TEST(ConfigXml, SecondRootIsRefused) {
    // libxml2 stops at a second root itself, so either sentence marks the file bad.
    TempDir dir;
    writeFile(dir / "c.xml", "<r/><s/>");
    const std::string message = refusalOf<std::runtime_error>([&] { readConfigurationXml(dir / "c.xml"); });
    EXPECT_TRUE(message == "Multiple XML roots." || message == "Invalid or unreadable configuration XML.") << message;
}

TEST(ConfigXml, NodeLimitIsThirtyThousand) {
    // <r>, n empty children and </r> are n + 2 nodes; the declaration and
    // each attribute count as one more.
    const auto document = [](int children, std::string_view before, std::string_view rootAttributes) {
        // Children are written as empty tags with no white space between them, because text nodes
        // would upset the count.
        std::string text = std::string(before) + "<r" + std::string(rootAttributes) + ">";
        for (int i = 0; i < children; ++i) text += "<c/>";
        return text + "</r>";
    };
    const int limit = pole::config::maxConfigXmlNodes;
    const std::string declaration = "<?xml version=\"1.0\"?>";
    struct Case {
        const char* name;
        std::string content;
        bool accepted;
    };
    // The cases come in pairs on either side of the limit. With 30,000 as the limit, 29,998
    // children plus the two root tags make exactly 30,000 and pass, and one more child fails. A
    // declaration or an attribute takes one place, so only 29,997 children fit beside it.
    const Case cases[] = {
        {"30,000 nodes", document(limit - 2, "", ""), true},
        {"30,001 nodes", document(limit - 1, "", ""), false},
        {"declaration and 29,999 nodes", document(limit - 3, declaration, ""), true},
        {"declaration and 30,000 nodes", document(limit - 2, declaration, ""), false},
        {"an attribute and 29,999 nodes", document(limit - 3, "", " a=\"1\""), true},
        {"an attribute and 30,000 nodes", document(limit - 2, "", " a=\"1\""), false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        writeFile(dir / "c.xml", c.content);
        const std::string error = refusalOf<std::runtime_error>([&] { readConfigurationXml(dir / "c.xml"); });
        // refusalOf gives "(no error)" when nothing is thrown, which lets one comparison serve
        // both accepted and refused documents.
        EXPECT_EQ(error, c.accepted ? "(no error)" : "Configuration XML is too large.") << c.name;
    }
}

// A start tag with 200,000 attributes (1.9 MB) costs libxml2 minutes; every
// configuration reader refuses it at once with its own sentence.
TEST(ConfigXml, EveryReaderRefusesAStartTagWithTooManyAttributes) {
    std::string attributes;
    // Each attribute has its own number, so the document breaks no rule about duplicate attributes
    // and only their quantity can be at fault.
    for (int i = 0; i < 200000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    struct Reader {
        const char* file;
        std::string content;
        std::function<void(const fs::path&)> read;
        std::string message;
    };
    // readWeatherChoices lets the general size sentence through, whereas the other readers replace
    // it with one naming their own file or kind of file. The huge tag sits on the root in some
    // documents and on an entry in others, so both places are covered.
    const Reader readers[] = {
        {"Weather.xml", "<Weather version=\"1\"><Condition name=\"Rain\"" + attributes + "/></Weather>",
         [](const fs::path& p) { pole::config::readWeatherChoices(p); }, "Configuration XML is too large."},
        {"settings.xml", "<Settings" + attributes + "><Mode>Tablet</Mode></Settings>",
         [](const fs::path& p) { pole::readSettings(p); },
         "Cannot read settings.xml. Check its XML syntax and file permissions."},
        {"Customers.xml", "<Customers version=\"1\"><Customer name=\"A\"" + attributes + "/></Customers>",
         [](const fs::path& p) { pole::config::readCustomers(p); },
         "Cannot read Customers.xml. Check the Customers root, unique customer names and contact attributes."},
        {"SpeciesBrands.xml", "<PoleSpecies><Species code=\"A\" name=\"a\"" + attributes + "/></PoleSpecies>",
         [](const fs::path& p) { pole::config::readBrandCatalog(p, "species"); },
         "Cannot load SpeciesBrands.xml. Check XML syntax, unique codes, names, and file permissions."},
        {"comment-abbrv.xml", "<PoleInspectionCodes><Code id=\"A\"" + attributes + ">a</Code></PoleInspectionCodes>",
         [](const fs::path& p) { pole::config::readCommentAbbreviations(p); },
         "Cannot load comment-abbrv.xml. Check Code IDs, definitions and XML syntax."},
        {"ExcelExportFields.xml", "<Export" + attributes + "/>",
         [](const fs::path& p) { pole::exports::readExportDefinition(p, pole::exports::excelFormat); },
         "Cannot read export XML. Check file permissions and XML syntax."},
    };
    TempDir dir;
    for (const auto& reader : readers) {
        writeFile(dir / reader.file, reader.content);
        EXPECT_EQ(norv::test::errorWithinLimit([&] { reader.read(dir / reader.file); }), reader.message)
            << reader.file;
    }
}

// A document that declares an external entity naming a FIFO and uses it.
// Opening the FIFO would block the reader, so a reader that followed the
// entity is caught by the time-out and set free by opening the writing end.
TEST(ConfigXml, ExternalEntityIsNeverOpened) {
    TempDir dir;
    const fs::path fifo = dir / "secret.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The entity is both declared and used inside Inspector, because a parser may leave an entity
    // that is merely declared unresolved.
    const std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE Settings [<!ENTITY x SYSTEM \"file://" +
                                 fifo.string() + "\">]>\n<Settings><Inspector>&x;</Inspector></Settings>\n";
    struct Reader {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> read;
        std::string message;
    };
    // The flat reader refuses any DOCTYPE, and the other two must end in their own sentence as
    // well, not in a value with the entity left out.
    const Reader readers[] = {
        {"flat", "a.xml", [](const fs::path& p) { readConfigurationXml(p); },
         "Invalid or unreadable configuration XML."},
        {"settings", "settings.xml", [](const fs::path& p) { pole::readSettings(p); },
         "Cannot read settings.xml. Check its XML syntax and file permissions."},
        {"comments", "comment-abbrv.xml", [](const fs::path& p) { pole::config::readCommentAbbreviations(p); },
         "Cannot load comment-abbrv.xml. Check Code IDs, definitions and XML syntax."},
    };
    for (const auto& reader : readers) {
        writeFile(dir / reader.file, document);
        // The read runs on its own thread so that a blocked open can be noticed. The lambda refers
        // to the loop variable, which stays valid because get() below waits for the thread before
        // the next turn.
        auto result = std::async(std::launch::async, [&] { return refusalOf<std::runtime_error>([&] { reader.read(dir / reader.file); }); });
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // A non-blocking open for writing succeeds only when someone has the FIFO open, or is
            // waiting to open it, for reading. Opening and closing it wakes the stuck reader and
            // gives it end of file; without this, get() would wait for ever.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << reader.name << " opened the entity's file";
        }
        EXPECT_EQ(result.get(), reader.message) << reader.name;
        // Nobody holds the FIFO open for reading now.
        const int probe = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // With no reader on the FIFO the open fails and returns -1. A descriptor here would mean
        // that the reader still holds the entity's file open after returning.
        EXPECT_EQ(probe, -1) << reader.name;
        if (probe >= 0) ::close(probe);
    }
}

}  // namespace
