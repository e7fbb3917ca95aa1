/*
 * Checks that XmlReader turns a document into UTF-8 and refuses unsuitable input before libxml2
 * parses it. walk builds a reader, pulls every node and flattens the result into one string, so
 * that content, parser errors and refusals can all be compared as text. The helpers wide and
 * startTagWithAttributes make the inputs. The tests with huge tags only construct a reader, since
 * the refusal must already come from there.
 */
#include "Platform/XmlReader.h"

#include "HostileInput.h"

#include <gtest/gtest.h>
#include <libxml/xmlreader.h>

#include <string>

namespace {

using pole::platform::maxXmlAttributesPerElement;
using pole::platform::XmlInputError;
using pole::platform::XmlReader;

// libxml2 gives null where a node has no name or value, and appending a null pointer to a string
// is undefined.
const char* text(const xmlChar* value) { return value ? reinterpret_cast<const char*>(value) : ""; }

// What the parser hands over (elements with their attributes, texts), or
// the refusal before parsing.
std::string walk(const std::string& document) {
    try {
        // The constructor throws the refusals, so everything after this line is the parser's own
        // result.
        XmlReader reader(document);
        xmlTextReaderPtr r = reader.get();
        std::string out = reader.hasDeclaration() ? "declaration " : "";
        int status = 0;
        // The call returns 1 for a node, 0 at the end of the document and a negative number on a
        // parse error.
        while ((status = xmlTextReaderRead(r)) == 1) {
            // Other node types, such as end tags and comments, leave no trace: "<a>x</a>" comes
            // out as "<a>x".
            const int type = xmlTextReaderNodeType(r);
            if (type == XML_READER_TYPE_ELEMENT) {
                out += std::string("<") + text(xmlTextReaderConstLocalName(r));
                for (int more = xmlTextReaderMoveToFirstAttribute(r); more == 1;
                     more = xmlTextReaderMoveToNextAttribute(r)) {
                    out += std::string(" ") + text(xmlTextReaderConstLocalName(r)) + "=" +
                           text(xmlTextReaderConstValue(r));
                }
                // The loop leaves the cursor on the last attribute; this puts it back on the
                // element before reading goes on.
                xmlTextReaderMoveToElement(r);
                out += ">";
            } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) {
                out += text(xmlTextReaderConstValue(r));
            }
        }
        // The two marks are separate, since the parser can report an error and still read on to
        // the end.
        if (status < 0) out += " (parse error)";
        if (reader.errorReported()) out += " (error reported)";
        return out;
    } catch (const XmlInputError& e) {
        return e.kind() == XmlInputError::Kind::TooComplex ? "refused: too complex" : "refused: unreadable";
    }
}

// UTF-16 or UCS-4 code units of a text, in either byte order.
std::string wide(std::u32string_view text, int unitBytes, bool bigEndian, bool mark = false) {
    std::u32string units;
    // The mark goes in as an ordinary unit, so it gets the same byte order as the text after it.
    if (mark) units += U'\uFEFF';
    for (const char32_t c : text) {
        // UTF-16 needs two units above U+FFFF. For U+1F332 the rest is 0xF332: its upper bits 0x3C
        // give 0xD83C and its lower ten bits 0x332 give 0xDF32.
        if (unitBytes == 2 && c >= 0x10000) {
            units += static_cast<char32_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char32_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += c;
        }
    }
    std::string out;
    for (const char32_t unit : units) {
        for (int i = 0; i < unitBytes; ++i) {
            // With two bytes the shifts are 8 then 0 for big-endian and 0 then 8 for
            // little-endian, so U+20AC becomes 20 AC or AC 20.
            const int shift = 8 * (bigEndian ? unitBytes - 1 - i : i);
            out.push_back(static_cast<char>((unit >> shift) & 0xFF));
        }
    }
    return out;
}

std::string startTagWithAttributes(int count, std::string_view equals = "=") {
    std::string tag = "<e";
    // A count of 2 gives "<e a0='' a1=''/>". The numbered names keep the parser from complaining
    // about duplicates.
    for (int i = 0; i < count; ++i) tag += " a" + std::to_string(i) + std::string(equals) + "''";
    return tag + "/>";
}

TEST(XmlReader, DecodesEachEncodingBeforeParsing) {
    // The characters outside ASCII take two, three and four bytes in UTF-8, and the last needs a
    // surrogate pair in UTF-16.
    const std::u32string document = U"<a x=\"\u00E9\">\u20AC\U0001F332</a>";
    const std::u32string declared = U"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + document;
    // The expected text in UTF-8, without the end tag because walk writes none.
    const std::string read = "<a x=\xC3\xA9>\xE2\x82\xAC\xF0\x9F\x8C\xB2";
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // The encoding is found from a byte order mark, from the pattern of the first bytes or from
    // the declared name. In windows-1252 the bytes E9 and 80 are U+00E9 and U+20AC; in UTF-7 the
    // same two are "+AOk-" and "+IKw-".
    const Case cases[] = {
        {"UTF-8", "<a x=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x8C\xB2</a>", read},
        {"UTF-8 with its mark", "\xEF\xBB\xBF<a x=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x8C\xB2</a>", read},
        {"UTF-16LE with its mark", wide(document, 2, false, true), read},
        {"UTF-16BE with its mark", wide(document, 2, true, true), read},
        {"UTF-16BE by its shape", wide(declared, 2, true), "declaration " + read},
        {"UCS-4BE by its shape", wide(U"<?xml version=\"1.0\"?>" + document, 4, true), "declaration " + read},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a x=\"\xE9\">\x80</a>",
         "declaration <a x=\xC3\xA9>\xE2\x82\xAC"},
        {"UTF-7", "<?xml version='1.0' encoding='UTF-7'?><a x=\"+AOk-\">+IKw-</a>", "declaration <a x=\xC3\xA9>\xE2\x82\xAC"},
        {"stylesheet instruction is no declaration", "<?xml-stylesheet href='s'?><a/>", "<a>"},
    };
    for (const auto& c : cases) EXPECT_EQ(walk(c.bytes), c.expected) << c.name;
}

TEST(XmlReader, RefusesWhatTheParserMustNotSee) {
    const std::string unreadable = "refused: unreadable";
    // The NUL case passes its length of 8, because a plain literal would end at the NUL. The
    // cut-off case adds one byte to 10 bytes of UTF-16, which leaves half a unit at the end.
    const std::pair<const char*, std::string> cases[] = {
        {"document type", "<!DOCTYPE a><a/>"},
        {"default attributes", "<!DOCTYPE a [<!ATTLIST a x CDATA 'd'>]><a/>"},
        {"declaration in content", "<a><!ELEMENT b ANY></a>"},
        {"instruction without target", "<a><? x ?><b/></a>"},
        {"declaration ended by a bare '>'", "<?xml version=\"1.0\" x><a/>?>"},
        {"control character", std::string("<a>\x01</a>")},
        {"NUL", std::string("<a>\0</a>", 8)},
        {"invalid UTF-8", "<a>\xC3\x28</a>"},
        {"U+FFFE", "<a>\xEF\xBF\xBE</a>"},
        {"one-byte text labelled UTF-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"no-such-set\"?><a/>"},
        {"bytes the declared encoding lacks", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><a>\xFF\xFE</a>"},
        {"cut-off UTF-16", wide(U"<a/>", 2, false, true) + "x"},
        {"EBCDIC", "\x4C\x6F\xA7\x94\x93\x40"},
        {"empty", ""},
    };
    // A document that got as far as the parser would give node text or "(parse error)" instead of
    // this refusal.
    for (const auto& [name, bytes] : cases) EXPECT_EQ(walk(bytes), unreadable) << name;
}

TEST(XmlReader, LimitsTheAttributesOfOneStartTag) {
    const auto within = [](const std::string& document) {
        const std::string result = walk(document);
        // Searching for "error" covers both marks that walk can add, so a document passes only if
        // the parser accepted it too.
        return !result.starts_with("refused") && result.find("error") == std::string::npos;
    };
    // The limit itself is still allowed; one attribute more is refused.
    const int limit = maxXmlAttributesPerElement;
    EXPECT_TRUE(within("<r>" + startTagWithAttributes(limit) + "</r>"));
    EXPECT_EQ(walk("<r>" + startTagWithAttributes(limit + 1) + "</r>"), "refused: too complex");
    // substr(2) cuts off "<e", so the attributes land on the root element r itself.
    EXPECT_EQ(walk("<r" + startTagWithAttributes(limit + 1).substr(2)), "refused: too complex");

    // Only '=' between attributes counts, and only within one tag.
    std::string many = "<r>";
    // The document holds a hundred times the limit in all, which is fine because the count starts
    // again at each tag.
    for (int i = 0; i < 100; ++i) many += startTagWithAttributes(limit);
    const std::string signs(500, '=');
    // The '>' inside the first quoted value must not end the tag, or the signs after it would be
    // taken for something else.
    const std::string elsewhere = "<r a=\"" + signs + ">\" b='" + signs + "'>" + signs + "<!--" + signs + "-->" +
                                  "<![CDATA[" + signs + "]]><?pi " + signs + "?></r>";
    EXPECT_TRUE(within(many + "</r>"));
    EXPECT_TRUE(within(elsewhere));
}

// 200,000 attributes on one element cost libxml2 minutes; however the
// equals signs are written, the start tag is refused first.
TEST(XmlReader, HostileStartTagsAreRefusedBeforeParsing) {
    const std::string tag = startTagWithAttributes(200000);
    // The tag is pure ASCII, so widening each char gives the right code point.
    std::u32string wideTag(tag.begin(), tag.end());
    // The inputs are built here, outside errorWithinLimit, so its limit covers only the reader's
    // work.
    const std::pair<const char*, std::string> cases[] = {
        {"UTF-8", "<r>" + tag + "</r>"},
        {"UTF-16", wide(U"<r>" + wideTag + U"</r>", 2, false, true)},
        {"UTF-7 '+AD0-'", "<?xml version='1.0' encoding='UTF-7'?><r>" + startTagWithAttributes(200000, "+AD0-") +
                              "</r>"},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_EQ(norv::test::errorWithinLimit([&] { XmlReader reader(bytes); }),
                  "XML start tag has too many attributes.")
            << name;
    }
    // An instruction without a target would have the parser go on into the tag.
    EXPECT_EQ(norv::test::errorWithinLimit([&] { XmlReader reader("<r><? x" + tag + "?></r>"); }),
              "Unreadable XML.");
}

TEST(XmlReader, NothingReachesStandardError) {
    norv::test::CapturedStandardError captured;
    // libxml2's default error handler prints the offending line to standard error, so a marker in
    // the content would show up there.
    const std::string secret = "SECRET-VALUE";
    const std::string results[] = {
        walk("<?xml version=\"1.0\" encoding=\"EUC-JP\"?><a>\xFF\xFE\xFD " + secret + "</a>"),
        walk("<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><a>\x1B$B\xFF\xFE " + secret + "</a>"),
        walk("<a><b>" + secret + "</a>"),
        walk("<a>&" + secret + ";</a>"),
        walk("<a p:x='" + secret + "'/>"),
    };
    EXPECT_EQ(captured.text(), "");
    EXPECT_EQ(results[0], "refused: unreadable");
    EXPECT_EQ(results[1], "refused: unreadable");
    EXPECT_TRUE(results[2].ends_with("(parse error) (error reported)")) << results[2];
    // Checks only the last mark, so it holds whether or not the parser also stops at the unknown
    // entity.
    EXPECT_TRUE(results[3].ends_with("(error reported)")) << results[3];
    // An undeclared prefix is an error the parser reads on after.
    EXPECT_EQ(results[4], "<a p:x=" + secret + "> (error reported)");
}

}  // namespace
