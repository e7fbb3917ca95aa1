#include "ConfigEditor/ConfigXmlWriter.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Folders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using namespace pole::config;
using norv::test::readFile;
using norv::test::refusalOf;

fs::path golden(const std::string& name) { return norv::test::sourceDir() / "tests" / "ConfigEditor" / "golden" / name; }

XmlEntry entry(std::string name, std::string text, std::map<std::string, std::string> attributes) {
    return XmlEntry{std::move(name), std::move(text), std::move(attributes)};
}

// Attributes arrive in any order and come out sorted; every escape, the
// control characters that are copied, an empty value, a child with text and
// one without; the root's own text is left out.
XmlElement mixedDocument() {
    XmlElement document{"Customers", "root text is never written", {{"version", "1"}, {"source", "Office & Field"}}, {}};
    document.entries.push_back(entry("Customer", "",
                                     {{"zipCode", "68801"},
                                      {"state", "NE"},
                                      {"name", "O'Neil \"Co\" <East>"},
                                      {"city", "Ash"},
                                      {"addressLine2", ""},
                                      {"addressLine1", "1 Main St"}}));
    document.entries.push_back(
        entry("Code", "Tab\there, line\nbreak, return\r, delete\x7f, caf\xc3\xa9 & 5 > 3", {{"id", "T\tB"}}));
    document.entries.push_back(entry("Enabled", "true", {}));
    document.entries.push_back(entry("Logo", "", {}));
    return document;
}

TEST(ConfigXmlWriter, WritesTheGoldenBytes) {
    struct Case {
        const char* golden;
        XmlElement document;
    };
    const Case cases[] = {
        {"empty-root.xml", XmlElement{"PoleInspectionCodes", "", {}, {}}},
        {"mixed.xml", mixedDocument()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const std::string written = writeConfigurationXml(c.document);
        EXPECT_EQ(written, readFile(golden(c.golden)));
        const norv::test::TempDir dir;
        norv::test::writeFile(dir / "out.xml", written);
        const auto lint = norv::test::runCommand("xmllint --noout " + norv::test::shellQuote((dir / "out.xml").string()) + " 2>&1");
        EXPECT_EQ(lint.exitCode, 0) << lint.output;
    }
}

// Attributes in byte order (upper case first), escaped, an empty one kept;
// a start tag without attributes has no blank.
TEST(ConfigXmlWriter, StartTagsListAttributesInByteOrder) {
    const XmlElement document{"Weather", "", {}, {entry("Field", "x", {{"b", "2"}, {"Z", "<"}, {"a", ""}})}};
    EXPECT_EQ(writeConfigurationXml(document), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                               "<Weather>\n"
                                               "  <Field Z=\"&lt;\" a=\"\" b=\"2\">x</Field>\n"
                                               "</Weather>\n");
}

TEST(ConfigXmlWriter, RefusesInvalidTextWhereverItStands) {
    struct Case {
        const char* what;
        std::string text;
        const char* refusal;
    };
    const Case cases[] = {
        {"escape", "a\x1b" "b", "Unsupported control character."},
        {"nul", std::string("a\0b", 3), "Unsupported control character."},
        {"vertical tab", "a\x0b", "Unsupported control character."},
        {"form feed", "\x0c", "Unsupported control character."},
        {"unit separator", "\x1f", "Unsupported control character."},
        {"stray continuation byte", "a\x80", "Invalid UTF-8."},
        {"truncated sequence", "caf\xc3", "Invalid UTF-8."},
        {"overlong slash", "\xc0\xaf", "Invalid UTF-8."},
        {"surrogate", "\xed\xa0\x80", "Invalid UTF-8."},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "Invalid UTF-8."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { escapeXml(c.text); }), c.refusal);
        XmlElement inAttribute{"Weather", "", {}, {entry("Condition", "", {{"name", c.text}})}};
        XmlElement inText{"Codes", "", {}, {entry("Code", c.text, {{"id", "A"}})}};
        XmlElement inRoot{"Weather", "", {{"source", c.text}}, {}};
        for (const XmlElement* document : {&inAttribute, &inText, &inRoot}) {
            EXPECT_EQ(refusalOf<std::runtime_error>([&] { writeConfigurationXml(*document); }), c.refusal);
        }
    }
}

// What the reader reads back is what was written: names, order, texts and
// attributes, apart from TAB, LF and CR, which XML attribute reading turns
// into blanks.
TEST(ConfigXmlWriter, ReadsBackWhatItWrote) {
    XmlElement document = mixedDocument();
    document.text.clear();
    document.entries[1].attributes["id"] = "T B";
    const norv::test::TempDir dir;
    norv::test::writeFile(dir / "doc.xml", writeConfigurationXml(document));
    const XmlElement read = readConfigurationXml(dir / "doc.xml");
    EXPECT_EQ(read.name, document.name);
    EXPECT_EQ(read.attributes, document.attributes);
    ASSERT_EQ(read.entries.size(), document.entries.size());
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        EXPECT_EQ(read.entries[i].name, document.entries[i].name);
        EXPECT_EQ(read.entries[i].attributes, document.entries[i].attributes);
        // XML reading turns a CR into a line feed.
        std::string expected = document.entries[i].text;
        for (char& c : expected)
            if (c == '\r') c = '\n';
        EXPECT_EQ(read.entries[i].text, expected);
    }
}

// Every configuration XML file the program folder ships comes back byte for
// byte. "settings.xml" is the device's own file, written by the settings
// writer and never by the editor.
TEST(ConfigXmlWriter, RewritesEveryShippedConfigurationFileUnchanged) {
    for (std::string_view name : configurationXmlFiles) {
        if (name == "settings.xml") continue;
        SCOPED_TRACE(std::string(name));
        const fs::path shipped = pole::assetsDirectory() / name;
        EXPECT_EQ(writeConfigurationXml(readConfigurationXml(shipped)), readFile(shipped));
        const auto lint = norv::test::runCommand("xmllint --noout " + norv::test::shellQuote(shipped.string()) + " 2>&1");
        EXPECT_EQ(lint.exitCode, 0) << lint.output;
    }
}

}  // namespace
