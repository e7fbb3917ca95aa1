#include "InvoiceRules/Design.h"
#include "InvoiceRules/FormulaContext.h"
#include "InvoiceRules/RuleMatching.h"
#include "PreparedValues.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pole::invoice::rules;
using pole::invoice::collectRuleFields;
using pole::invoice::ruleSummary;
using norv::test::preparedValues;
using norv::test::refusalOf;

FieldValue text(std::string value) {
    FieldValue field;
    field.present = !value.empty();
    field.text = std::move(value);
    return field;
}

FieldValue number(std::int64_t hundredths) {
    FieldValue field = text(std::to_string(hundredths));
    field.number = hundredths;
    return field;
}

FieldValue yes(bool value) {
    FieldValue field = text(value ? "1" : "0");
    field.yes = value;
    return field;
}

FieldValue members(std::set<std::string> values) {
    FieldValue field;
    field.present = !values.empty();
    field.members.insert(values.begin(), values.end());
    return field;
}

// One prepared record: height 40, clearance blank, notes "Pole leaning",
// location blank, methods Sound & Bore and Visual, no construction,
// internal treatment yes, ground wire no, estimated blank.
Source sample() {
    Source source;
    source.id = 7;
    source.values = preparedValues({
        {"height", number(4000)},
        {"clearance", FieldValue{}},
        {"notes", text("Pole leaning")},
        {"location", FieldValue{}},
        {"methods", members({"Sound & Bore", "Visual"})},
        {"construction", FieldValue{}},
        {"internal_treat", yes(true)},
        {"ground_wire", yes(false)},
        {"estimated", FieldValue{}},
    });
    return source;
}

// Leaves with a known outcome on the sample record.
const Condition yesLeaf = Condition::leaf("equals", "height", "40");
const Condition noLeaf = Condition::leaf("equals", "height", "41");
const Condition blankLeaf = Condition::leaf("greater", "clearance", "1");
// A field the record does not hold: evaluating it throws.
const Condition unreadLeaf = Condition::leaf("equals", "vintage", "1970");

TEST(RuleMatching, LeavesByFieldType) {
    struct Case {
        Condition leaf;
        int expected;
    };
    const Case cases[] = {
        // Presence is always decided.
        {Condition::leaf("missing", "clearance"), 1},
        {Condition::leaf("present", "clearance"), 0},
        {Condition::leaf("present", "height"), 1},
        {Condition::leaf("missing", "methods"), 0},
        // Any comparison of a blank value is undecided.
        {Condition::leaf("not-equal", "clearance", "5"), 2},
        {Condition::leaf("equals", "location", "Ridge"), 2},
        {Condition::leaf("has", "construction", "C5"), 2},
        {Condition::leaf("equals", "estimated", "false"), 2},
        // Numbers compare in hundredths.
        {Condition::leaf("equals", "height", "40.00"), 1},
        {Condition::leaf("not-equal", "height", "40"), 0},
        {Condition::leaf("greater", "height", "39.99"), 1},
        {Condition::leaf("greater", "height", "40"), 0},
        {Condition::leaf("at-least", "height", "40"), 1},
        {Condition::leaf("less", "height", "40.01"), 1},
        {Condition::leaf("less", "height", "40"), 0},
        {Condition::leaf("at-most", "height", "40"), 1},
        {Condition::leaf("at-most", "height", "39.5"), 0},
        // Yes/no against "true" / "false".
        {Condition::leaf("equals", "internal_treat", "true"), 1},
        {Condition::leaf("not-equal", "internal_treat", "true"), 0},
        {Condition::leaf("equals", "ground_wire", "false"), 1},
        {Condition::leaf("equals", "ground_wire", "true"), 0},
        // Lists: the stored method name and its display name both match.
        {Condition::leaf("has", "methods", "Sound and Bore"), 1},
        {Condition::leaf("has", "methods", "Sound & Bore"), 1},
        {Condition::leaf("has", "methods", "Partial"), 0},
        // Text: byte-wise and case-sensitive.
        {Condition::leaf("contains", "notes", "leaning"), 1},
        {Condition::leaf("contains", "notes", "pole"), 0},
        {Condition::leaf("equals", "notes", "Pole leaning"), 1},
        {Condition::leaf("equals", "notes", "pole leaning"), 0},
        {Condition::leaf("not-equal", "notes", "pole leaning"), 1},
    };
    const Source source = sample();
    for (const Case& c : cases) {
        EXPECT_EQ(c.leaf.evaluate(source), c.expected) << c.leaf.op << " " << c.leaf.field << " " << c.leaf.value;
    }
}

TEST(RuleMatching, GroupsCombineOutcomesAndStopAtTheDecidingChild) {
    struct Case {
        const char* op;
        std::vector<Condition> children;
        int expected;
    };
    const Case cases[] = {
        {"all", {}, 1},
        {"any", {}, 0},
        {"none", {}, 1},
        {"all", {yesLeaf, yesLeaf}, 1},
        {"all", {yesLeaf, noLeaf}, 0},
        {"all", {blankLeaf, noLeaf}, 0},
        {"all", {noLeaf, blankLeaf}, 0},
        {"all", {yesLeaf, blankLeaf}, 2},
        {"any", {noLeaf, noLeaf}, 0},
        {"any", {blankLeaf, yesLeaf}, 1},
        {"any", {noLeaf, blankLeaf}, 2},
        {"none", {yesLeaf}, 0},
        {"none", {noLeaf, noLeaf}, 1},
        {"none", {noLeaf, blankLeaf}, 2},
        {"none", {blankLeaf, yesLeaf}, 0},
        // The walk ends at the deciding child: the unreadable one after it
        // is never looked at.
        {"all", {noLeaf, unreadLeaf}, 0},
        {"any", {yesLeaf, unreadLeaf}, 1},
        {"none", {yesLeaf, unreadLeaf}, 0},
        // Nested groups pass their outcome up.
        {"all", {Condition("any", {blankLeaf, noLeaf}), yesLeaf}, 2},
        {"any", {Condition("none", {noLeaf}), unreadLeaf}, 1},
    };
    const Source source = sample();
    for (const Case& c : cases) {
        const Condition group(c.op, c.children);
        EXPECT_EQ(group.evaluate(source), c.expected) << ruleSummary(group);
    }
    // A child that does not decide is evaluated, so its field must be there.
    EXPECT_THROW(Condition("all", {yesLeaf, unreadLeaf}).evaluate(source), std::out_of_range);
}

TEST(RuleMatching, SummariesAndCollectedFields) {
    struct Case {
        Condition rule;
        const char* expected;
    };
    const Case cases[] = {
        {Condition("any", {}), "No records"},
        {Condition("all", {}), "All records"},
        {Condition("none", {}), "All records"},
        {Condition::leaf("at-least", "height", "5"), "Height at-least 5"},
        {Condition::leaf("missing", "clearance"), "Clearance missing"},
        {Condition("all", {yesLeaf, Condition::leaf("has", "methods", "Visual")}),
         "(Height equals 40 AND Inspection Method has Visual)"},
        {Condition("none", {noLeaf, Condition("any", {blankLeaf})}),
         "NONE of (Height equals 41 OR (Clearance greater 1))"},
    };
    for (const Case& c : cases) EXPECT_EQ(ruleSummary(c.rule), c.expected);
    EXPECT_EQ(refusalOf<std::invalid_argument>([] { ruleSummary(Condition::leaf("equals", "colour", "red")); }),
              "Unknown invoice field: colour");

    std::set<std::string> fields{"notes"};
    collectRuleFields(fields, Condition("all", {yesLeaf, Condition("none", {blankLeaf, unreadLeaf})}));
    EXPECT_EQ(fields, (std::set<std::string>{"clearance", "height", "notes", "vintage"}));
}

}  // namespace
