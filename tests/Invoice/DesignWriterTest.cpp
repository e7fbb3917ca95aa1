/*
 * Checks that writeDesign turns a design into XML of a fixed form and that readDesign takes that
 * XML back. Most tests start from sampleDesign, change one part of the copy, then compare a piece
 * of the written text or the design read back from it. The refusal tests go through expectRefusal,
 * which pins both the exception type and its exact message. The golden text test also runs the
 * external xmllint program, so that command has to be installed where the tests run.
 */
#include "InvoiceRules/DesignXml.h"
#include "InvoiceRules/Formula.h"
#include "SampleDesign.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace pole::invoice;
using norv::test::invoiceTestData;
using norv::test::readFile;
using norv::test::sampleDesign;

// Exception comes first in the template list so that callers can name it while Call is deduced. An
// exception of another type is not caught here; it leaves the helper and fails the running test.
template <typename Exception, typename Call>
void expectRefusal(Call call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no refusal, expected " << message;
    } catch (const Exception& e) {
        EXPECT_EQ(e.what(), message);
    }
}

TEST(DesignWriter, SampleMatchesGoldenTextAndXmllint) {
    const std::string written = writeDesign(sampleDesign());
    EXPECT_EQ(written, readFile(invoiceTestData("sample-design.xml")));

    norv::test::TempDir dir;
    norv::test::writeFile(dir / "design.xml", written);
    const std::string path = norv::test::shellQuote((dir / "design.xml").string());
    // Standard error is merged into the output and the echo runs only after a zero exit status.
    // The output is therefore exactly "valid" and a line feed only when xmllint accepts the
    // document and prints nothing at all.
    const auto lint = norv::test::runCommand("xmllint --noout " + path + " 2>&1 && echo valid");
    EXPECT_EQ(lint.exitCode, 0);
    EXPECT_EQ(lint.output, "valid\n");
}

TEST(DesignWriter, WriteReadWriteIsStable) {
    const std::string first = writeDesign(sampleDesign());
    // The comparison is between texts, so values the first write rounded do not matter here: the
    // second write has to reproduce the rounded form byte for byte.
    EXPECT_EQ(writeDesign(readDesign(first)), first);
}

// Each value as the written document holds it.
TEST(DesignWriter, FormatsValues) {
    struct Case {
        std::function<void(rules::Design&)> change;
        std::string written;
    };
    // Bindings of lines are placed by their row, so any y is on the page.
    const auto description = [](rules::Design& design) -> rules::Binding& {
        design.layout.width = 1440;
        return design.layout.bindings[6];
    };
    // The start of the tag is part of the searched text, so that a matching y or w in another
    // binding cannot satisfy a case.
    const std::string binding = R"(<Binding key="line.description" x="110.000000" )";
    // Measurements have six decimals and no exponent: 12.3456789 becomes 12.345679, 1e20 is
    // written out in full, and -0.0000004 rounds to zero but keeps its minus sign. The revision is
    // spelled as a subtraction because 2147483648 does not fit an int literal. In attribute text
    // the double quote, ampersand and angle brackets are escaped, while the apostrophe, tab, line
    // breaks, 0x7F and UTF-8 bytes are written as they are.
    const Case cases[] = {
        {[&](rules::Design& d) { description(d).w = 612; }, binding + R"(y="0.000000" w="612.000000")"},
        {[&](rules::Design& d) { description(d).w = 12.3456789; }, binding + R"(y="0.000000" w="12.345679")"},
        {[&](rules::Design& d) { description(d).w = 28.5; }, binding + R"(y="0.000000" w="28.500000")"},
        {[&](rules::Design& d) { description(d).y = -0.0000004; }, binding + R"(y="-0.000000")"},
        {[&](rules::Design& d) { description(d).y = 1e20; }, binding + R"(y="100000000000000000000.000000")"},
        {[](rules::Design& d) { d.revision = -2147483647 - 1; }, R"( revision="-2147483648")"},
        // A percentage item's price is not a validity rule.
        {[](rules::Design& d) { d.items[4].cents = INT64_MIN; },
         R"(<Item id="tax" description="Sales tax" cents="-9223372036854775808")"},
        {[](rules::Design& d) { d.layout.background = "a\"b&c<d>e'f\t\n\r\x7f\xC3\xA9"; },
         " background=\"a&quot;b&amp;c&lt;d&gt;e'f\t\n\r\x7f\xC3\xA9\""},
    };
    for (const Case& c : cases) {
        auto design = sampleDesign();
        c.change(design);
        const std::string written = writeDesign(design);
        EXPECT_NE(written.find(c.written), std::string::npos) << c.written;
    }
    // The explicit length of 7 keeps the leading NUL, which would otherwise end the string at
    // once. Tab, line feed and carriage return are left out because they are allowed.
    for (const char c : std::string("\x00\x01\x08\x0B\x0C\x0E\x1F", 7)) {
        expectRefusal<std::runtime_error>([&] { escapeXml(std::string("a") + c); }, "Invalid XML control character.");
    }
}

TEST(DesignWriter, RoundsMeasurementsToSixDecimals) {
    auto design = sampleDesign();
    design.layout.bindings[0].font = 12.3456789;
    const auto back = readDesign(writeDesign(design));
    // Exact equality of doubles works because the reader must give the double nearest to the
    // decimal text, which is also what the literal is.
    EXPECT_EQ(back.layout.bindings[0].font, 12.345679);
    EXPECT_EQ(writeDesign(back), writeDesign(design));
}

TEST(DesignWriter, ConditionGroupsAlwaysHaveClosingTags) {
    auto design = sampleDesign();
    // A reference into the design, so that later changes to the group are seen by each call of the
    // lambda below.
    pole::invoice::rules::Condition& group = design.items[1].include;
    group = pole::invoice::rules::Condition("any", {});
    const auto include = [&] {
        const std::string written = writeDesign(design);
        // The search starts at the item's own tag, since items before it may have an Include
        // element too. The 9 added below is the length of the opening Include tag, which leaves
        // just the content.
        const std::size_t rods = written.find(R"(<Item id="rods" )");
        const std::size_t begin = written.find("<Include>", rods) + 9;
        return written.substr(begin, written.find("</Include>", begin) - begin);
    };
    EXPECT_EQ(include(), R"(<Condition op="any" field="" value=""></Condition>)");
    group.children.push_back(pole::invoice::rules::Condition::leaf("present", "height"));
    EXPECT_EQ(include(), R"(<Condition op="any" field="" value="">)"
                         R"(<Condition op="present" field="height" value=""></Condition></Condition>)");
}

TEST(DesignWriter, FormulaLineBreaksBecomeBlanks) {
    auto design = sampleDesign();
    // Holds a line feed, a tab and a CR LF pair. The writer keeps all of them raw; on reading,
    // each becomes a single blank, the pair included, so the text changes.
    design.items[2].expression = "max(decay_this,\n2)\t*\r\nbonus";
    const std::string written = writeDesign(design);
    EXPECT_NE(written.find("expression=\"max(decay_this,\n2)\t*\r\nbonus\""), std::string::npos);
    const auto back = readDesign(written);
    // XML turns CR LF into one line feed before attribute normalisation.
    EXPECT_EQ(back.items[2].expression, "max(decay_this, 2) * bonus");
    using pole::invoice::rules::FormulaParser;
    // Comparing the parsed trees shows that the changed blanks do not alter what the formula
    // means.
    EXPECT_EQ(FormulaParser(back.items[2].expression).parseFormula().root,
              FormulaParser(design.items[2].expression).parseFormula().root);
}

TEST(DesignWriter, Refusals) {
    auto design = sampleDesign();
    design.layout.background = "ab\x01";
    expectRefusal<std::runtime_error>([&] { writeDesign(design); }, "Invalid XML control character.");

    design = sampleDesign();
    design.items.clear();
    expectRefusal<std::invalid_argument>([&] { writeDesign(design); }, "A named design needs 1-100 invoice items.");

    // Revision is not a validity rule: it is written, and the reader refuses it.
    design = sampleDesign();
    design.revision = 1000001;
    const std::string written = writeDesign(design);
    expectRefusal<std::runtime_error>([&] { readDesign(written); }, "Invalid invoice revision.");
}

TEST(DesignWriter, SizeLimitIsTwoMegabytes) {
    auto design = sampleDesign();
    // The size of everything except the background value. The letter f needs no escaping, so each
    // one added later costs exactly one byte and the document can be filled to the limit
    // precisely.
    const std::size_t base = writeDesign(design).size() - design.layout.background.size();
    design.layout.background = std::string(maxDesignXmlBytes - base, 'f');
    const std::string largest = writeDesign(design);
    EXPECT_EQ(largest.size(), maxDesignXmlBytes);
    EXPECT_EQ(readDesign(largest), design);

    // One byte past the limit is enough for a refusal, so the limit itself is inclusive.
    design.layout.background += 'f';
    expectRefusal<std::runtime_error>([&] { writeDesign(design); },
                                      "Invoice design exceeds 2 MB; simplify its rules.");
}

}  // namespace
