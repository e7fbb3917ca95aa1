/*
 * Exercises the rules behind an invoice item editor as plain function calls on values, with no
 * window involved. A filled-in form is read back into a charge, list positions are turned into
 * stored names and back, and typed prices, branch edits and formula insertions are applied and
 * compared with expected results. Most tests run a table of cases through one function and label
 * failures with the row's name or input. The tests share no mutable state, so they can run in any
 * order, though within the branch test each step builds on the list left by the previous one.
 */
#include "Invoice/designer/ConditionBuilder.h"
#include "Invoice/designer/ItemEditing.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace designer = pole::invoice::designer;
using designer::ItemForm;
using pole::invoice::designer::makeCondition;
using pole::invoice::rules::Branch;
using pole::invoice::rules::Charge;
using pole::invoice::rules::Condition;

// Fills nearly every field with a value that differs from the form's, so anything wrongly carried
// over from the stored item shows up in the read-back. The stored "height" sum field and "count"
// expression, for instance, must vanish when the chosen calculation does not use them.
Charge storedItem() {
    Charge item;
    item.id = "{ITEM}";
    item.description = "Old";
    item.cents = 4500;
    item.rateBps = 825;
    item.include = Condition("all", {makeCondition("disposition", "equals", "REJECT")});
    item.exclude = Condition("any", {makeCondition("estimated", "equals", "true")});
    item.expression = "count";
    item.sumFields = {"height"};
    item.percentageItems = {"{A}"};
    item.branches = {{"Old", Condition("all", {}), "2"}};
    return item;
}

// Fills all the optional parts at once, whatever the charge type, so the read-back has to do the
// dropping. The texts are padded with spaces, tabs and line breaks to show that description,
// formula, branch label and branch expression are all trimmed.
ItemForm formWithEverything() {
    ItemForm form;
    form.description = " \t Ground line\r\n";
    form.tickedEarlierItems = {"{A}", "{C}"};
    form.tickedSumFields = {"guy_markers", "height"};
    form.include = Condition("all", {makeCondition("job", "equals", "J-100")});
    form.exclude = Condition("any", {});
    form.formula = "\n sum(guy_markers) \t";
    form.branches = {{"  Big ", makeCondition("height", "at-least", "40"), " 2 * guy_markers\n"}};
    return form;
}

// The read-back keeps only what the chosen kind and calculation use.
TEST(ItemEditorRules, ReadBackKeepsWhatTheChoicesUse) {
    struct Case {
        const char* name;
        int chargeType;
        int calculation;
        int base;
        const char* kind;
        const char* reducer;
        std::vector<std::string> sumFields;
        std::string expression;
        std::size_t branches;
        std::vector<std::string> percentageItems;
        // When false, include and exclude must still equal the stored item's conditions: they are
        // neither taken from the form nor cleared.
        bool rulesFromForm;
    };
    // The three numbers are list positions for charge type, calculation and percentage base. In
    // the last row none of them exists: the charge type falls back to the first entry, "unit", but
    // the calculation falls back to the last, "record-formula", which is why a formula and one
    // branch survive there.
    const std::vector<Case> cases{
        {"count", 0, 0, 0, "unit", "count", {}, "", 0, {}, true},
        {"sum", 0, 1, 1, "unit", "sum", {"guy_markers", "height"}, "", 0, {}, true},
        {"formula drops branches", 0, 2, 0, "unit", "formula", {}, "sum(guy_markers)", 0, {}, true},
        {"per record", 0, 3, 0, "unit", "record-formula", {}, "sum(guy_markers)", 1, {}, true},
        {"fixed keeps stored rules", 1, 2, 1, "fixed", "formula", {}, "sum(guy_markers)", 0, {}, false},
        {"percentage of chosen items", 2, 0, 1, "percentage", "count", {}, "", 0, {"{A}", "{C}"}, false},
        {"percentage of taxable items", 2, 0, 0, "percentage", "count", {}, "", 0, {}, false},
        {"unknown indexes", 7, 9, 5, "unit", "record-formula", {}, "sum(guy_markers)", 1, {}, true},
    };
    const Charge base = storedItem();
    for (const Case& c : cases) {
        ItemForm form = formWithEverything();
        form.chargeType = c.chargeType;
        form.calculation = c.calculation;
        form.percentageBase = c.base;
        // The stored item is passed along because the form in this test sets no id, amount or
        // rate; those three must come through from it unchanged.
        const Charge item = designer::readItem(form, base);
        EXPECT_EQ(item.id, "{ITEM}") << c.name;
        EXPECT_EQ(item.cents, 4500) << c.name;
        EXPECT_EQ(item.rateBps, 825) << c.name;
        EXPECT_EQ(item.description, "Ground line") << c.name;
        EXPECT_EQ(item.kind, c.kind) << c.name;
        EXPECT_EQ(item.reducer, c.reducer) << c.name;
        EXPECT_EQ(item.sumFields, c.sumFields) << c.name;
        EXPECT_EQ(item.expression, c.expression) << c.name;
        EXPECT_EQ(item.percentageItems, c.percentageItems) << c.name;
        // This check must be fatal, since the next step indexes the first branch. A failure here
        // ends the whole test, so later rows do not run.
        ASSERT_EQ(item.branches.size(), c.branches) << c.name;
        if (c.branches == 1) {
            EXPECT_EQ(item.branches[0], (Branch{"Big", makeCondition("height", "at-least", "40"), "2 * guy_markers"}));
        }
        EXPECT_EQ(item.include, c.rulesFromForm ? form.include : base.include) << c.name;
        EXPECT_EQ(item.exclude, c.rulesFromForm ? form.exclude : base.exclude) << c.name;
    }
    // A description made only of whitespace ends up empty; it does not fall back to the stored
    // "Old".
    ItemForm blank;
    blank.description = " \r\n\t ";
    EXPECT_EQ(designer::readItem(blank, base).description, "");
}

TEST(ItemEditorRules, ChoiceListsMapToItemValues) {
    EXPECT_EQ(designer::chargeTypeIndex("percentage"), 2);
    // Unknown names map to position 0, the same entry the editor would show first.
    EXPECT_EQ(designer::chargeTypeIndex("bogus"), 0);
    EXPECT_EQ(designer::percentageBaseIndex("selected"), 1);
    EXPECT_EQ(designer::percentageBaseIndex(""), 0);
    EXPECT_EQ(designer::calculationIndex("record-formula"), 3);
    EXPECT_EQ(designer::calculationIndex("avg"), 0);
    EXPECT_EQ(designer::kindAt(-1), "unit");
    EXPECT_EQ(designer::percentageBaseAt(2), "taxable");
    // Out-of-range positions do not all fall back the same way: kind gives its first entry, while
    // reducer gives its last. An unknown reducer name therefore becomes 0, yet position -1 becomes
    // "record-formula".
    EXPECT_EQ(designer::reducerAt(-1), "record-formula");
}

TEST(ItemEditorRules, SectionsFollowTheChoices) {
    using S = designer::ItemSections;
    // Packs the flags into a list so that one comparison covers all seven. The expected lists
    // below depend on this order, so a flag added or moved here must be added or moved in each of
    // them.
    const auto shown = [](int k, int m, int b) {
        const S s = designer::visibleSections(k, m, b);
        return std::vector<bool>{s.sumFields, s.formula, s.branches, s.rules, s.taxable, s.percentage, s.earlierItems};
    };
    // The percentage base is 1 here, yet the earlier items stay hidden, because that base counts
    // only for a percentage charge.
    EXPECT_EQ(shown(0, 0, 1), (std::vector<bool>{false, false, false, true, true, false, false}));
    EXPECT_EQ(shown(0, 1, 0), (std::vector<bool>{true, false, false, true, true, false, false}));
    EXPECT_EQ(shown(0, 2, 0), (std::vector<bool>{false, true, false, true, true, false, false}));
    EXPECT_EQ(shown(0, 3, 0), (std::vector<bool>{false, true, true, true, true, false, false}));
    // A fixed charge hides the formula and branches even with calculation 3 chosen. Hiding is
    // separate from read-back, which still keeps the formula of a fixed item.
    EXPECT_EQ(shown(1, 3, 1), (std::vector<bool>{false, false, false, false, true, false, false}));
    EXPECT_EQ(shown(2, 1, 0), (std::vector<bool>{false, false, false, false, false, true, false}));
    EXPECT_EQ(shown(2, 1, 1), (std::vector<bool>{false, false, false, false, false, true, true}));
    EXPECT_EQ(designer::modeHint(1, 0), "");
    EXPECT_EQ(designer::modeHint(0, 0),
              "Each matching record contributes one unit; the same record is counted only once per item.");
}

TEST(ItemEditorRules, PriceAndRateEntry) {
    struct Case {
        const char* kind;
        std::int64_t stored;
        const char* entered;
        const char* error;  // empty: accepted
        // The function's return value: false when the entry equals what is already stored, as with
        // "1234.56" against 123456 cents.
        bool changed;
        std::int64_t after;
    };
    const char* amountRefusal = "Enter a nonnegative amount or percentage with up to two decimal places.";
    const char* rateRefusal = "Percentage rates cannot exceed 1000%.";
    // Amounts are held in cents and rates in hundredths of a percent, so "99.5" becomes 9950 and
    // "12.5" becomes 1250. Both upper limits are inclusive: 1000000 and 1000 pass, while one
    // hundredth more is refused. Text that is no number gets the amount message even for a rate.
    const std::vector<Case> cases{
        {"unit", 123456, "99.5", "", true, 9950},
        {"fixed", 123456, "1234.56", "", false, 123456},
        {"unit", 5, "0", "", true, 0},
        {"unit", 0, "1000000", "", true, 100000000},
        {"unit", 0, "1000000.01", amountRefusal, false, 0},
        {"unit", 0, "-1", amountRefusal, false, 0},
        {"unit", 0, "1.234", amountRefusal, false, 0},
        {"unit", 0, "", amountRefusal, false, 0},
        {"unit", 0, "12,50", amountRefusal, false, 0},
        {"percentage", 1250, "1000", "", true, 100000},
        {"percentage", 1250, "1000.01", rateRefusal, false, 1250},
        {"percentage", 1250, "12.5", "", false, 1250},
        {"percentage", 1250, "abc", amountRefusal, false, 1250},
    };
    for (const Case& c : cases) {
        Charge item;
        item.kind = c.kind;
        // The kind decides which of the two fields the entry belongs to. The other is set to 777
        // so that a write to the wrong field is noticed.
        const bool rate = std::string(c.kind) == "percentage";
        (rate ? item.rateBps : item.cents) = c.stored;
        (rate ? item.cents : item.rateBps) = 777;
        const std::string label = std::string(c.kind) + " " + c.entered;
        if (*c.error) {
            try {
                designer::storePriceEntry(item, c.entered);
                // Reached only if nothing was thrown. It records a failure without stopping, so
                // the remaining rows still run.
                ADD_FAILURE() << label << " was accepted";
            } catch (const std::runtime_error& refusal) {
                EXPECT_STREQ(refusal.what(), c.error) << label;
            }
        } else {
            EXPECT_EQ(designer::storePriceEntry(item, c.entered), c.changed) << label;
        }
        // Checked after refusals too: a refused entry must leave the stored value as it was, so
        // those rows repeat it as the expected result.
        EXPECT_EQ(rate ? item.rateBps : item.cents, c.after) << label;
        EXPECT_EQ(rate ? item.cents : item.rateBps, 777) << label << ": the other value changed";
    }

    Charge amount;
    amount.kind = "fixed";
    amount.cents = 123456;
    amount.rateBps = 1250;
    EXPECT_EQ(designer::priceEntryTitle(amount), "Amount ($)");
    // The text offered for editing has no dollar sign or thousands comma, unlike the display text
    // below. The comma matters because the parser refuses it, so a grouped amount could not be
    // entered again unchanged.
    EXPECT_EQ(designer::priceEntryText(amount), "1234.56");
    EXPECT_EQ(designer::priceText(amount, 1), "$1,234.56");
    // The list switched to a percentage shows the stored rate.
    EXPECT_EQ(designer::priceText(amount, 2), "12.50%");
    EXPECT_EQ(designer::priceCaption(2), "Rate (%)");
    EXPECT_EQ(designer::priceCaption(0), "Amount ($)");
    // Only the kind changes; title and text then switch to the rate, since amount and rate are
    // stored side by side.
    amount.kind = "percentage";
    EXPECT_EQ(designer::priceEntryTitle(amount), "Percentage rate (%)");
    EXPECT_EQ(designer::priceEntryText(amount), "12.50");
}

TEST(ItemEditorRules, MoneyTextToCents) {
    struct Case {
        std::string text;
        std::optional<int> cents;
    };
    // A digit may be missing on either side of the point, so "12." is 1200 and ".5" is 50, but a
    // lone point is refused. Spaces are not trimmed here: " 1" gives no value.
    const Case cases[] = {
        {"12.3", 1230},  {"12.", 1200},        {".5", 50},           {"0", 0},          {"1000000", 100000000},
        {".", std::nullopt}, {"1.2.3", std::nullopt}, {"1.234", std::nullopt}, {"", std::nullopt},
        {"1000000.01", std::nullopt}, {"1000001", std::nullopt}, {"-1", std::nullopt}, {"1,5", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(designer::parseCents(c.text), c.cents) << c.text;
}

// The price keypad takes seven digits before the point and two after, and
// judges a typed text as the price rules do.
TEST(ItemEditorRules, PriceKeypad) {
    const pole::KeypadEntry entry = designer::priceKeypad("12.50", "Amount ($)");
    EXPECT_EQ(entry.title, "Amount ($)");
    EXPECT_EQ(entry.text, "12.50");
    // Seven digits are needed to type 1000000, but they also allow 1000001, so the digit count
    // cannot replace the range check tested below.
    EXPECT_EQ(entry.wholeDigits, 7);
    EXPECT_EQ(entry.decimals, 2);
    EXPECT_TRUE(entry.caption.isEmpty());
    using pole::KeypadVerdict;
    struct Case {
        const char* text;
        KeypadVerdict verdict;
    };
    // The verdict separates text that is too large from text that yields no value yet, a
    // difference the parser's empty result does not show.
    const Case cases[] = {
        {"1000000", KeypadVerdict::Acceptable},
        {"1000000.00", KeypadVerdict::Acceptable},
        {"1000000.01", KeypadVerdict::OutOfRange},
        {"1000001", KeypadVerdict::OutOfRange},
        {"99999999999", KeypadVerdict::Incomplete},  // beyond int: no value, not caught as too large
        {".5", KeypadVerdict::Acceptable},
        {"0.", KeypadVerdict::Acceptable},
        {"", KeypadVerdict::Incomplete},
    };
    for (const Case& c : cases) EXPECT_EQ(pole::verdictOf(entry, c.text), c.verdict) << c.text;
}

TEST(ItemEditorRules, BranchRequests) {
    Charge item;
    // Adds up to the limit and checks the size at each step. The fixed position 31 and the message
    // below tie this test to a limit of 32.
    for (std::size_t n = 1; n <= designer::maxBranches; ++n) {
        designer::applyBranchRequest(item, designer::AddBranch, 0);
        ASSERT_EQ(item.branches.size(), n);
    }
    EXPECT_EQ(item.branches[0].label, "Branch 1");
    EXPECT_EQ(item.branches[31].label, "Branch 32");
    EXPECT_EQ(item.branches[0].expression, "1");
    EXPECT_EQ(item.branches[0].condition, Condition("all", {makeCondition("disposition", "equals", "REJECT")}));
    try {
        designer::applyBranchRequest(item, designer::AddBranch, 0);
        ADD_FAILURE() << "a 33rd branch was added";
    } catch (const std::runtime_error& refusal) {
        EXPECT_STREQ(refusal.what(), "Maximum 32 conditional branches per item.");
    }
    // The refused addition must leave the list untouched.
    EXPECT_EQ(item.branches.size(), 32u);

    // Drops the seven characters of "Branch " and joins what is left, so the order reads as
    // "1,2,3,". A label shorter than seven characters would make substr throw.
    const auto labels = [&item] {
        std::string text;
        for (const Branch& branch : item.branches) text += branch.label.substr(7) + ",";
        return text;
    };
    item.branches.resize(3);
    designer::applyBranchRequest(item, designer::MoveBranchUp, 0);  // the first cannot move up
    designer::applyBranchRequest(item, designer::MoveBranchDown, 2);  // nor the last down
    // Position 3 is one past the end of three branches; the request is ignored and does not throw.
    designer::applyBranchRequest(item, designer::RemoveBranch, 3);
    EXPECT_EQ(labels(), "1,2,3,");
    designer::applyBranchRequest(item, designer::MoveBranchDown, 0);
    EXPECT_EQ(labels(), "2,1,3,");
    designer::applyBranchRequest(item, designer::MoveBranchUp, 2);
    EXPECT_EQ(labels(), "2,3,1,");
    // Removes the branch now in the middle, labelled 3. Labels travel with their branches and are
    // not renumbered, so "2,1," remains.
    designer::applyBranchRequest(item, designer::RemoveBranch, 1);
    EXPECT_EQ(labels(), "2,1,");

    EXPECT_EQ(designer::branchHeader("Wet", 0), "IF: Wet");
    // An empty label is replaced by the position counted from one, so position 2 reads "Branch 3".
    EXPECT_EQ(designer::branchHeader("", 2), "ELSE IF: Branch 3");
}

TEST(ItemEditorRules, FormulaInsertion) {
    pole::invoice::rules::Design design;
    design.variables = {{"crew", "2"}};
    const std::vector<designer::Insertion> entries = designer::insertions(design);
    // One entry for the record count, one for each numeric field and one for the single variable,
    // in that order. The check is fatal because the entries are indexed next.
    ASSERT_EQ(entries.size(), 1 + designer::numericFields().size() + 1);
    EXPECT_EQ(entries.front().label, "Matching record count");
    EXPECT_EQ(designer::insertionText(entries.front(), 2), "count");
    EXPECT_EQ(entries[1].label, "Boron Rods");
    // Calculation 2 works on the whole set of records, so a field is wrapped in sum(); calculation
    // 3 works per record and takes the bare field name.
    EXPECT_EQ(designer::insertionText(entries[1], 2), "sum(boron_count)");
    EXPECT_EQ(designer::insertionText(entries[1], 3), "boron_count");
    EXPECT_EQ(entries.back().label, "Variable: crew");
    EXPECT_EQ(designer::insertionText(entries.back(), 2), "crew");

    struct Case {
        std::int64_t start;
        std::size_t length;
        std::u16string after;
        std::size_t cursor;
    };
    // The text has nine characters. Start -3 is pulled to 0 and 99 to 9, the end; length 50 from
    // position 8 is cut to the one character left. The cursor lands just after the inserted text,
    // so start 5 gives 6.
    const std::vector<Case> cases{
        {0, 0, u"xcount + 1", 1}, {5, 0, u"countx + 1", 6}, {0, 5, u"x + 1", 1},
        {-3, 2, u"xunt + 1", 1},  {99, 4, u"count + 1x", 10}, {8, 50, u"count + x", 9},
    };
    for (const Case& c : cases) {
        const auto [after, cursor] = designer::insertText(u"count + 1", c.start, c.length, u"x");
        EXPECT_EQ(after, c.after) << c.start << "," << c.length;
        EXPECT_EQ(cursor, c.cursor) << c.start << "," << c.length;
    }
    // Between its bounds the width follows the argument, here 64 less than 390; outside them it
    // stops at 960 and 240, even when 240 exceeds the argument of 200.
    EXPECT_EQ(designer::itemDialogMinWidth(390), 326);
    EXPECT_EQ(designer::itemDialogMinWidth(2000), 960);
    EXPECT_EQ(designer::itemDialogMinWidth(200), 240);
    EXPECT_EQ(designer::itemContentMaxHeight(300), 180);
    EXPECT_EQ(designer::itemContentMaxHeight(800), 580);
}

}  // namespace
