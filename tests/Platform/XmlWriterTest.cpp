/*
 * Compares the writer's output with exact expected text, for damaged input, escaping, indentation
 * and output taken in pieces. An element is opened with start and closed with end or fullEnd,
 * while element does both around a text. take hands over what has been written so far and lets
 * writing go on; finish closes what is still open and ends the document with a line break.
 */
#include "Platform/XmlWriter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using pole::platform::XmlWriter;
using pole::platform::xmlCharacters;

// U+FFFD, the replacement character, in UTF-8.
const std::string fffd = "\xEF\xBF\xBD";

TEST(XmlWriter, DamagedTextBecomesWellFormedCharacters) {
    // Each damaged byte gets its own replacement, so the two bytes of a cut-off sequence give two
    // and an encoded surrogate gives three. Control characters and U+FFFE or U+FFFF are well
    // encoded but not allowed in XML, so they are dropped. Splitting a literal before "e" keeps
    // that letter out of the hex escape.
    const std::pair<std::string, std::string> cases[] = {
        {"plain \t\n\r text", "plain \t\n\r text"},
        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83 \xF0\x9D\x84\x9E", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83 \xF0\x9D\x84\x9E"},
        {std::string("nul\0bell\x07", 9), "nulbell"},
        {"cut \xE2\x98", "cut " + fffd + fffd},
        {"\x80lone", fffd + "lone"},
        {"over\xC0\xAF", "over" + fffd + fffd},
        {"sur\xED\xA0\x80", "sur" + fffd + fffd + fffd},
        {"beyond\xF4\x90\x80\x80", "beyond" + fffd + fffd + fffd + fffd},
        {"non\xEF\xBF\xBE\xEF\xBF\xBF" "char", "nonchar"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(xmlCharacters(text), expected) << text;
}

TEST(XmlWriter, WritesAnIndentedDocumentThatXmllintAccepts) {
    XmlWriter xml("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", "  ");
    xml.start("Root");
    // The tab must be written as "&#9;", because a parser turns a literal tab in an attribute into
    // a space.
    xml.attribute("note", "a\"b<c>&d\te");
    xml.element("Text", "x < y & \"z\" \xFF");
    xml.element("Empty", "");
    // start and end with nothing between give "<Bare/>", while element with an empty text gives a
    // pair of tags.
    xml.start("Bare");
    xml.end();
    const std::string document = xml.finish();
    EXPECT_EQ(document,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<Root note=\"a&quot;b&lt;c&gt;&amp;d&#9;e\">\n"
              "  <Text>x &lt; y &amp; &quot;z&quot; " + fffd + "</Text>\n"
              "  <Empty></Empty>\n"
              "  <Bare/>\n"
              "</Root>\n");

    norv::test::TempDir dir;
    norv::test::writeFile(dir / "out.xml", document);
    const auto lint = norv::test::runCommand("xmllint --noout " + norv::test::shellQuote((dir / "out.xml").string()) +
                                             " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
}

TEST(XmlWriter, AppendedTextIsEscapedAsTheWriterEscapesIt) {
    const std::string texts[] = {"", "plain text 42", "tab\tline\nfeed", "carriage\rreturn", "a & b < c > d \"e\" 'f'",
                                 "Gr\xC3\xBC\xC3\x9F" "e", std::string("nul\0bell\x07", 9), "bad \xFF\xE2\x98", "del \x7F"};
    for (const std::string& text : texts) {
        XmlWriter xml;
        xml.start("t");
        xml.text(text);
        // end would shorten the empty text's element to "<t/>", which could not equal the pair of
        // tags built by hand.
        xml.fullEnd();
        std::string appended = "<t>";
        pole::platform::appendXmlText(appended, text);
        appended += "</t>";
        // take is used because finish would add a line break.
        EXPECT_EQ(appended, xml.take()) << text;
        EXPECT_EQ(appended, "<t>" + pole::platform::escapeXmlText(text) + "</t>") << text;
    }
}

TEST(XmlWriter, HandsOverTheOutputInPieces) {
    XmlWriter xml;
    xml.start("sheet");
    xml.start("row");
    xml.text("1");
    xml.end();
    // Taken while "sheet" is still open. The checks join both pieces, so they do not depend on
    // where exactly the output was cut.
    const std::string first = xml.take();
    xml.element("row", "2");
    const std::string rest = xml.finish();
    EXPECT_EQ(first + rest, "<sheet><row>1</row><row>2</row></sheet>\n");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(rest.find("<row>1"), std::string::npos) << "taken output is not repeated";
}

}  // namespace
