/*
 * Takes a valid sample design, changes a detail and checks that Design::validate() accepts it or
 * refuses it with the expected message. The rules sit in one table, validatorCases, whose rows
 * pair an editing function with the expected text; a single test runs them, so a new rule needs
 * only a row. Small builders make conditions, items and bindings for the edges of the limits.
 * Further tests cover exception types, default values, copying and the helper functions behind the
 * rules. The rows rely on the order and IDs of the sample's items.
 */
#include "InvoiceRules/Design.h"
#include "InvoiceRules/Validation.h"
#include "SampleDesign.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

using namespace pole::invoice::rules;
using norv::test::sampleDesign;

// The change gets the design by reference and edits it in place. It touches a second value where a
// single edit would also break another rule.
struct ValidatorCase {
    const char* name;
    std::function<void(Design&)> change;
    std::string expected;  // empty: the design stays valid
};

// Wraps one leaf in groups from the inside out: nestedAll(2) is an all group holding an all group
// holding the leaf. The leaf does not count as a level, since six groups around it pass and seven
// are refused.
Condition nestedAll(int levels) {
    Condition node = Condition::leaf("present", "height");
    for (int i = 0; i < levels; ++i) node = Condition("all", {node});
    return node;
}

// A root group over count - 1 leaves: count nodes in all.
Condition wide(int count) {
    // The tree stays one group deep, so with wide(129) the number of nodes is the only limit that
    // can be broken.
    Condition root("any", {});
    for (int i = 1; i < count; ++i) root.children.push_back(Condition::leaf("present", "height"));
    return root;
}

// Sets what a default item lacks and leaves the rest to Charge, which starts as kind unit with
// reducer count. The description must not be blank, so it is made from the ID.
Charge unitItem(const std::string& id) {
    Charge item;
    item.id = id;
    item.description = "Item " + id;
    return item;
}

// Drops the sample's items first, so the count is exact and no percentage item remains whose base
// IDs are gone. The IDs i0, i1 and so on keep the uniqueness rule out of the result.
void setItemCount(Design& d, int count) {
    d.items.clear();
    for (int i = 0; i < count; ++i) d.items.push_back(unitItem("i" + std::to_string(i)));
}

// Returns a pointer into the design's own vector, so edits through it change the design; adding or
// removing bindings can invalidate it. The rows dereference the result unchecked, so the key has
// to be one that the sample contains.
Binding* binding(Design& d, const std::string& key) {
    for (Binding& b : d.layout.bindings) {
        if (b.key == key) return &b;
    }
    return nullptr;
}

// Comparisons of NaN with less-than or greater-than are false, so a range check that only asks
// whether a value is too small or too large lets it through. The row with a NaN height guards
// against that.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Serves more than the item count: a blank design ID, a label of 81 bytes and a label with a
// control character get the same text.
const std::string tooManyItems = "A named design needs 1-100 invoice items.";
// Covers the ID, the description and an unknown kind. Although it mentions the price, a price out
// of range is answered with badPrice.
const std::string badItem = "Each item needs a unique ID, description and price from $0 to $1,000,000.";
const std::string badPrice = "Each item needs a price from $0 to $1,000,000.";
// Rates are held in hundredths of a percent, so 100000 is 1000% and 100001 is the first one
// refused. An unknown percentage base gets this text too.
const std::string badRate = "Percentage charges must have a rate from 0% to 1000%.";
// Earlier means a lower position in the item list. An item that lists itself, a later item or the
// same ID twice is refused with this text.
const std::string badBase = "Percentage bases must refer to distinct earlier invoice items.";
const std::string bigRule = "A rule may have at most 128 conditions and six levels.";
// Also given for a well-formed number that is too large: 100000 passes and 100001 does not.
const std::string badNumber = "Enter a nonnegative number with at most two decimals.";
// Used for the layout as a whole, including an unknown mode. With 12 rows of height 28 the row
// band takes 336; a total top of 635 then still fits and 634 does not.
const std::string noFit = "Invoice page and row bands do not fit.";
// Line fields are treated differently from the rest. Their y may be -500, but it must be finite,
// and their height is held against the row and reported with a message of its own.
const std::string outside = "A mapped field lies outside the page or has an invalid size.";
// Names are compared without regard to case: a variable rate clashes with Rate, and Sum with the
// function sum. Item IDs do differ by case, so INSPECT may stand beside inspect.
const std::string badVariable = "Variable names must be unique identifiers and cannot reuse a field/function name.";
// Covers both form and calendar: 2024-2-29 lacks a digit, and 2023-02-29 has the right form but
// does not exist.
const std::string badDate = "Use YYYY-MM-DD for inspection dates.";
const std::string badJob = "Job Number must be up to 16 characters without control characters.";
const std::string classic = "The classic form has only twelve slots. Use a repeating layout for additional items.";

// Many limits come in pairs, the last value accepted and the first refused. By position in the
// sample, item 1 sums fields, item 2 has a formula and branches, and item 4 is the percentage
// charge tax. A total top of 752 comes with a total box cut to height 8, so that the box does not
// leave the page. The closing rows break two rules at once, and the message shows which check runs
// first: filters before variables, items before layout, layout before bindings.
const std::vector<ValidatorCase> validatorCases = {
    {"sample is valid", [](Design&) {}, ""},
    // Design name and item count.
    {"100 items", [](Design& d) { setItemCount(d, 100); }, ""},
    {"101 items", [](Design& d) { setItemCount(d, 101); }, tooManyItems},
    {"no items", [](Design& d) { d.items.clear(); }, tooManyItems},
    {"blank id", [](Design& d) { d.id = " \t"; }, tooManyItems},
    {"label of 80 bytes", [](Design& d) { d.label = std::string(80, 'L'); }, ""},
    {"label of 81 bytes", [](Design& d) { d.label = std::string(81, 'L'); }, tooManyItems},
    {"label with DEL", [](Design& d) { d.label = "A\x7f"; }, tooManyItems},
    {"label with UTF-8", [](Design& d) { d.label = "Ämter Süd"; }, ""},
    // Filters.
    {"job of 16 bytes", [](Design& d) { d.job = std::string(16, '7'); }, ""},
    {"job of 17 bytes", [](Design& d) { d.job = std::string(17, '7'); }, badJob},
    {"job with TAB", [](Design& d) { d.job = "J\t1"; }, badJob},
    {"empty dates", [](Design& d) { d.from.clear(), d.to.clear(); }, ""},
    {"leap day 2023", [](Design& d) { d.from = "2023-02-29"; }, badDate},
    {"short month", [](Design& d) { d.from = "2024-2-29"; }, badDate},
    {"signed year", [](Design& d) { d.to = "+024-12-31"; }, badDate},
    {"month 13", [](Design& d) { d.to = "2024-13-01"; }, badDate},
    {"equal dates", [](Design& d) { d.to = d.from; }, ""},
    {"reversed range", [](Design& d) { d.from = "2025-01-01"; }, "Inspection date range is reversed."},
    // Variables.
    {"33 variables",
     [](Design& d) {
         // Removes the sample's variables so that exactly 33 remain. The names v0 to v32 and the
         // constant formula are valid, which leaves the count as the only fault.
         d.variables.clear();
         for (int i = 0; i < 33; ++i) d.variables.push_back({"v" + std::to_string(i), "1"});
     },
     "Use at most 32 named variables."},
    {"Rate and rate", [](Design& d) { d.variables.push_back({"rate", "2"}); }, badVariable},
    {"variable named sum", [](Design& d) { d.variables.push_back({"Sum", "2"}); }, badVariable},
    {"variable named boron_count", [](Design& d) { d.variables.push_back({"boron_count", "2"}); }, badVariable},
    {"variable starting with digit", [](Design& d) { d.variables.push_back({"2x", "2"}); }, badVariable},
    {"variable of 33 bytes", [](Design& d) { d.variables.push_back({std::string(33, 'v'), "2"}); }, badVariable},
    {"variable of 32 bytes", [](Design& d) { d.variables.push_back({"_" + std::string(31, 'v'), "2"}); }, ""},
    {"variable reads a field", [](Design& d) { d.variables[0].expression = "height * 2"; },
     "Unknown variable or unsupported direct field: height"},
    {"variable aggregates text", [](Design& d) { d.variables[0].expression = "sum(species)"; },
     "Only numeric fields can be aggregated: species"},
    {"variable aggregates unknown", [](Design& d) { d.variables[0].expression = "avg(reading2)"; },
     "Unknown invoice field: reading2"},
    {"variable formula error", [](Design& d) { d.variables[0].expression = "1 +"; },
     "Expected a number, field, variable or parenthesis in calculation."},
    {"circle of two",
     [](Design& d) { d.variables = {{"a", "b + 1"}, {"b", "A * 2"}}; }, "Circular variable reference: a"},
    {"self reference", [](Design& d) { d.variables = {{"Loop", "loop"}}; }, "Circular variable reference: loop"},
    // Items.
    {"ids differing in case", [](Design& d) { d.items[1].id = "INSPECT"; }, ""},
    {"duplicate id", [](Design& d) { d.items[1].id = "inspect"; }, badItem},
    {"blank description", [](Design& d) { d.items[0].description = "  "; }, badItem},
    {"description of 181 bytes", [](Design& d) { d.items[0].description = std::string(181, 'x'); }, badItem},
    {"unknown kind", [](Design& d) { d.items[0].kind = "Unit"; }, badItem},
    {"cents 100000000", [](Design& d) { d.items[3].cents = 100000000; }, ""},
    {"cents 100000001", [](Design& d) { d.items[3].cents = 100000001; }, badPrice},
    {"cents -1", [](Design& d) { d.items[0].cents = -1; }, badPrice},
    {"percentage cents unbounded", [](Design& d) { d.items[4].cents = -5; }, ""},
    {"rate 100000", [](Design& d) { d.items[4].rateBps = 100000; }, ""},
    {"rate 100001", [](Design& d) { d.items[4].rateBps = 100001; }, badRate},
    {"rate -1", [](Design& d) { d.items[4].rateBps = -1; }, badRate},
    {"unknown base", [](Design& d) { d.items[4].percentageBase = "all"; }, badRate},
    {"taxable base with list", [](Design& d) { d.items[4].percentageBase = "taxable"; },
     "Default percentage bases cannot list selected items."},
    {"taxable base", [](Design& d) { d.items[4].percentageBase = "taxable", d.items[4].percentageItems.clear(); },
     ""},
    {"selected base empty", [](Design& d) { d.items[4].percentageItems.clear(); },
     "Select at least one earlier invoice item for the percentage base."},
    {"base lists itself", [](Design& d) { d.items[4].percentageItems = {"tax"}; }, badBase},
    {"base lists later item",
     [](Design& d) {
         // The item exists but stands after item 4, so the base is refused for its position and
         // not as an unknown ID.
         d.items.push_back(unitItem("later"));
         d.items[4].percentageItems = {"later"};
     },
     badBase},
    {"base lists one id twice", [](Design& d) { d.items[4].percentageItems = {"rods", "rods"}; }, badBase},
    // Unit item rules.
    {"fixed item ignores rules", [](Design& d) { d.items[3].include = Condition::leaf("bogus", "nope"); }, ""},
    {"unit item checks rules", [](Design& d) { d.items[0].include = Condition::leaf("bogus", "nope"); },
     "Unknown invoice field: nope"},
    {"128 nodes", [](Design& d) { d.items[0].include = wide(128); }, ""},
    {"129 nodes", [](Design& d) { d.items[0].include = wide(129); }, bigRule},
    {"depth 6", [](Design& d) { d.items[0].exclude = nestedAll(6); }, ""},
    {"depth 7", [](Design& d) { d.items[0].exclude = nestedAll(7); }, bigRule},
    {"group with field", [](Design& d) { d.items[0].include.field = "height"; }, "Invalid rule group."},
    {"operator not for type", [](Design& d) { d.items[0].include = Condition::leaf("contains", "boron_count", "1"); },
     "Invalid condition for Boron Rods"},
    {"leaf with child",
     [](Design& d) {
         // Present on this field is a valid leaf by itself. The child added next is the only
         // fault, as children belong to groups.
         Condition leaf = Condition::leaf("present", "boron_count");
         leaf.children.push_back(Condition("all", {}));
         d.items[0].include = leaf;
     },
     "Invalid condition for Boron Rods"},
    {"value of 513 bytes",
     [](Design& d) { d.items[0].include = Condition::leaf("equals", "pole", std::string(513, 'p')); },
     "Invalid condition for Pole Number"},
    {"present with blank", [](Design& d) { d.items[0].include = Condition::leaf("present", "pole", " "); },
     "Presence rules have no comparison value."},
    {"number 12.5", [](Design& d) { d.items[0].include = Condition::leaf("less", "height", "12.5"); }, ""},
    {"number 100000", [](Design& d) { d.items[0].include = Condition::leaf("at-most", "height", "100000"); }, ""},
    {"number 12.345", [](Design& d) { d.items[0].include = Condition::leaf("less", "height", "12.345"); }, badNumber},
    {"number with blank", [](Design& d) { d.items[0].include = Condition::leaf("less", "height", " 12"); }, badNumber},
    {"number 100001", [](Design& d) { d.items[0].include = Condition::leaf("less", "height", "100001"); }, badNumber},
    {"number without digits", [](Design& d) { d.items[0].include = Condition::leaf("less", "height", "ten"); },
     badNumber},
    {"yes/no True", [](Design& d) { d.items[0].include = Condition::leaf("equals", "estimated", "True"); },
     "Choose true or false."},
    {"text blank", [](Design& d) { d.items[0].include = Condition::leaf("equals", "species", "   "); },
     "Enter a comparison value."},
    {"list has", [](Design& d) { d.items[0].include = Condition::leaf("has", "construction", "X"); }, ""},
    {"legacy resistance", [](Design& d) { d.items[0].include = Condition::leaf("at-least", "resistance_any", "3"); },
     ""},
    {"unknown reducer", [](Design& d) { d.items[0].reducer = "Count"; }, "Unsupported quantity operation."},
    {"sum of nothing", [](Design& d) { d.items[1].sumFields.clear(); }, "Select 1-16 numeric fields to sum."},
    {"sum of 17",
     [](Design& d) { d.items[1].sumFields = std::vector<std::string>(17, "height"); },
     "Select 1-16 numeric fields to sum."},
    {"sum twice", [](Design& d) { d.items[1].sumFields = {"height", "height"}; },
     "Sum supports distinct numeric fields only."},
    {"sum of text", [](Design& d) { d.items[1].sumFields = {"species"}; },
     "Sum supports distinct numeric fields only."},
    {"sum of unknown", [](Design& d) { d.items[1].sumFields = {"Height"}; }, "Unknown invoice field: Height"},
    {"formula reads field", [](Design& d) { d.items[2].reducer = "formula"; },
     "Unknown variable or unsupported direct field: decay_this"},
    {"formula with variable", [](Design& d) { d.items[2].reducer = "formula", d.items[2].expression = "RATE * 3"; },
     ""},
    {"record formula refused", [](Design& d) { d.items[2].expression = "1 / / 2"; },
     "Expected a number, field, variable or parenthesis in calculation."},
    {"literal beyond a billion", [](Design& d) { d.items[2].expression = "1000000000.5"; },
     "Calculation exceeds one billion units."},
    {"33 branches", [](Design& d) { d.items[2].branches.resize(33, d.items[2].branches[0]); },
     "Use at most 32 branches per item."},
    {"branch label of 81 bytes", [](Design& d) { d.items[2].branches[1].label = std::string(81, 'b'); },
     "Branch label is too long."},
    {"branch label with LF", [](Design& d) { d.items[2].branches[1].label = "a\nb"; }, "Branch label is too long."},
    {"branch on count item", [](Design& d) { d.items[0].branches = d.items[2].branches; }, ""},
    {"branch reads text field", [](Design& d) { d.items[2].branches[0].expression = "species"; },
     "Unknown variable or unsupported direct field: species"},
    // Layout.
    {"unknown mode", [](Design& d) { d.layout.mode = "Bands"; }, noFit},
    {"width 299", [](Design& d) { d.layout.width = 299; }, noFit},
    {"width 1440", [](Design& d) { d.layout.width = 1440; }, ""},
    {"height NaN", [](Design& d) { d.layout.height = nan; }, noFit},
    {"capacity 41", [](Design& d) { d.layout.capacity = 41; }, noFit},
    {"row top 99", [](Design& d) { d.layout.rowTop = 99; }, noFit},
    {"row height 101", [](Design& d) { d.layout.rowHeight = 101; }, noFit},
    {"total top 635",
     [](Design& d) { d.layout.rowHeight = 28, d.layout.totalTop = 635; }, ""},
    {"total top 634",
     [](Design& d) { d.layout.rowHeight = 28, d.layout.totalTop = 634; }, noFit},
    {"total top 752", [](Design& d) { d.layout.totalTop = 752, binding(d, "invoice.total")->h = 8; }, ""},
    {"total top 753", [](Design& d) { d.layout.totalTop = 753; }, noFit},
    {"classic with 12 items",
     [](Design& d) { d.layout.mode = "classic", d.layout.rowHeight = 28, setItemCount(d, 12); }, ""},
    {"classic with 13 items",
     [](Design& d) { d.layout.mode = "classic", d.layout.rowHeight = 28, setItemCount(d, 13); }, classic},
    {"classic with capacity 11", [](Design& d) { d.layout.mode = "classic", d.layout.capacity = 11; }, classic},
    {"bands with 13 items", [](Design& d) { d.layout.rowHeight = 28, setItemCount(d, 13); }, ""},
    // Bindings.
    {"eight bindings", [](Design& d) { d.layout.bindings.pop_back(); }, "Map all nine invoice output fields."},
    {"repeated binding", [](Design& d) { d.layout.bindings.push_back(d.layout.bindings[0]); },
     "Unknown or duplicate layout binding."},
    {"unknown binding", [](Design& d) { d.layout.bindings[0].key = "invoice.Customer"; },
     "Unknown or duplicate layout binding."},
    {"line field as tall as row", [](Design& d) { binding(d, "line.total")->h = 28.25; }, ""},
    {"line field taller than row", [](Design& d) { binding(d, "line.total")->h = 28.5; },
     "A line field is taller than its row."},
    {"line y unused but finite", [](Design& d) { binding(d, "line.total")->y = -500; }, ""},
    {"line y infinite", [](Design& d) { binding(d, "line.total")->y = inf; }, outside},
    {"negative x", [](Design& d) { binding(d, "invoice.date")->x = -1; }, outside},
    {"past right edge", [](Design& d) { binding(d, "invoice.date")->w = 193; }, outside},
    {"up to right edge", [](Design& d) { binding(d, "invoice.date")->w = 192; }, ""},
    {"past bottom", [](Design& d) { binding(d, "invoice.number")->y = 777; }, outside},
    {"total past bottom", [](Design& d) { binding(d, "invoice.total")->h = 93; }, outside},
    {"narrow box", [](Design& d) { binding(d, "invoice.date")->w = 9.5; }, outside},
    {"low box", [](Design& d) { binding(d, "invoice.date")->h = 7; }, outside},
    {"font 24", [](Design& d) { binding(d, "invoice.date")->font = 24; }, ""},
    {"font 25", [](Design& d) { binding(d, "invoice.date")->font = 25; }, outside},
    {"align justify", [](Design& d) { binding(d, "invoice.date")->align = "justify"; }, outside},
    // The first fault wins.
    {"items before layout", [](Design& d) { d.layout.width = 10, d.items[0].cents = -1; }, badPrice},
    {"filters before variables", [](Design& d) { d.job = std::string(20, 'j'), d.variables[0].name = "sum"; },
     badJob},
    {"layout before bindings", [](Design& d) { d.layout.bindings.clear(), d.layout.height = 2000; }, noFit},
};

TEST(DesignValidation, EachRuleReportsItsMessage) {
    for (const ValidatorCase& c : validatorCases) {
        SCOPED_TRACE(c.name);
        // A fresh design for each row keeps edits from adding up, so the order of the rows does
        // not matter.
        Design design = sampleDesign();
        c.change(design);
        // Rows that must pass end here; the code below demands a refusal and would report them as
        // accepted.
        if (c.expected.empty()) {
            EXPECT_NO_THROW(design.validate());
            continue;
        }
        // The handler takes the common base class, because a formula literal over the limit is
        // refused with another type than the other rules. Only the text is compared here; the
        // types are left to the next test.
        try {
            design.validate();
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.expected);
        }
    }
}

// The two types have only std::exception in common, so neither check can pass on the other's
// exception. Code that catches std::invalid_argument alone misses the formula limit.
TEST(DesignValidation, RefusalsAreInvalidArgumentExceptParserLimit) {
    Design design = sampleDesign();
    design.items.clear();
    EXPECT_THROW(design.validate(), std::invalid_argument);
    // Starts over from the sample, because the items were cleared above and items[2] would not
    // exist.
    design = sampleDesign();
    design.items[2].expression = "1000000000.5";
    EXPECT_THROW(design.validate(), std::runtime_error);
}

TEST(DesignModel, DefaultsAndCopies) {
    const Design fresh;
    EXPECT_EQ(fresh.label, "New Invoice");
    EXPECT_EQ(fresh.layout.mode, "classic");
    EXPECT_EQ(fresh.layout.capacity, 12);
    EXPECT_EQ(fresh.layout.totalTop, 645);
    EXPECT_TRUE(fresh.items.empty() && fresh.layout.bindings.empty());
    // A default design is only a starting point: without items and bindings it is refused until
    // both are filled in.
    EXPECT_THROW(fresh.validate(), std::invalid_argument);

    const Charge item;
    EXPECT_EQ(item.kind, "unit");
    EXPECT_EQ(item.reducer, "count");
    EXPECT_TRUE(item.showZero);
    EXPECT_EQ(item.include.op, "all");
    EXPECT_EQ(item.exclude.op, "any");
    // An item without conditions still holds a proper group, so code may add children to it
    // without setting an operator first.
    EXPECT_TRUE(item.include.isGroup() && item.include.children.empty());

    const Design source = sampleDesign();
    Design copy = source;
    // Reaches two levels down into the condition tree. If a copy shared its nodes with the source,
    // this edit would show there too, where the value has to remain 40.
    copy.items[0].include.children[1].children[0].value = "41";
    copy.layout.bindings[0].x = 1;
    EXPECT_EQ(source.items[0].include.children[1].children[0].value, "40");
    // Compares the whole design, so an edit that reached the source at a place other than the
    // value read above is found as well.
    EXPECT_EQ(source, sampleDesign());
    // Without this, the two checks above would also pass if the edits had no effect or if the
    // comparison ignored nested parts.
    EXPECT_NE(copy, source);
}

TEST(DesignValidation, OperatorsAndReservedNames) {
    // The order counts as well: the same operators in another sequence would fail here.
    EXPECT_EQ(operatorsForField(FieldType::List), (std::vector<std::string>{"present", "missing", "has"}));
    EXPECT_EQ(operatorsForField(FieldType::Numeric).size(), 8u);
    EXPECT_TRUE(isReservedName("ceil"));
    EXPECT_TRUE(isReservedName("resistance_any"));
    // The lookup is case-sensitive and knows lower-case names. Since validate() refuses a variable
    // named Sum, a name has to be put into lower case before it is looked up.
    EXPECT_FALSE(isReservedName("Ceil"));
    EXPECT_FALSE(isReservedName("rate"));
    // A point without a digit is no number. The empty optional keeps it apart from a valid zero.
    EXPECT_EQ(parseComparisonNumber("."), std::nullopt);
    // The result counts hundredths: 12 * 100 is 1200, and 0.05 becomes 5. As whole numbers, values
    // with two decimals can be compared exactly, without floating-point rounding.
    EXPECT_EQ(parseComparisonNumber("12."), 1200);
    EXPECT_EQ(parseComparisonNumber("0.05"), 5);
}

}  // namespace
