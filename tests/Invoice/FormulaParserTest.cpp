/*
 * Checks the formula parser and compiler against tables of accepted and refused input. An accepted
 * formula is parsed to an expression tree, which a recursive printer turns into prefix text, so
 * one string comparison covers grouping, letter case and number value at once. A refused formula
 * must throw, and its message is compared in full. Separate tests pin the exception types, the
 * names and aggregates collected while parsing, and how compiling resolves those names against
 * variables and invoice fields.
 */
#include "InvoiceRules/Formula.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace pole::invoice::rules;

// Numbers in units with their decimals, operations as (op left right),
// negation as (- x), calls as name(args).
std::string show(const Expression& e) {
    switch (e.kind) {
    case Expression::Kind::Number: {
        // The value counts millionths, so 1500000 becomes "1.500000" here and "1.5" after the
        // zeros are trimmed.
        std::string text = fmt::format("{}.{:06}", e.value / 1000000, e.value % 1000000);
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
        return text;
    }
    case Expression::Kind::Name: return e.text;
    // at() throws when a child is missing, so a malformed tree turns into a reported failure
    // instead of a read past the end.
    case Expression::Kind::Negate: return "(- " + show(e.children.at(0)) + ")";
    case Expression::Kind::Operation:
        return "(" + e.text + " " + show(e.children.at(0)) + " " + show(e.children.at(1)) + ")";
    case Expression::Kind::Call: {
        std::string text = e.text + "(";
        // Arguments are joined by a space without the comma, so min(x, 2) is expected as "min(x
        // 2)".
        for (std::size_t i = 0; i < e.children.size(); ++i) text += (i ? " " : "") + show(e.children[i]);
        return text + ")";
    }
    }
    return "?";
}

// The separator goes before each piece except the first: three pieces "1" with "+" give "1+1+1". A
// count of zero gives an empty string.
std::string repeat(const std::string& piece, int count, const std::string& separator = "") {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? separator : "") + piece;
    return text;
}

// These texts are compared in full, so rewording a message in the parser means changing it here
// too.
const std::string tooDeep = "Calculation nesting is too deep.";
const std::string noOperand = "Expected a number, field, variable or parenthesis in calculation.";
const std::string leftover = "Unexpected character in calculation.";
const std::string length = "Calculation must contain 1-512 characters.";
const std::string aggregateName = "Aggregate functions require a numeric field name.";
// The function name is appended in lower case whatever the formula used: SQRT(4) is refused with
// "sqrt" at the end.
const std::string wrongCall = "Unknown calculation function or wrong argument count: ";

struct Case {
    std::string formula;
    std::string tree;  // expected tree, or the exact message of the refusal
    bool refused = false;
};

Case ok(std::string formula, std::string tree) { return {std::move(formula), std::move(tree), false}; }
Case no(std::string formula, std::string message) { return {std::move(formula), std::move(message), true}; }

// Limits come in pairs, the last accepted input beside the first refused one. Text of 512
// characters passes and 513 does not; 24 nested levels pass and 25 do not, whether made by
// parentheses, signs or calls. 128 ones joined by "+" make 128 numbers and 127 operations, 255
// nodes, while 129 make 257 and are too complex although the text is far below 512 characters. The
// formula with a zero byte passes its length explicitly, because a plain literal would end at that
// byte.
const std::vector<Case> cases = {
    // Association and precedence.
    ok("8-3-2", "(- (- 8 3) 2)"),
    ok("8/4/2", "(/ (/ 8 4) 2)"),
    ok("2+3*4", "(+ 2 (* 3 4))"),
    ok("(2+3)*4", "(* (+ 2 3) 4)"),
    ok("-x*2", "(* (- x) 2)"),
    ok("2*-x", "(* 2 (- x))"),
    ok("2--x", "(- 2 (- x))"),
    ok("--3", "(- (- 3))"),
    ok("+3", "3"),
    ok(" \t\r\n Rate \n*\tCOUNT ", "(* rate count)"),
    no("2** x", noOperand),
    no("2 +", noOperand),
    no(")", noOperand),
    no("2 % 3", leftover),
    no("a b", leftover),
    no("1e5", leftover),
    no("1,5", leftover),
    no("rate\xC3\xA9", leftover),
    no(std::string("1 +\0 2", 6), noOperand),
    // Length.
    ok(repeat("1", 1) + std::string(511, ' '), "1"),
    no(std::string(512, ' ') + "1", length),
    no("", length),
    no("   ", noOperand),
    // Numbers.
    ok("1000000000", "1000000000"),
    no("1000000001", "Number is too large."),
    no("00000000001000000001", "Number is too large."),
    no("1000000000.5", "Calculation exceeds one billion units."),
    no("1000000000.000001", "Calculation exceeds one billion units."),
    ok("0.000001", "0.000001"),
    ok("999999999.999999", "999999999.999999"),
    no("0.0000001", "Use at most six decimal places."),
    no("1.0000000", "Use at most six decimal places."),
    no(".", "Enter a number after the decimal point."),
    no("-.", "Enter a number after the decimal point."),
    ok(".25", "0.25"),
    ok("7.", "7"),
    no("1.2.3", leftover),
    // Functions.
    ok("SUM(Boron_Count)", "sum(boron_count)"),
    ok("sum((x))", "sum(x)"),
    no("sum(a+b)", aggregateName),
    no("avg(2)", aggregateName),
    no("min(-x)", aggregateName),
    ok("min(x)", "min(x)"),
    ok("min(x, 2)", "min(x 2)"),
    ok("max(1,5)", "max(1 5)"),
    ok("count()", "count()"),
    ok("count", "count"),
    ok("round(x, 2)", "round(x 2)"),
    ok("round (x)", "round(x)"),
    ok("abs(floor(1.5) - ceil(x))", "abs((- floor(1.5) ceil(x)))"),
    no("count(x)", wrongCall + "count"),
    no("round()", wrongCall + "round"),
    no("round(1, 2, 3)", wrongCall + "round"),
    no("abs(1, 2)", wrongCall + "abs"),
    no("sum()", wrongCall + "sum"),
    no("SQRT(4)", wrongCall + "sqrt"),
    no("min(1, 2", "Missing function closing parenthesis."),
    no("min(1 2)", "Missing function closing parenthesis."),
    no("min(1,)", noOperand),
    no("(1 + 2", "Missing closing parenthesis."),
    // Nesting and size.
    ok(repeat("(", 24) + "1" + repeat(")", 24), "1"),
    no(repeat("(", 25) + "1" + repeat(")", 25), tooDeep),
    ok(repeat("-", 24) + "1", repeat("(- ", 24) + "1" + repeat(")", 24)),
    no(repeat("-", 25) + "1", tooDeep),
    no(repeat("+", 25) + "1", tooDeep),
    ok(repeat("abs(", 24) + "1" + repeat(")", 24), repeat("abs(", 24) + "1" + repeat(")", 24)),
    no(repeat("abs(", 25) + "1" + repeat(")", 25), tooDeep),
    no(repeat("(", 200), tooDeep),
    ok(repeat("1", 128, "+"), "(+ " + repeat("(+ ", 126) + "1 1)" + repeat(" 1)", 126)),
    no(repeat("1", 129, "+"), "Calculation is too complex."),
};

TEST(FormulaParser, GrammarTable) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        try {
            const CompiledFormula formula = FormulaParser(c.formula).parseFormula();
            EXPECT_FALSE(c.refused) << "accepted as " << show(formula.root);
            // A wrongly accepted formula has a message in this field, not a tree, so comparing it
            // would only add a second, misleading failure.
            if (!c.refused) {
                EXPECT_EQ(show(formula.root), c.tree);
            }
        } catch (const std::exception& e) {
            EXPECT_TRUE(c.refused) << e.what();
            // The right side is a std::string, so this compares the characters and not two
            // pointers.
            EXPECT_EQ(e.what(), c.tree);
        }
    }
}

// The two types sit on separate branches of the standard exceptions, so neither check can pass
// with the other's type. One billion and a half gets through the check of the whole part and fails
// only on the combined units.
TEST(FormulaParser, UnitLimitIsRuntimeErrorOthersInvalidArgument) {
    EXPECT_THROW(FormulaParser("1000000000.5").parseFormula(), std::runtime_error);
    EXPECT_THROW(FormulaParser("1000000001").parseFormula(), std::invalid_argument);
    // The limit itself is allowed on the negative side and comes back unchanged; one unit beyond
    // it throws.
    EXPECT_EQ(checkUnits(-maxFormulaUnits), -maxFormulaUnits);
    EXPECT_THROW(checkUnits(-maxFormulaUnits - 1), std::runtime_error);
}

TEST(FormulaParser, CollectsNamesAndAggregates) {
    // min with a single name is an aggregate, while min with two arguments is a plain function
    // whose arguments are ordinary names. That is why decay_this lands among the aggregates but a
    // and b among the names.
    const CompiledFormula f =
        FormulaParser("Rate * sum(Height) + min(decay_this) - min(b, A) / max(avg(x), count) + count()").parseFormula();
    EXPECT_EQ(f.names, (std::set<std::string>{"a", "b", "count", "rate"}));
    EXPECT_EQ(f.aggregates, (std::set<std::string>{"decay_this", "height", "x"}));
    // Addition groups to the left, so the last "+" is the root and its right child is count(),
    // which must stay a call and not become the name count.
    EXPECT_EQ(f.root.children.at(1).kind, Expression::Kind::Call);
}

TEST(CompileFormula, ResolvesNames) {
    // count is left out on purpose of the lookup: the first case below compiles although only rate
    // is given as a variable.
    const std::set<std::string> variables{"rate"};
    struct Case {
        std::string formula;
        bool directFields;
        std::string error;  // empty: compiles
    };
    // The flag decides whether a bare field name may be used, and also which refusal an unknown
    // name gets: reading2 is an unknown field with the flag and an unknown variable without it.
    const std::vector<Case> cases{
        {"rate * count + sum(boron_count)", false, ""},
        {"avg(resistance_any)", false, ""},
        {"boron_count * 2", true, ""},
        {"boron_count * 2", false, "Unknown variable or unsupported direct field: boron_count"},
        {"species", true, "Unknown variable or unsupported direct field: species"},
        {"reading2 + 1", true, "Unknown invoice field: reading2"},
        {"reading2 + 1", false, "Unknown variable or unsupported direct field: reading2"},
        {"sum(species)", false, "Only numeric fields can be aggregated: species"},
        {"sum(nothing)", false, "Unknown invoice field: nothing"},
        // Aggregates are checked before direct names, each set in byte order.
        {"zed + sum(species) + sum(ab)", false, "Unknown invoice field: ab"},
        {"zed + alpha", false, "Unknown variable or unsupported direct field: alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        if (c.error.empty()) {
            EXPECT_NO_THROW(compileFormula(c.formula, variables, c.directFields));
            continue;
        }
        try {
            compileFormula(c.formula, variables, c.directFields);
            // Reaching this line means nothing was thrown. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "compiled";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

}  // namespace
