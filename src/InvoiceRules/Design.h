#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pole::invoice::rules {

struct Source;

// One node of a rule tree: a group ("all", "any", "none") over its children,
// or a leaf comparing one invoice field with a value.
struct Condition {
    std::string op;
    std::string field;
    std::string value;
    std::vector<Condition> children;

    Condition() = default;
    Condition(std::string groupOp, std::vector<Condition> groupChildren);
    static Condition leaf(std::string op, std::string field, std::string value = {});

    bool isGroup() const;

    // Checks the tree below this node. Callers pass depth 0 and no counter;
    // the recursion shares one node counter over the whole tree.
    void validate(int depth = 0, std::uint64_t* counter = nullptr) const;

    // The rule's outcome for a record: 0 no, 1 yes, 2 undecided because a
    // field it compares is blank. Every leaf's field must be among the
    // record's values (std::out_of_range otherwise).
    int evaluate(const Source& source) const;

    bool operator==(const Condition&) const = default;
};

// One alternative formula of an item, chosen per record by its condition.
struct Branch {
    std::string label;
    Condition condition;
    std::string expression;

    bool operator==(const Branch&) const = default;
};

// One invoice item.
struct Charge {
    std::string id;
    std::string description;
    std::string kind = "unit";
    std::int64_t cents = 0;
    std::int64_t rateBps = 0;
    bool taxable = false;
    std::string percentageBase = "taxable";
    std::vector<std::string> percentageItems;
    bool showZero = true;
    std::string reducer = "count";
    std::vector<std::string> sumFields;
    Condition include{"all", {}};
    Condition exclude{"any", {}};
    std::string expression;
    std::vector<Branch> branches;

    bool operator==(const Charge&) const = default;
};

// A named calculation value.
struct Variable {
    std::string name;
    std::string expression;

    bool operator==(const Variable&) const = default;
};

// Where one output field is printed; measurements in page units.
struct Binding {
    std::string key;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    double font = 0;
    std::string align;

    bool operator==(const Binding&) const = default;
};

// The printed page. Measurements are page units (positions, not money).
struct Layout {
    std::string mode = "classic";
    std::string background;  // SHA-256 of the background PNG, or empty
    double width = 612;
    double height = 792;
    double rowTop = 299;
    double rowHeight = 28;
    double totalTop = 645;
    std::int32_t capacity = 12;
    std::vector<Binding> bindings;

    bool operator==(const Layout&) const = default;
};

// One invoice template.
struct Design {
    std::string id;
    std::string label = "New Invoice";
    std::int32_t revision = 0;
    bool published = false;
    std::string job;
    std::string from;
    std::string to;
    Layout layout;
    std::vector<Charge> items;
    std::vector<Variable> variables;

    // Throws std::invalid_argument with one sentence for the first fault.
    void validate() const;
    // The job number and date range of the record filter.
    void validateFilters() const;
    // The named variables, their formulas and their references.
    void validateVariables() const;

    bool operator==(const Design&) const = default;
};

}  // namespace pole::invoice::rules
