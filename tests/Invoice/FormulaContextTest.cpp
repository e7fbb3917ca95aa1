/*
 * Checks how formulas are calculated over invoice records, down to the fixed-point arithmetic and
 * the container that holds a record's values. Stored field numbers are hundredths and results are
 * millionths, so a height of 4000 gives 40000000. Most tests fill a vector of records, build a
 * list of pointers to them, make a FormulaContext over a design and that list, and compare the
 * result or the message of the failure. A context remembers variables and aggregates between
 * calls, so several tests depend on the order of their calls. The last tests store values in
 * FieldValues and read them back through views.
 */
#include "InvoiceRules/Design.h"
#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceRules/FixedPoint.h"
#include "InvoiceRules/FormulaContext.h"
#include "PreparedValues.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace pole::invoice::rules;
using norv::test::preparedValues;
using norv::test::refusalOf;

// A record with the given numeric fields; an empty optional is a blank.
Source record(std::int64_t id, const std::map<std::string, std::optional<std::int64_t>>& hundredths) {
    Source source;
    source.id = id;
    for (const auto& [key, value] : hundredths) {
        FieldValue field;
        if (value) {
            field.number = *value;
            // The text is the plain hundredths, "1234" for 12.34. The results expected below
            // follow from number, not from this text.
            field.text = std::to_string(*value);
            field.present = true;
        }
        // A blank is stored too, with no number and present left unset, so the record has the key
        // but no value for it.
        source.values.emplaceSlot(fieldSlot(key), key, field);
    }
    return source;
}

// Three records: reading1 12.34 / blank / 9, height 40 / 45.5 / blank,
// boron_count blank everywhere.
struct ThreeRecords {
    // The pointers are taken only after the vector is complete. Adding a record later could move
    // the others and leave the list pointing at freed memory; assigning to an existing element is
    // fine.
    ThreeRecords() {
        sources = {record(1, {{"reading1", 1234}, {"height", 4000}, {"boron_count", {}}}),
                   record(2, {{"reading1", {}}, {"height", 4550}, {"boron_count", {}}}),
                   record(3, {{"reading1", 900}, {"height", {}}, {"boron_count", {}}})};
        for (const Source& source : sources) list.push_back(&source);
    }

    std::string outcome(const std::string& formula, int current) {
        // Each call builds a new context, so nothing remembered from one formula can affect the
        // next.
        FormulaContext context(design, list);
        try {
            // A negative index stands for no current record. Otherwise the pointer refers to the
            // same object that the list points to.
            const std::int64_t value = context.calculate(formula, list, current < 0 ? nullptr : &sources[current]);
            return std::to_string(value);
        } catch (const MissingOperand& e) {
            // MissingOperand has its own handler ahead of the general one, so that a blank field
            // shows in the outcome by its prefix and is not mistaken for an arithmetic failure.
            return std::string("missing: ") + e.what();
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    Design design;
    std::vector<Source> sources;
    SourceList list;
};

TEST(FormulaContext, ArithmeticEdgesAndTheirMessages) {
    struct Case {
        const char* formula;
        const char* expected;  // millionths or the message
    };
    // Results are in millionths. For 0.123456 * 0.654321 the exact product is 80779.853376
    // millionths, which rounds to 80780. In round(1.005, 2) the value 1005000 lies halfway between
    // two steps of 10000 and moves away from zero to 1010000. Three messages tell overflows apart,
    // and which one appears depends on the operation and its operands, so a change to the order of
    // the checks can show up here as a different text.
    const Case cases[] = {
        // The bound is inclusive on both sides.
        {"999999999.999999 + 0.000001", "1000000000000000"},
        {"1000000000 + 0.000001", "Calculation exceeds one billion units."},
        {"-1000000000 - 0.000001", "Calculation exceeds one billion units."},
        // Products round to the nearest millionth, halves away from zero.
        {"2.5 * 2", "5000000"},
        {"0.123456 * 0.654321", "80780"},
        {"0.000001 * 0.5", "1"},
        {"-0.000001 * 0.5", "-1"},
        {"-0.000001 * -0.5", "1"},
        {"0.000001 * 0.4", "0"},
        {"31622.776601 * 31622.776601", "999999999956753"},
        {"100000 * 100000", "Calculation multiplication is too large."},
        {"1000000 * 1000", "1000000000000000"},
        {"1000 * 1000000", "1000000000000000"},
        {"1000000 * 1000.5", "Calculation exceeds one billion units."},
        {"1.000001 * 1000000000", "Calculation exceeds one billion units."},
        // Quotients: six decimals of long division, the rest rounded.
        {"1 / 3", "333333"},
        {"2 / 3", "666667"},
        {"-2 / 3", "-666667"},
        {"2 / -3", "-666667"},
        {"0.000001 / 2", "1"},
        {"-0.000001 / 2", "-1"},
        {"0.000001 / 3", "0"},
        {"1 / 0", "Division by zero in calculation."},
        {"0 / 0", "Division by zero in calculation."},
        {"1000000000 / 0.5", "Calculation division is too large."},
        {"1000000000 / 0.999999", "Calculation division is too large."},
        {"2000.000001 / 0.000002", "Calculation exceeds one billion units."},
        // Rounding functions.
        {"round(2.5)", "3000000"},
        {"round(-2.5)", "-3000000"},
        {"round(2.499999)", "2000000"},
        {"round(2.5, 0)", "3000000"},
        {"round(1.005, 2)", "1010000"},
        {"round(-1.005, 2)", "-1010000"},
        {"round(1.004999, 2)", "1000000"},
        {"round(0.123456, 6)", "123456"},
        {"round(999999999.5)", "1000000000000000"},
        {"round(1.5, 7)", "round precision must be an integer from 0 to 6."},
        {"round(1.5, 1.5)", "round precision must be an integer from 0 to 6."},
        {"round(1.5, -1)", "round precision must be an integer from 0 to 6."},
        {"floor(-1.5)", "-2000000"},
        {"floor(-2)", "-2000000"},
        {"floor(-0.000001)", "-1000000"},
        {"floor(1.9)", "1000000"},
        {"ceil(1.2)", "2000000"},
        {"ceil(-1.2)", "-1000000"},
        {"ceil(-0.000001)", "0"},
        {"abs(-3.5)", "3500000"},
        {"min(2, -3)", "-3000000"},
        {"max(2, -3)", "2000000"},
    };
    ThreeRecords run;
    for (const Case& c : cases) EXPECT_EQ(run.outcome(c.formula, -1), c.expected) << c.formula;
}

TEST(FormulaContext, NamesAndAggregatesOverTheRecords) {
    struct Case {
        const char* formula;
        int current;  // index of the current record, -1 for none
        const char* expected;
    };
    // A bare field name needs a current record; without one it is looked up as a variable and not
    // found. Aggregates ignore the current record and skip blanks: avg(reading1) is 12.34 plus 9
    // divided by 2, not by 3. With no entered value at all a sum is 0, while avg, min and max
    // refuse. Names are matched without regard to case.
    const Case cases[] = {
        {"count", -1, "3000000"},
        {"count()", 0, "3000000"},
        {"reading1", 0, "12340000"},
        {"READING1 * 2", 0, "24680000"},
        {"reading1", 1, "missing: Missing Resistance"},
        {"reading1", -1, "Unknown calculation variable: reading1"},
        {"sum(reading1)", -1, "21340000"},
        {"avg(reading1)", -1, "10670000"},
        {"avg(height)", -1, "42750000"},
        {"min(reading1)", 1, "9000000"},
        {"max(height)", -1, "45500000"},
        {"sum(boron_count)", -1, "0"},
        {"avg(boron_count)", -1, "avg(boron_count) has no entered values."},
        {"min(boron_count)", -1, "min(boron_count) has no entered values."},
        {"max(boron_count)", -1, "max(boron_count) has no entered values."},
    };
    ThreeRecords run;
    for (const Case& c : cases) EXPECT_EQ(run.outcome(c.formula, c.current), c.expected) << c.formula;
}

TEST(FormulaContext, AveragesRoundToMillionths) {
    struct Case {
        std::vector<std::int64_t> hundredths;
        std::int64_t expected;
    };
    // The inputs are hundredths, the results millionths: 1, 1 and 2 add up to 0.04, and a third of
    // that is 0.013333 after rounding. The middle case, 5 / 3, rounds up to 1.666667.
    const Case cases[] = {
        {{1, 2}, 15000},
        {{100, 200, 200}, 1666667},
        {{1, 1, 2}, 13333},
    };
    for (const Case& c : cases) {
        std::vector<Source> sources;
        for (std::size_t i = 0; i < c.hundredths.size(); ++i) sources.push_back(record(1, {{"height", c.hundredths[i]}}));
        SourceList list;
        // A second loop is needed because the vector may move its records while it grows, which
        // would spoil pointers taken earlier.
        for (const Source& s : sources) list.push_back(&s);
        Design design;
        FormulaContext context(design, list);
        EXPECT_EQ(context.calculate("avg(height)", list, nullptr), c.expected);
    }
}

TEST(FormulaContext, SumPassingTheBoundFails) {
    // 10000 such records would reach exactly one billion, which the inclusive bound allows. The
    // extra one takes the sum to 1000100000.
    std::vector<Source> sources(10001, record(1, {{"height", 10000000}}));  // 100000.00 each
    SourceList list;
    for (const Source& s : sources) list.push_back(&s);
    Design design;
    FormulaContext context(design, list);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { context.calculate("sum(height)", list, nullptr); }),
              "Calculation exceeds one billion units.");
}

TEST(FormulaContext, VariablesAreEvaluatedOnceOverAllRecords) {
    ThreeRecords run;
    // Here "Rate" is defined with a capital and used in lower case. Adding count * 0 makes the
    // variable refer to the record count without changing its value of 3.
    run.design.variables = {{"Rate", "1.5"}, {"double_rate", "rate * 2 + count * 0"}, {"everyone", "count"}};
    FormulaContext context(run.design, run.list);
    const SourceList firstOnly{run.list.front()};
    // Inside a variable, count is every record of the run, whatever list the
    // formula that names it runs over.
    EXPECT_EQ(context.calculate("count + everyone", firstOnly, nullptr), 4000000);
    EXPECT_EQ(context.calculate("double_rate", firstOnly, nullptr), 3000000);
    // Both were remembered, "Rate" by its lower-case name: a remembered value
    // is used as it is, whatever the design says now.
    for (Variable& variable : run.design.variables) variable.expression = "7";
    // This formula was not asked for before. Its value was remembered while double_rate was being
    // calculated, so it is still 1.5 and not 7.
    EXPECT_EQ(context.calculate("rate", firstOnly, nullptr), 1500000);
    EXPECT_EQ(context.calculate("double_rate", firstOnly, nullptr), 3000000);
}

TEST(FormulaContext, AggregatesAreRememberedPerListUntilCleared) {
    ThreeRecords run;
    FormulaContext context(run.design, run.list);
    // The third record has a blank height, so this list and the full one both give 40 + 45.5 =
    // 85.5. The list with one record is the one whose sum shows that entries are kept apart.
    const SourceList firstTwo{run.list[0], run.list[1]};
    const SourceList firstOnly{run.list[0]};
    EXPECT_EQ(context.calculate("sum(height)", firstTwo, nullptr), 85500000);
    EXPECT_EQ(context.calculate("sum(height)", run.list, nullptr), 85500000);
    EXPECT_EQ(context.calculate("sum(height)", firstOnly, nullptr), 40000000) << "each list has its own entry";
    // A remembered sum stands though a record changes, until cleared.
    run.sources[0] = record(1, {{"reading1", 1234}, {"height", 100}, {"boron_count", {}}});
    EXPECT_EQ(context.calculate("sum(height)", firstTwo, nullptr), 85500000);
    EXPECT_EQ(context.calculate("sum(height)", run.list, nullptr), 85500000);
    EXPECT_EQ(context.calculate("sum(height)", firstOnly, nullptr), 40000000);
    context.clearAggregates();
    // After clearing, the sum is taken afresh from the changed record: 1 + 45.5 = 46.5.
    EXPECT_EQ(context.calculate("sum(height)", firstTwo, nullptr), 46500000);
}

TEST(FormulaContext, VariableFaults) {
    struct Case {
        std::vector<Variable> variables;
        const char* formula;
        const char* expected;
    };
    // A cycle is reported under the name where the evaluation began, even when it runs through a
    // second variable. Faults inside a variable's expression, whether in parsing or in arithmetic,
    // reach the caller with their own message and without the variable's name.
    const Case cases[] = {
        {{{"a", "a + 1"}}, "a", "Circular variable reference: a"},
        {{{"a", "b * 2"}, {"b", "1 + a"}}, "a", "Circular variable reference: a"},
        {{{"a", "1"}}, "b", "Unknown calculation variable: b"},
        {{{"a", "1 / 0"}}, "a", "Division by zero in calculation."},
        {{{"a", "1 +"}}, "a", "Expected a number, field, variable or parenthesis in calculation."},
    };
    for (const Case& c : cases) {
        ThreeRecords run;
        run.design.variables = c.variables;
        FormulaContext context(run.design, run.list);
        // This call uses a context of its own inside the helper. Only the loop below calls the
        // same context twice, which is what shows that a failed evaluation leaves no half-finished
        // mark behind.
        EXPECT_EQ(run.outcome(c.formula, -1), c.expected) << c.formula;
        // The failure is not remembered: naming it again in the same run
        // fails the same way.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                context.calculate(c.formula, run.list, nullptr);
                ADD_FAILURE() << c.formula << " gave a value";
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), c.expected);
            }
        }
    }
}

TEST(FixedPoint, RoundToStepAndOutOfBoundInputs) {
    struct Case {
        std::int64_t value;
        std::int64_t step;
        std::int64_t expected;
    };
    // Halves move away from zero on both sides: 5000 with step 10000 gives 10000, -5000 gives
    // -10000, and 4999 falls back to 0. A step of 1 leaves the value unchanged.
    const Case cases[] = {
        {2345000, 10000, 2350000}, {2344999, 10000, 2340000}, {5000, 10000, 10000},
        {4999, 10000, 0},          {-5000, 10000, -10000},    {123456, 1, 123456},
        {15, 10, 20},              {-15, 10, -20},            {14, 10, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(pole::invoice::roundToStep(c.value, c.step), c.expected) << c.value;
    // Values from outside the bound are refused rather than wrapped.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::min();
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { pole::invoice::checkedAdd(huge, huge); },
             [&] { pole::invoice::checkedMultiply(huge, 1); },
             [&] { pole::invoice::checkedDivide(huge, -1); },
             [&] { pole::invoice::roundToStep(huge, 10); },
         }) {
        EXPECT_EQ(refusalOf<std::runtime_error>(operation), "Calculation exceeds one billion units.");
    }
}

}  // namespace

namespace {

TEST(FormulaContext, QuietCalculationStopsAtTheFirstBlankField) {
    struct Case {
        const char* formula;
        const char* expected;  // millionths, "missing" or the message
    };
    // Record 2 has no resistance and a height of 45.5.
    const Case cases[] = {
        {"height * 2", "91000000"},
        {"reading1 + 1 / 0", "missing"},
        {"1 / 0 + reading1", "Division by zero in calculation."},
        {"max(reading1, 1 / 0)", "missing"},
        {"round(height, reading1)", "missing"},
        {"-floor(reading1 * 100000 * 100000)", "missing"},
        {"abs(height) + unknown_name", "Unknown calculation variable: unknown_name"},
    };
    ThreeRecords run;
    for (const Case& c : cases) {
        FormulaContext context(run.design, run.list);
        std::string outcome;
        try {
            // An empty optional means that a blank field was met. Other failures still arrive as
            // exceptions, so a caller has to handle both.
            const auto value = context.calculateUnlessMissing(c.formula, run.list, &run.sources[1]);
            outcome = value ? std::to_string(*value) : "missing";
        } catch (const std::exception& e) {
            outcome = e.what();
        }
        EXPECT_EQ(outcome, c.expected) << c.formula;
        // The context is left as loud as it was.
        EXPECT_FALSE(context.metMissingOperand());
        // The same context is used again on purpose: after a quiet calculation, a plain calculate
        // must go back to throwing for a blank field.
        EXPECT_THROW(context.calculate("reading1", run.list, &run.sources[1]), MissingOperand);
    }
}

}  // namespace

namespace {

TEST(FieldValues, KeepsKeysInByteOrderWhateverTheInsertionOrder) {
    // The keys are neither in byte order nor in catalogue order. One of them, resistance_any, is
    // not listed in the catalogue but still has a slot.
    const std::vector<std::string> keys{"weather", "boron_count", "resistance_any", "methods", "date", "vintage",
                                        "class", "township", "reading1"};
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    // Every rotation of the insertion order gives the same container.
    FieldValues first;
    for (std::size_t shift = 0; shift < keys.size(); ++shift) {
        FieldValues values;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Starts at position shift and wraps around, so with nine keys each of them is
            // inserted first once and last once.
            const std::string& key = keys[(i + shift) % keys.size()];
            FieldValue value;
            value.text = key;
            EXPECT_TRUE(values.emplaceSlot(fieldSlot(key), key, value));
        }
        std::vector<std::string> seen;
        for (const auto& [key, value] : values) {
            seen.push_back(key);
            EXPECT_EQ(value.text(), key);
        }
        EXPECT_EQ(seen, sorted);
        for (const std::string& key : keys) EXPECT_EQ(values.at(key).text(), key);
        // The container from the first rotation is kept as the reference that the later ones are
        // compared with. It also serves the checks after the loop.
        if (shift == 0) first = values;
        EXPECT_EQ(values, first);
    }
    FieldValue other;
    other.text = "other";
    // The false result tells the caller that the key was taken; the value passed in is dropped and
    // the old one stays.
    EXPECT_FALSE(first.emplaceSlot(fieldSlot("date"), "date", other));  // never replaces
    EXPECT_EQ(first.at("date").text(), "date");
    FieldValue date;
    date.text = "date";
    EXPECT_EQ(preparedValues({{"date", date}, {"date", other}}).at("date").text(), "date") << "the first of a key kept";
    // The two lookups differ for an absent key: find gives a result that tests false, while at
    // throws.
    EXPECT_FALSE(first.find("height"));
    EXPECT_THROW(first.at("height"), std::out_of_range);
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { first.emplaceSlot(fieldSlot("colour"), "colour", other); }),
              "Unknown invoice field: colour");
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { preparedValues({{"colour", other}}); }),
              "Unknown invoice field: colour");
}

// Each part of a value reads back as it was given, beside values stored
// before and after it in the record's bytes.
TEST(FieldValues, ReadEachPartBackAsGiven) {
    using Members = std::set<std::string, std::less<>>;
    // At 300 bytes this is longer than a single byte could count, so a length stored too narrowly
    // would show up.
    const std::string longText(300, 'n');
    // The parts go by position: text, members, number, yes and present. The cases separate states
    // that are easily merged: absent and present but empty, no answer and an answer of no, "-0" as
    // text beside the number 0, and a value marked as not present that still has content. The
    // literal with the NUL is split in two because "\05" would be read as one octal escape, and
    // its length is given so that the NUL does not end it.
    const std::vector<FieldValue> cases = {
        {},
        {"", {}, std::nullopt, std::nullopt, true},
        {"40.5", {}, 4050, std::nullopt, true},
        {"-0", {}, 0, std::nullopt, true},
        {"1", {}, std::nullopt, true, true},
        {"0", {}, std::nullopt, false, true},
        {longText, {}, std::numeric_limits<std::int64_t>::min(), std::nullopt, true},
        {"", Members{"Partial Excavate", "Sound & Bore", "Visual"}, std::nullopt, std::nullopt, true},
        {"shown", Members{"", "A1", std::string("C\0" "5", 3), longText}, 7, false, false},
    };
    for (const FieldValue& value : cases) {
        // Only the first eight characters are shown, which keeps the long text out of failure
        // messages.
        SCOPED_TRACE(value.text.substr(0, 8) + " / " + std::to_string(value.members.size()));
        const FieldValue before{"before", {}, std::nullopt, std::nullopt, true};
        const FieldValue after{"", Members{"after"}, std::nullopt, std::nullopt, true};
        // The value under test is inserted between two others, so a wrong offset or length would
        // also damage what is read from its neighbours.
        FieldValues values = preparedValues({{"notes", before}, {"construction", value}, {"methods", after}});
        // Shrinking comes before the view is taken, so that the reads below go over the storage as
        // it is afterwards.
        values.shrinkToFit();
        const FieldView view = values.at("construction");
        EXPECT_EQ(view.present(), value.present);
        EXPECT_EQ(view.text(), value.text);
        EXPECT_EQ(view.number(), value.number);
        EXPECT_EQ(view.yes(), value.yes);
        const std::vector<std::string> members(view.members().begin(), view.members().end());
        EXPECT_EQ(members, std::vector<std::string>(value.members.begin(), value.members.end()));
        EXPECT_EQ(view.members().empty(), value.members.empty());
        for (const std::string& member : value.members) EXPECT_TRUE(view.members().contains(member)) << member;
        // Some of these are near misses: "Sound" is only the beginning of a member and "Visual!"
        // is one character longer than another. Others are real members in some cases, such as the
        // empty string in the last one, so the expected answer is taken from the original set.
        for (const char* other : {"", "0", "B", "Sound", "Visual!", "zz"}) {
            EXPECT_EQ(view.members().contains(other), value.members.contains(std::string_view(other))) << other;
        }
        EXPECT_EQ(values.at("notes").text(), "before");
        EXPECT_EQ(*values.at("methods").members().begin(), "after");

        // Equal to the same values stored in another order, unequal when one part differs.
        const FieldValues reversed = preparedValues({{"methods", after}, {"construction", value}, {"notes", before}});
        EXPECT_EQ(reversed, values);
        // Each change alters exactly one part whatever the case holds: an optional that is set
        // gets cleared and an empty one gets filled. The member "B" occurs in none of the cases,
        // so inserting it always makes a difference. Equality that overlooked a part would fail on
        // the matching change.
        for (const std::function<void(FieldValue&)>& change : std::vector<std::function<void(FieldValue&)>>{
                 [](FieldValue& v) { v.present = !v.present; },
                 [](FieldValue& v) { v.text += "x"; },
                 [](FieldValue& v) { v.number = v.number ? std::optional<std::int64_t>() : 1; },
                 [](FieldValue& v) { v.yes = v.yes ? std::optional<bool>() : false; },
                 [](FieldValue& v) { v.members.insert("B"); },
             }) {
            FieldValue changed = value;
            change(changed);
            const FieldValues other = preparedValues({{"notes", before}, {"construction", changed}, {"methods", after}});
            EXPECT_NE(other, values);
        }
    }
}

}  // namespace
