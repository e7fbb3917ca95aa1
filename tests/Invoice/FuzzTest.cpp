// Random and mutated formulas and documents: each must give a result or a
// clean refusal (std::invalid_argument or std::runtime_error), never a crash,
// a hang or another exception. AddressSanitizer watches the memory.
#include "InvoiceRules/DesignXml.h"
#include "InvoiceRules/Formula.h"
#include "SampleDesign.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <typeinfo>

namespace {

using namespace pole::invoice;
using rules::Expression;

// The seed is fixed by each test, so a failing input comes back on the next run with the same
// standard library. Another library may map the same engine output to other numbers.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    // The upper bound is inclusive, hence n - 1. n must be at least 1, since zero would wrap round
    // to the largest size.
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_); }
    char byte() { return static_cast<char>(below(256)); }
    // The list must not be empty, and the result refers into it, so it must outlive the use.
    template <typename T>
    const T& pick(const std::vector<T>& list) { return list[below(list.size())]; }

    std::string mutate(std::string text, const std::vector<std::string>& snippets) {
        const std::size_t edits = 1 + below(4);
        for (std::size_t e = 0; e < edits; ++e) {
            // The position may equal the size, which lets the insertions append at the end.
            const std::size_t at = text.empty() ? 0 : below(text.size() + 1);
            // Clamped to what follows the position: in a text of 10 bytes with position 8, a draw
            // of 7 becomes 2.
            const std::size_t length = std::min(text.size() - at, below(12));
            switch (below(5)) {
            // At the end of the text there is no byte to replace, so this edit does nothing.
            case 0: if (at < text.size()) text[at] = byte(); break;
            case 1: text.erase(at, length); break;
            // substr makes a copy first, so the text can grow while its own piece is inserted.
            case 2: text.insert(at, text.substr(at, length)); break;
            case 3: text.insert(at, pick(snippets)); break;
            default: text.insert(at, 1, byte()); break;
            }
        }
        return text;
    }

private:
    // Each draw advances this state, so adding or removing one changes all inputs generated after
    // it.
    std::mt19937_64 engine_;
};

// Runs one call; a refusal must be one of the two documented types.
template <typename Call>
bool runsCleanly(Call call, const std::string& input) {
    // True means the call finished; a refusal gives false without failing the test. The two
    // accepted types must be caught before std::exception, their common base. Other logic errors,
    // such as std::out_of_range from a bad index, end in the reported branch.
    try {
        call();
        return true;
    } catch (const std::invalid_argument&) {
    } catch (const std::runtime_error&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << typeid(e).name() << " " << e.what() << " for: " << input;
    } catch (...) {
        ADD_FAILURE() << "unknown exception for: " << input;
    }
    return false;
}

// The shape an evaluator relies on.
int checkTree(const Expression& node) {
    // Counts the node itself plus its whole subtree, so 2+3*4 gives 5.
    int nodes = 1;
    for (const Expression& child : node.children) nodes += checkTree(child);
    switch (node.kind) {
    case Expression::Kind::Number:
        EXPECT_TRUE(node.children.empty());
        EXPECT_LE(node.value, rules::maxFormulaUnits);
        // A minus sign is a node of its own around the number, so the number never carries it.
        EXPECT_GE(node.value, 0);
        break;
    case Expression::Kind::Name: EXPECT_TRUE(node.children.empty() && !node.text.empty()); break;
    case Expression::Kind::Negate: EXPECT_EQ(node.children.size(), 1u); break;
    case Expression::Kind::Operation:
        EXPECT_EQ(node.children.size(), 2u);
        EXPECT_TRUE(node.text == "+" || node.text == "-" || node.text == "*" || node.text == "/");
        break;
    case Expression::Kind::Call: EXPECT_LE(node.children.size(), 2u); break;
    }
    return nodes;
}

// The last entry is built by count, because a literal holding only a zero byte would give an empty
// string.
const std::vector<std::string> formulaTokens{
    "1", "0", "42", "1000000000", "1000000001", ".", ".5", "3.141592", "0.0000001", "+", "-", "*", "/", "(", ")",
    ",", " ", "\t", "\n", "count", "COUNT", "sum", "avg", "min", "max", "round", "floor", "ceil", "abs", "sqrt",
    "boron_count", "height", "species", "rate", "bonus", "x", "_", "e5", "\xC3\xA9", std::string(1, '\0')};

TEST(Fuzz, FormulasParseOrRefuseCleanly) {
    Random random(20240229);
    const std::set<std::string> variables{"rate", "bonus"};
    const std::vector<std::string> seeds{"max(decay_this, 2) * bonus", "ROUND(reading1 / 3, 2)",
                                         "rate + sum(boron_count) / 2", "-(1.5 + -x) * min(a, b)"};
    int accepted = 0;
    for (int i = 0; i < 6000; ++i) {
        std::string formula;
        if (i % 3 == 0) {
            formula = random.mutate(random.pick(seeds), formulaTokens);
        } else {
            // Most token formulas stay short enough to have a chance of parsing; the occasional
            // long one presses on the length, nesting and size limits.
            const std::size_t tokens = 1 + random.below(i % 50 == 0 ? 400 : 24);
            for (std::size_t t = 0; t < tokens; ++t) formula += random.pick(formulaTokens);
        }
        rules::CompiledFormula parsed;
        if (runsCleanly([&] { parsed = rules::FormulaParser(formula).parseFormula(); }, formula)) {
            ++accepted;
            // The same ceiling that the grammar table meets with 255 nodes accepted and 257
            // refused.
            EXPECT_LE(checkTree(parsed.root), 256) << formula;
        }
        // Compiling is tried on refused formulas as well, and the direct field flag alternates
        // between rounds.
        runsCleanly([&] { rules::compileFormula(formula, variables, i % 2 == 0); }, formula);
    }
    EXPECT_GT(accepted, 100);  // the generator reaches the parser's success paths too
}

TEST(Fuzz, DocumentsReadOrRefuseCleanly) {
    Random random(17);
    const std::vector<std::string> seeds{
        norv::test::readFile(norv::test::invoiceTestData("sample-design.xml")),
        norv::test::readFile(norv::test::invoiceTestData("format-1-design.xml")),
    };
    const std::vector<std::string> snippets{
        "<", ">", "/>", "&", "&amp;", "&#0;", "&#x1F600;", "\"", "'", "<!DOCTYPE x>", "<![CDATA[x]]>", "<!-- -->",
        "<Condition op=\"all\" field=\"\" value=\"\">", "</Condition>", "<Item>", "</Item>", "xmlns:p=\"urn:p\" ",
        " p:id=\"1\"", "<p:Layout>", "\xEF\xBB\xBF", "\xC3", "op=\"has\"", "field=\"height\"", "value=\"-1\"",
        "format=\"2\"", "1e999", "nan", "-0", "<Sum field=\"height\"/>", "<Branch label=\"\" expression=\"1\">"};
    int accepted = 0;
    for (int i = 0; i < 2500; ++i) {
        std::string xml;
        // One round in ten builds a document from fragments alone; the others damage a real design
        // slightly, so that many edits get past the XML syntax and reach the checks on the
        // content.
        if (i % 10 == 9) {
            const std::size_t pieces = 1 + random.below(60);
            for (std::size_t p = 0; p < pieces; ++p) xml += random.pick(snippets);
        } else {
            xml = random.mutate(random.pick(seeds), snippets);
        }
        rules::Design design;
        if (!runsCleanly([&] { design = readDesign(xml); }, xml)) continue;
        ++accepted;
        // What was read is valid, so it writes, and the text reads again.
        std::string written;
        EXPECT_TRUE(runsCleanly([&] { written = writeDesign(design); }, xml)) << xml;
        EXPECT_TRUE(runsCleanly([&] { readDesign(written); }, written)) << written;
    }
    // Without this floor the test would still pass if every document were refused and the write
    // and second read never ran.
    EXPECT_GT(accepted, 50);
}

}  // namespace
