/*
 * Turns the text of a formula into an expression tree by recursive descent, with numbers held in
 * millionths. Sums are parsed from terms and terms from factors, and a factor goes back to sums
 * for a parenthesis or an argument, all moving one shared position through the text. The finished
 * tree is walked once to gather plain names apart from aggregated fields. compileFormula then
 * checks both sets against the variables and the field catalogue, so the grammar itself needs to
 * know neither.
 */
#include "InvoiceRules/Formula.h"

#include "InvoiceRules/FieldCatalog.h"

#include <stdexcept>

namespace pole::invoice::rules {

namespace {

constexpr std::size_t maxFormulaBytes = 512;
constexpr int maxDepth = 24;
// A long chain such as 1+1+1 adds nodes but no nesting depth, so this limit is what bounds how
// deep its left-leaning tree, and the walk in collectNames, can get.
constexpr int maxNodes = 256;
// Tested after each digit, which keeps the sum in parseNumber far from overflow: it reaches at
// most ten times this limit plus nine before it is refused.
constexpr std::int64_t maxLiteralWhole = 1'000'000'000;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameStart(char c) { return isLetter(c) || c == '_'; }
bool isNamePart(char c) { return isNameStart(c) || isDigit(c); }

// sum/avg always aggregate their one argument; min/max only with one argument.
bool isAggregateCall(const Expression& call) {
    // min(height) counts as an aggregate, but min(height, 40) does not: its arguments are ordinary
    // expressions.
    return (call.text == "sum" || call.text == "avg") ||
           ((call.text == "min" || call.text == "max") && call.children.size() == 1);
}

bool argumentCountFits(const std::string& function, std::size_t count) {
    if (function == "count") return count == 0;
    if (function == "sum" || function == "avg") return count == 1;
    if (function == "min" || function == "max" || function == "round") return count == 1 || count == 2;
    if (function == "abs" || function == "floor" || function == "ceil") return count == 1;
    return false;
}

void collectNames(const Expression& node, CompiledFormula& formula) {
    if (node.kind == Expression::Kind::Name) {
        formula.names.insert(node.text);
        return;
    }
    // The argument goes to aggregates and not to names, because compileFormula holds the two to
    // different rules. front() relies on the parser having refused calls with a wrong argument
    // count.
    if (node.kind == Expression::Kind::Call && isAggregateCall(node)) {
        formula.aggregates.insert(node.children.front().text);
        return;
    }
    for (const Expression& child : node.children) collectNames(child, formula);
}

}  // namespace

std::string lowercaseName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        // Only ASCII letters change, whatever the locale; the bytes of other characters pass
        // through.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::int64_t checkUnits(std::int64_t millionths) {
    if (millionths < -maxFormulaUnits || millionths > maxFormulaUnits) {
        throw std::runtime_error("Calculation exceeds one billion units.");
    }
    return millionths;
}

CompiledFormula FormulaParser::parseFormula() {
    if (text_.empty() || text_.size() > maxFormulaBytes) {
        throw std::invalid_argument("Calculation must contain 1-512 characters.");
    }
    position_ = 0;
    nodes_ = 0;
    CompiledFormula formula;
    formula.root = parseExpression(0);
    // peek() gives 0 at the end of the text but also for a NUL byte inside it, and the position
    // tells the two apart. Leftovers such as the 2 in "1 2" are refused here.
    if (peek() != 0 || position_ < text_.size()) throw std::invalid_argument("Unexpected character in calculation.");
    collectNames(formula.root, formula);
    return formula;
}

Expression FormulaParser::parseExpression(int depth) {
    return parseLeftAssociative(depth, '+', '-', &FormulaParser::parseTerm);
}

Expression FormulaParser::parseTerm(int depth) {
    return parseLeftAssociative(depth, '*', '/', &FormulaParser::parseFactor);
}

// operand (op operand)*, each operator taking everything parsed so far as its left child.
Expression FormulaParser::parseLeftAssociative(int depth, char first, char second, Operand operand) {
    Expression result = (this->*operand)(depth);
    for (;;) {
        const char op = peek();
        if (op != first && op != second) return result;
        ++position_;
        Expression right = (this->*operand)(depth);
        Expression node{Expression::Kind::Operation, 0, std::string(1, op), {}};
        node.children.push_back(std::move(result));
        node.children.push_back(std::move(right));
        // For 10-4-3 the node 10-4 becomes the left child of the second minus, which gives 3 and
        // not 9.
        result = makeNode(std::move(node));
    }
}

Expression FormulaParser::parseFactor(int depth) {
    // Depth grows with signs, parentheses and arguments, and each of these leads back here, so
    // this one test bounds the recursion.
    if (depth > maxDepth) throw std::invalid_argument("Calculation nesting is too deep.");
    // A plus sign leaves no node in the tree but still uses up a level.
    if (accept('+')) return parseFactor(depth + 1);
    // The sign takes only the next factor, so -2*3 is parsed as (-2)*3.
    if (accept('-')) {
        Expression node{Expression::Kind::Negate, 0, "-", {}};
        node.children.push_back(parseFactor(depth + 1));
        return makeNode(std::move(node));
    }
    if (accept('(')) {
        Expression inner = parseExpression(depth + 1);
        if (!accept(')')) throw std::invalid_argument("Missing closing parenthesis.");
        return inner;
    }
    // peek() has moved past blanks, so both readers below start on their first character and can
    // index the text directly.
    const char next = peek();
    if (isDigit(next) || next == '.') return parseNumber();
    if (isNameStart(next)) return parseNameOrCall(depth);
    throw std::invalid_argument("Expected a number, field, variable or parenthesis in calculation.");
}

Expression FormulaParser::parseNumber() {
    std::int64_t whole = 0;
    bool anyDigit = false;
    while (position_ < text_.size() && isDigit(text_[position_])) {
        whole = whole * 10 + (text_[position_++] - '0');
        anyDigit = true;
        if (whole > maxLiteralWhole) throw std::invalid_argument("Number is too large.");
    }
    std::int64_t fraction = 0;
    if (position_ < text_.size() && text_[position_] == '.') {
        ++position_;
        // The weight of the first decimal in millionths: .25 gives 2*100000 + 5*10000 = 250000.
        // After six digits the weight is 0, so a seventh is refused even if it is a zero.
        std::int64_t weight = 100000;
        while (position_ < text_.size() && isDigit(text_[position_])) {
            if (weight == 0) throw std::invalid_argument("Use at most six decimal places.");
            fraction += (text_[position_++] - '0') * weight;
            weight /= 10;
            anyDigit = true;
        }
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, a lone "." does not.
    if (!anyDigit) throw std::invalid_argument("Enter a number after the decimal point.");
    return makeNode({Expression::Kind::Number, checkUnits(whole * 1'000'000 + fraction), {}, {}});
}

Expression FormulaParser::parseNameOrCall(int depth) {
    const std::size_t start = position_;
    while (position_ < text_.size() && isNamePart(text_[position_])) ++position_;
    std::string name = lowercaseName(text_.substr(start, position_ - start));
    // accept() skips blanks, so "sum (height)" is a call as well. Without a parenthesis even a
    // function's name becomes a plain name.
    if (!accept('(')) return makeNode({Expression::Kind::Name, 0, std::move(name), {}});

    Expression call{Expression::Kind::Call, 0, std::move(name), {}};
    if (!accept(')')) {
        do {
            call.children.push_back(parseExpression(depth + 1));
        } while (accept(','));
        if (!accept(')')) throw std::invalid_argument("Missing function closing parenthesis.");
    }
    if (!argumentCountFits(call.text, call.children.size())) {
        throw std::invalid_argument("Unknown calculation function or wrong argument count: " + call.text);
    }
    // This follows the argument count test, so front() exists. min((height)) passes because
    // parentheses leave no node, while min(3) is refused.
    if (isAggregateCall(call) && call.children.front().kind != Expression::Kind::Name) {
        throw std::invalid_argument("Aggregate functions require a numeric field name.");
    }
    return makeNode(std::move(call));
}

Expression FormulaParser::makeNode(Expression node) {
    if (++nodes_ > maxNodes) throw std::invalid_argument("Calculation is too complex.");
    return node;
}

char FormulaParser::peek() {
    while (position_ < text_.size() && isBlank(text_[position_])) ++position_;
    return position_ < text_.size() ? text_[position_] : '\0';
}

bool FormulaParser::accept(char wanted) {
    if (peek() != wanted || position_ >= text_.size()) return false;
    ++position_;
    return true;
}

CompiledFormula compileFormula(std::string_view text, const std::set<std::string>& variables,
                               bool allowDirectFields) {
    CompiledFormula formula = FormulaParser(text).parseFormula();
    // findField throws for a key outside the catalogue, so only known fields get as far as the
    // type test.
    for (const std::string& key : formula.aggregates) {
        if (findField(key).type != FieldType::Numeric) {
            throw std::invalid_argument("Only numeric fields can be aggregated: " + key);
        }
    }
    for (const std::string& name : formula.names) {
        // A known variable is accepted before the catalogue is asked about its name.
        if (name == "count" || variables.contains(name)) continue;
        if (!allowDirectFields || findField(name).type != FieldType::Numeric) {
            throw std::invalid_argument("Unknown variable or unsupported direct field: " + name);
        }
    }
    return formula;
}

}  // namespace pole::invoice::rules
