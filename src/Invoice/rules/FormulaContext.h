#pragma once

#include "Invoice/rules/Formula.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace pole::invoice::rules {

struct Design;

// The value of one invoice field in one record.
struct FieldValue {
    std::string text;               // display text (UTF-8)
    std::set<std::string> members;  // list fields
    std::optional<std::int64_t> number;  // numeric fields, in hundredths
    std::optional<bool> yes;        // yes/no fields
    bool present = false;           // an entered value: non-blank text or a member

    bool operator==(const FieldValue&) const = default;
};

// One inspection record prepared for calculation. `values` holds exactly the
// fields collected for the run; asking for another is an internal error.
struct Source {
    std::int64_t id = 0;
    std::string uuid;
    std::string pole;
    std::map<std::string, FieldValue> values;

    const FieldValue& value(const std::string& key) const { return values.at(key); }
};

using SourceList = std::vector<const Source*>;

// A formula named a field that the current record leaves blank.
class MissingOperand : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Evaluates formulas of one calculation run. Parsed formulas and variable
// values are kept for the whole run; aggregates until clearAggregates().
// The design and the sources must outlive the context.
class FormulaContext {
public:
    FormulaContext(const Design& design, const SourceList& sources) : design(&design), sources(&sources) {}

    // Millionths. Fields of `current` are read directly; other names are
    // design variables; aggregates run over `list`.
    std::int64_t calculate(const std::string& formula, const SourceList& list, const Source* current);

    std::int64_t evaluate(const Expression& node);
    std::int64_t operand(const std::string& name);
    std::int64_t aggregate(const std::string& function, const std::string& field);
    std::int64_t variable(const std::string& name);

    void clearAggregates() { aggregates.clear(); }

    const Design* design;
    const SourceList* sources;
    std::map<std::string, std::int64_t> variables;
    std::map<std::string, CompiledFormula> formulas;
    std::map<std::tuple<const SourceList*, std::string, std::string>, std::int64_t> aggregates;
    std::set<std::string> resolving;

private:
    // The list and record of the innermost calculate() under way.
    const SourceList* list_ = nullptr;
    const Source* current_ = nullptr;
};

}  // namespace pole::invoice::rules
