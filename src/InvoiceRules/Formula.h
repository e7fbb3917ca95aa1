#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pole::invoice::rules {

// One node of a parsed formula. Values are signed counts of millionths.
struct Expression {
    enum class Kind { Number, Name, Negate, Operation, Call };

    Kind kind = Kind::Number;
    std::int64_t value = 0;             // Number only
    std::string text;                   // lower-case name, operator or function
    std::vector<Expression> children;   // Negate: 1; Operation: left, right; Call: arguments

    bool operator==(const Expression&) const = default;
};

struct CompiledFormula {
    Expression root;
    std::set<std::string> names;       // names read directly (not aggregate arguments)
    std::set<std::string> aggregates;  // field keys aggregated over all records
};

// Formula values lie within plus or minus one billion units.
inline constexpr std::int64_t maxFormulaUnits = 1'000'000'000'000'000;

// One parse of one formula text; not reusable.
class FormulaParser {
public:
    explicit FormulaParser(std::string_view text) : text_(text) {}

    CompiledFormula parseFormula();

private:
    Expression parseExpression(int depth);
    Expression parseTerm(int depth);
    Expression parseFactor(int depth);
    using Operand = Expression (FormulaParser::*)(int depth);
    Expression parseLeftAssociative(int depth, char first, char second, Operand operand);
    Expression makeNode(Expression node);
    char peek();
    bool accept(char wanted);
    Expression parseNumber();
    Expression parseNameOrCall(int depth);

    std::string_view text_;
    std::size_t position_ = 0;
    int nodes_ = 0;
};

// Parses a formula and resolves its names: aggregated keys must be numeric
// fields; direct names must be "count", a known variable or, when allowed,
// a numeric field.
CompiledFormula compileFormula(std::string_view text, const std::set<std::string>& variables,
                               bool allowDirectFields);

// ASCII A-Z to a-z; every other byte unchanged.
std::string lowercaseName(std::string_view name);

// The value when it lies within plus or minus one billion units, else
// std::runtime_error "Calculation exceeds one billion units.".
std::int64_t checkUnits(std::int64_t millionths);

}  // namespace pole::invoice::rules
