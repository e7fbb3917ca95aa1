/*
 * Feeds altered design XML to readDesign, parseXml and the number parsers and checks the exact
 * refusal text or the parsed result. Many inputs start from one known good text, golden, in which
 * with() swaps a single piece, so a refusal can be traced to that piece. The texts and tables at
 * namespace scope are built before main runs, in the order of their declaration, so golden and the
 * helper strings must stay above readerCases. The sample file and sampleDesign() have to describe
 * the same design, since the last test compares them through both reader and writer.
 */
#include "InvoiceRules/DesignXml.h"
#include "HostileInput.h"
#include "SampleDesign.h"
#include "TestSupport.h"

#include "Configuration/Text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace pole::invoice;
using norv::test::invoiceTestData;
using norv::test::readFile;
using norv::test::sampleDesign;

// Read while the program starts, so the file must be present even if a filter selects other tests.
// The pieces below repeat its exact spacing and attribute order and have to change with it.
const std::string golden = readFile(invoiceTestData("sample-design.xml"));

// The golden text with the first occurrence of one piece replaced.
std::string with(std::string_view from, std::string_view to, std::string text = golden) {
    // Takes the first hit only, so replacing the end tag of Item changes the first item and leaves
    // the others. Cases that need two edits nest the calls, the inner result becoming the text of
    // the outer one.
    const std::size_t at = text.find(from);
    // Names the absent piece, which the std::out_of_range from replace() at npos would not do.
    // When this is thrown while readerCases is being built, the program ends before a test has
    // run.
    if (at == std::string::npos) throw std::logic_error("fixture lacks " + std::string(from));
    text.replace(at, from.size(), to);
    return text;
}

const std::string declaration = R"(<?xml version="1.0" encoding="utf-8"?>)";
// Left without its closing bracket so that cases can append attributes; firstItem is cut off in
// the same way.
const std::string rootOpen = R"(<NorvInvoice format="3" id="d-7f3a")";
const std::string firstItem = R"(<Item id="inspect")";
const std::string firstInclude = "<Include>";
const std::string allGroup = R"(<Condition op="all" field="" value=""></Condition>)";
const std::string noneGroup = R"(<Condition op="none" field="" value=""></Condition>)";
// Spans the element from start tag to end tag, so replacing it with nothing still leaves
// well-formed XML, in which the item has an Include alone.
const std::string firstExclude = R"(<Exclude><Condition op="any" field="" value="">)"
                                 R"(<Condition op="contains" field="notes" value="duplicate"></Condition>)"
                                 "</Condition></Exclude>";
const std::string sumBoron = R"(<Sum field="boron_count"/>)";
const std::string percentageInspect = R"(<PercentageItem id="inspect"/>)";

std::string withoutLayout() {
    const std::size_t start = golden.find("<Layout ");
    // The 9 is the length of the end tag. Without it the tag would stay behind and the case would
    // fail as malformed XML, not for the missing layout.
    const std::size_t end = golden.find("</Layout>") + 9;
    return golden.substr(0, start) + golden.substr(end);
}
const std::string cannotRead = "Cannot read invoice design XML.";
const std::string badRule = "Invalid item rule.";
const std::string badFormat = "Unsupported .norvinvoice format or field catalog.";
// A full set of root attributes, so that only the root name or an attribute added by the case can
// be at fault.
const std::string rootAttributes = R"( format="3" id="d-7f3a" label="x" revision="4" published="true" )"
                                   R"(catalog="inspection-fields-1" job="" from="" to="")";

std::string nestedXml(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<a>";
    for (int i = 0; i < levels; ++i) text += "</a>";
    return text;
}

// The loop starts at 1 because the root counts as an element: flat(3) is one r holding two b.
std::string flat(int elements) {
    std::string text = "<r>";
    for (int i = 1; i < elements; ++i) text += "<b/>";
    return text + "</r>";
}

// Ten levels of ten references each, used in content and in an attribute.
std::string billionLaughs() {
    // Fully expanded, l10 would be ten to the tenth power copies of lol, about 30 GB from some 600
    // bytes of DOCTYPE. The refusal therefore has to come before expansion.
    std::string doctype = "<!DOCTYPE NorvInvoice [<!ENTITY l0 \"lol\">";
    for (int level = 1; level <= 10; ++level) {
        doctype += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) doctype += "&l" + std::to_string(level - 1) + ";";
        doctype += "\">";
    }
    doctype += "]>";
    const std::string used = with("<Layout ", "&l10;<Layout ", with(R"(label="North)", R"(label="&l10;North)"));
    // The DOCTYPE must stand between the XML declaration and the root. Anywhere else the text
    // would be malformed for that reason, and the case would show nothing about entities.
    return with(declaration, declaration + doctype, used);
}

// One altered text and the refusal it must meet. The flag separates the two stages by exception
// type, which the message alone does not show; rows for format faults leave it out.
struct ReaderCase {
    const char* name;
    std::string xml;
    std::string message;
    bool validity = false;  // a validation message (std::invalid_argument), not a format one
};

// The rows pin the order of checks as well as the limits. A wrong root name with an extra
// attribute expects the attribute to be named, so attributes are checked first. With zeta before
// Alpha in the text, Alpha is reported, which fits the key-sorted std::map in XmlElement. Numbers
// are tried at their edges: capacity 41 is refused by the reader, while 40 passes its range and is
// then refused by the layout validation.
const std::vector<ReaderCase> readerCases = {
    // Size and well-formedness.
    {"empty", "", "Invoice XML is empty or exceeds 2 MB."},
    {"one byte over", golden + std::string(maxDesignXmlBytes + 1 - golden.size(), ' '),
     "Invoice XML is empty or exceeds 2 MB."},
    {"empty doctype", with(declaration, declaration + "<!DOCTYPE NorvInvoice>"), cannotRead},
    {"entity expansion",
     with(declaration, declaration + R"(<!DOCTYPE NorvInvoice [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>)",
          with(R"(label="North)", R"(label="&b;North)")),
     cannotRead},
    {"billion laughs", billionLaughs(), cannotRead},
    {"external entity",
     with(declaration, declaration + R"(<!DOCTYPE NorvInvoice [<!ENTITY x SYSTEM "file:///etc/hostname">]>)",
          with(R"(label="North)", R"(label="&x;North)")),
     cannotRead},
    {"undefined entity", with(R"(label="North)", R"(label="&nbsp;North)"), cannotRead},
    {"truncated", golden.substr(0, golden.size() - 3), cannotRead},
    {"second root", golden + "<NorvInvoice/>", cannotRead},
    {"undeclared prefix", with("<Layout ", "<p:Layout "), cannotRead},
    {"nothing but a comment", "<!-- no root -->", cannotRead},
    {"invalid UTF-8", with("Owner's", "Owner\xC3's"), cannotRead},
    {"duplicate local name", with(rootOpen, rootOpen + R"( xmlns:p="urn:p" p:id="other")"), "Duplicate XML attribute."},
    // Root.
    {"extra root attribute beats root name",
     "<Invoice" + rootAttributes + R"( extra="1"><Layout/></Invoice>)", "Unsupported invoice attribute: extra"},
    {"upper case attribute named first", with(rootOpen, rootOpen + R"( zeta="1" Alpha="1")"),
     "Unsupported invoice attribute: Alpha"},
    {"other root name", "<Invoice" + rootAttributes + "/>", badFormat},
    {"format 4", with(R"(format="3")", R"(format="4")"), badFormat},
    {"format with blank", with(R"(format="3")", R"(format=" 3")"), badFormat},
    {"other catalogue", with("inspection-fields-1", "inspection-fields-2"), badFormat},
    {"missing format", with(R"( format="3")", ""), "Missing invoice design attribute: format"},
    {"missing job", with(R"( job="J-2024-17")", ""), "Missing invoice design attribute: job"},
    {"text in root", with("<Layout ", "x<Layout "), "Unexpected invoice text."},
    {"revision 1000001", with(R"(revision="4")", R"(revision="1000001")"), "Invalid invoice revision."},
    {"revision -1", with(R"(revision="4")", R"(revision="-1")"), "Invalid invoice revision."},
    {"revision +5", with(R"(revision="4")", R"(revision="+5")"), "Invalid invoice integer."},
    {"revision with blank", with(R"(revision="4")", R"(revision=" 5")"), "Invalid invoice integer."},
    {"revision empty", with(R"(revision="4")", R"(revision="")"), "Invalid invoice integer."},
    {"published True", with(R"(published="true")", R"(published="True")"), "Invalid invoice boolean."},
    // Layout.
    {"two layouts", with("</Layout>", "</Layout><Layout/>"), "Unknown invoice design element."},
    {"unknown root child", with(firstItem, "<Items/>" + firstItem), "Unknown invoice design element."},
    {"no layout", withoutLayout(), "Missing invoice layout."},
    {"capacity 0", with(R"(capacity="12")", R"(capacity="0")"), "Invalid row capacity."},
    {"capacity 41", with(R"(capacity="12")", R"(capacity="41")"), "Invalid row capacity."},
    {"capacity 40 reaches validation", with(R"(capacity="12")", R"(capacity="40")"),
     "Invoice page and row bands do not fit.", true},
    {"measurement inf", with(R"(width="612.000000")", R"(width="inf")"), "Invalid layout measurement."},
    {"measurement +612", with(R"(width="612.000000")", R"(width="+612")"), "Invalid layout measurement."},
    {"layout attribute", with("<Layout ", R"(<Layout dpi="72" )"), "Unsupported invoice attribute: dpi"},
    {"layout child", with("</Layout>", "<Field/></Layout>"), "Invalid layout binding."},
    {"binding child", with(R"(align="left"/>)", R"(align="left"><b/></Binding>)"), "Invalid layout binding."},
    {"binding missing font", with(R"( font="11.000000")", ""), "Missing invoice design attribute: font"},
    // Variables.
    {"variable child", with(R"(expression="1.25 * count"/>)", R"(expression="1.25 * count"><x/></Variable>)"),
     "Invalid variable definition."},
    {"variable attribute", with("<Variable ", R"(<Variable type="n" )"), "Unsupported invoice attribute: type"},
    // Items.
    {"item missing showZero", with(R"( showZero="true" reducer="count")", R"( reducer="count")"),
     "Missing invoice design attribute: showZero"},
    {"item cents beyond int64", with(R"(cents="4250")", R"(cents="9223372036854775808")"), "Invalid invoice integer."},
    {"item cents lowest int64 reaches validation", with(R"(cents="4250")", R"(cents="-9223372036854775808")"),
     "Each item needs a price from $0 to $1,000,000.", true},
    {"item taxable yes", with(R"(taxable="true")", R"(taxable="yes")"), "Invalid invoice boolean."},
    {"item text", with(firstInclude, "a" + firstInclude), "Unexpected invoice text."},
    {"item without children",
     with(firstItem, R"(<Item id="x" description="x" cents="0" showZero="true" reducer="count"/>)" + firstItem),
     "Missing include/exclude rule."},
    {"item with only include", with(firstExclude, ""), "Missing include/exclude rule."},
    {"include with attribute", with(firstInclude, R"(<Include op="all">)"), badRule},
    {"include with two conditions", with("</Include>", allGroup + "</Include>"), badRule},
    {"include without condition", with(firstInclude + allGroup, firstInclude), badRule},
    {"two includes", with("<Exclude>", firstInclude + allGroup + "</Include><Exclude>"), "Duplicate item rule."},
    {"include text", with(firstInclude, firstInclude + "x"), "Unexpected invoice text."},
    {"rule node not a condition", with(R"(<Condition op="has" field="methods" value="Excavate"></Condition>)",
                                      R"(<Rule op="has" field="methods" value="Excavate"></Rule>)"),
     "Invalid rule condition."},
    {"condition text", with(R"(value="Excavate">)", R"(value="Excavate">x)"), "Invalid rule condition."},
    {"condition attribute", with(R"(<Condition op="has")", R"(<Condition not="1" op="has")"),
     "Unsupported invoice attribute: not"},
    {"condition missing value", with(R"( value="Excavate")", ""), "Missing invoice design attribute: value"},
    {"branch without condition", with(noneGroup, ""), "Branch needs one condition group."},
    {"branch with two conditions", with(noneGroup, noneGroup + noneGroup), "Branch needs one condition group."},
    {"sum child", with(sumBoron, R"(<Sum field="boron_count"><x/></Sum>)"), "Invalid sum field."},
    {"sum text", with(sumBoron, R"(<Sum field="boron_count">3</Sum>)"), "Unexpected invoice text."},
    {"percentage item child", with(percentageInspect, R"(<PercentageItem id="inspect"><x/></PercentageItem>)"),
     "Invalid percentage base item."},
    {"unknown item child", with("</Item>", "<Note/></Item>"), "Unknown item element."},
    // Passing the format but not the validation.
    {"no items", golden.substr(0, golden.find(firstItem)) + "</NorvInvoice>",
     "A named design needs 1-100 invoice items.", true},
};

TEST(DesignReader, EachFormatRuleReportsItsMessage) {
    for (const ReaderCase& c : readerCases) {
        // Adds the row's name to a failure, since the rows share the same few checks.
        SCOPED_TRACE(c.name);
        // The handlers cannot take each other's exceptions: std::invalid_argument derives from
        // std::logic_error, not from std::runtime_error. Another type would leave the loop and
        // fail the test.
        try {
            readDesign(c.xml);
            // Reached only if readDesign returned. The failure is recorded without ending the
            // test, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_FALSE(c.validity);
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), c.message);
            EXPECT_TRUE(c.validity);
        }
    }
}

TEST(DesignReader, AcceptsWhatTheFormatAllows) {
    struct Accepted {
        const char* name;
        std::string xml;
    };
    // Counterparts to refusals in readerCases. The first text is padded with blanks to exactly
    // maxDesignXmlBytes; one more is refused. The prefixed item needs both tags edited and the
    // prefix declared, or the XML itself would be malformed; it shows that elements are matched by
    // local name. A Condition tolerates white space as text but not the letter x, whereas a
    // Binding accepts any text.
    const std::vector<Accepted> accepted{
        {"exactly 2 MB", golden + std::string(maxDesignXmlBytes - golden.size(), ' ')},
        {"binding text", with(R"(align="left"/>)", R"(align="left">any text</Binding>)")},
        {"blank condition text", with(R"(value="Excavate">)", "value=\"Excavate\">\r\n \t ")},
        {"revision 1000000", with(R"(revision="4")", R"(revision="1000000")")},
        {"capacity 1", with(R"(capacity="12")", R"(capacity="1")")},
        {"prefixed item", with(firstItem, R"(<p:Item xmlns:p="urn:p" id="inspect")",
                               with("</Item>", "</p:Item>"))},
        {"declared namespaces", with(rootOpen, rootOpen + R"( xmlns="urn:d" xmlns:q="urn:q")")},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + golden},
    };
    for (const Accepted& a : accepted) {
        SCOPED_TRACE(a.name);
        EXPECT_NO_THROW(readDesign(a.xml));
    }
}

TEST(DesignReader, ReadsOmittedItemAttributesAsDefaults) {
    const std::string xml = with(R"( kind="unit" rateBps="0" taxable="true" percentageBase="taxable")", "",
                                 with(R"( expression="">)", ">"));
    const auto design = readDesign(xml);
    const auto& item = design.items.at(0);
    EXPECT_EQ(item.kind, "unit");
    EXPECT_EQ(item.rateBps, 0);
    // The removed attribute said true, so false can only come from the default. For the other
    // fields the removed value equals the default, and the checks show that leaving it out is
    // accepted.
    EXPECT_FALSE(item.taxable);
    EXPECT_EQ(item.percentageBase, "taxable");
    EXPECT_EQ(item.expression, "");
}

TEST(XmlTree, ElementLimitsAndStructure) {
    // One element per 50 bytes of limit gives 2097152 / 50 = 41943, rounded down. The text takes
    // only 167775 bytes, so the size limit plays no part.
    EXPECT_NO_THROW(parseXml(flat(41943), maxDesignXmlBytes));
    // EXPECT_THROW checks a type but no text, so the inner handler compares the message and throws
    // the exception on. If nothing is thrown, the outer macro reports it.
    EXPECT_THROW(
        {
            try {
                parseXml(flat(41944), maxDesignXmlBytes);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Invoice XML is too complex.");
                throw;
            }
        },
        std::runtime_error);
    // Depth has its own limit: 17 levels pass and 18 fail with the same message, although 18
    // elements are far below the count limit.
    EXPECT_NO_THROW(parseXml(nestedXml(17), maxDesignXmlBytes));
    try {
        parseXml(nestedXml(18), maxDesignXmlBytes);
        ADD_FAILURE() << "18 levels accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invoice XML is too complex.");
    }
    // A smaller limit scales the element bound: 100 / 50 = 2 elements.
    EXPECT_NO_THROW(parseXml("<a><b/></a>", 100));
    // Three elements in 15 bytes, so the bound of two elements refuses them and not the size.
    EXPECT_THROW(parseXml("<a><b/><c/></a>", 100), std::runtime_error);

    // Tries several XML rules at once. The character reference keeps its tab in attribute a, while
    // the literal line break becomes a blank. The prefix of p:b is dropped, and the namespace
    // declaration is not listed as an attribute. Text before and after the child c is joined,
    // CDATA included.
    const XmlElement root =
        parseXml("<r xmlns:p='urn:p' p:b='2' a=\"x&#9;y\nz\">one<![CDATA[<two>]]><c/>three &amp; four</r>", 1000);
    EXPECT_EQ(root.name, "r");
    EXPECT_EQ(root.text, "one<two>three & four");
    EXPECT_EQ(root.attributes, (std::map<std::string, std::string>{{"a", "x\ty z"}, {"b", "2"}}));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].name, "c");
}

// A design of 200,000 attributes on one element cost libxml2 minutes; it is
// refused before parsing, and no byte of a design reaches standard error.
TEST(XmlTree, HostileDesignsAreRefusedQuietly) {
    std::string attributes;
    // The names are distinct, so the refusal cannot be for a duplicate attribute.
    for (int i = 0; i < 200000; ++i) attributes += " a" + std::to_string(i) + "=''";
    const std::string many = rootOpen + attributes + "/>";
    // The text is about 2.09 million bytes, just under 2 MB. If it grew past the limit, the size
    // message would come instead and the attribute count would go untested.
    ASSERT_LT(many.size(), maxDesignXmlBytes);
    EXPECT_EQ(norv::test::errorWithinLimit([&] { readDesign(many); }), "Invoice XML is too complex.");

    // Stands before the two refusals so that its text can cover both. By default libxml2 prints
    // parse errors with a piece of the input to standard error, which must not happen here.
    norv::test::CapturedStandardError captured;
    const std::string badBytes = "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>" + rootOpen + ">\xFF\xFE SECRET</NorvInvoice>";
    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { readDesign(badBytes); }), "Cannot read invoice design XML.");
    // Item is still open when the root's end tag arrives, so parsing fails after SECRET. The
    // message must be the fixed one, without text from the design.
    EXPECT_EQ(norv::test::refusalOf<std::runtime_error>([&] { readDesign(rootOpen + "><Item>SECRET</NorvInvoice>"); }),
              "Cannot read invoice design XML.");
    EXPECT_EQ(captured.text(), "");
}

TEST(DesignReader, MeasurementGrammar) {
    const std::vector<std::pair<std::string, double>> good{
        {"612", 612}, {"612.000000", 612}, {"6.12e2", 612}, {".5", 0.5}, {"-0.5", -0.5},
        {"5.", 5},    {"1E+2", 100},       {"2e-1", 0.2},   {"-0", 0},
    };
    // Compares without a tolerance, so the parser must give the same double as the literal, such
    // as 0.2 for 2e-1. Minus zero passes because -0.0 equals 0.
    for (const auto& [text, value] : good) EXPECT_EQ(parseMeasurement(text), value) << text;
    // The grammar is narrower than that of strtod, which takes inf, 0x10, +612 and a leading
    // blank. 1e999 has the right form but overflows a double.
    for (const char* text : {"inf", "nan", "1e999", " 612", "612 ", "+612", "0x10", ".", "1e", "", "1.2.3", "--1",
                             "1,5", "e5", "-.e1", "INFINITY"}) {
        EXPECT_THROW(parseMeasurement(text), std::runtime_error) << text;
    }
}

TEST(DesignReader, IntegerGrammar) {
    // The lowest value has no positive counterpart in 64 bits, so reading the digits as a positive
    // number and negating it would overflow.
    EXPECT_EQ(parseInteger("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parseInteger("007"), 7);
    for (const char* text : {"", "-", "+1", "1 ", "1.0", "9223372036854775808", "0x1", "١"}) {
        EXPECT_THROW(parseInteger(text), std::runtime_error) << text;
    }
}

// Formats 1, 2 and 3 read to the same design, and reading what the writer
// makes of it gives that design again.
TEST(DesignReader, FormatsOneTwoAndThreeReadAlike) {
    const std::string format1 = readFile(invoiceTestData("format-1-design.xml"));
    // Format 2 in UTF-16 with a byte-order mark, as the declaration allows.
    const std::string format2Utf8 = with("utf-8", "UTF-16", with(R"(format="1")", R"(format="2")", format1));
    // Converted after the declaration was changed to UTF-16, so that the declared encoding and the
    // bytes agree.
    const std::u16string wide = pole::toWide(format2Utf8);
    std::string format2 = "\xFF\xFE";
    // Writes the low byte first to match the mark FF FE: the letter A, 0x0041, becomes 41 00. The
    // braces append a list of chars, so zero bytes are kept.
    for (const char16_t unit : wide) format2 += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};

    const std::vector<std::string> texts{format1, format2, golden};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("format " + std::to_string(i + 1));
        const auto design = readDesign(texts[i]);
        // The round trip below would miss a value that reader and writer both lose; this
        // comparison finds it.
        EXPECT_EQ(design, sampleDesign());
        const std::string written = writeDesign(design);
        EXPECT_EQ(readDesign(written), design);
        // The writer gives format 3 whatever format was read, so a change to its attribute order
        // or number format needs a new golden file.
        EXPECT_EQ(written, golden);
    }
}

}  // namespace
