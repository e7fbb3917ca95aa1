/*
 * Checks the plain rules behind the invoice designer's preview, without a window: which numbers
 * and customers are accepted, how a line is worded, how a record range is cleaned, and how
 * variables are named and guarded. Each case builds small values in memory, calls one function and
 * compares its result or the exception it throws. The cases share no state, so they can run in any
 * order.
 */
#include "Invoice/designer/DesignerState.h"
#include "Invoice/designer/PreviewOptions.h"
#include "Invoice/designer/VariableList.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace pole::invoice;

TEST(PreviewOptions, InvoiceNumbersThatLetThePreviewThrough) {
    const struct {
        std::string number;
        bool accepted;
    } cases[] = {
        {"INV-1001", true},        {"  7 ", true},          {"", false},
        {"   ", false},            {"A\tB", false},         {std::string("A\x7f"), false},
        {std::string(128, 'x'), true}, {std::string(129, 'x'), false},
        {"Nº 5", true},  // bytes above 127 are text
    };
    for (const auto& row : cases) {
        EXPECT_EQ(invoiceNumberAccepted(row.number), row.accepted) << row.number;
    }
}

TEST(PreviewOptions, TheCustomerNeedsACompleteBillingAddress) {
    const pole::config::Customer complete{"Fenby", "1 Main", std::nullopt, "Alder", "MN", "55001"};
    std::vector<pole::config::Customer> customers{complete};
    customers.push_back({"No zip", "1 Main", "Suite 2", "Alder", "MN", ""});
    customers.push_back({"Blank city", "1 Main", std::nullopt, "  ", "MN", "55001"});
    EXPECT_EQ(invoiceCustomer(customers, "Fenby"), complete) << "the second line is optional";
    // An incomplete address, a name in the wrong case and an unknown name are refused with the
    // same message, so the lookup is exact and case-sensitive.
    for (const char* name : {"No zip", "Blank city", "fenby", "Nobody"}) {
        try {
            invoiceCustomer(customers, name);
            ADD_FAILURE() << name;
        } catch (const std::runtime_error& refusal) {
            EXPECT_STREQ(refusal.what(), "Complete the selected customer's billing address in Customers.xml first.");
        }
    }
}

TEST(PreviewOptions, LineTextsByItemKind) {
    Line unit;
    unit.item.kind = "unit";
    unit.item.cents = 1850;
    // The quantity is a scaled integer: 250 with a scale of 100 is 2.5, shown without a trailing
    // zero, and 2.5 x 1850 cents gives the 4625 cents of the amount.
    unit.quantity = 250;
    unit.quantityScale = 100;
    unit.amount = 4625;
    Line fixed;
    fixed.item.kind = "fixed";
    fixed.amount = 12500;
    Line percentage;
    percentage.item.kind = "percentage";
    // Rates are in hundredths of a percent: 825 is 8.25%, and 16000 x 825 / 10000 = 1320 cents.
    percentage.item.rateBps = 825;
    percentage.basisCents = 16000;
    percentage.amount = 1320;
    EXPECT_EQ(previewLineText(unit), "2.5 x $18.50 = $46.25");
    EXPECT_EQ(previewLineText(fixed), "One-time = $125.00");
    EXPECT_EQ(previewLineText(percentage), "8.25% of $160.00 = $13.20");
}

TEST(PreviewOptions, RecordRangeIsTrimmedAndCheckedBeforeUse) {
    rules::Design design;
    const rules::Design ranged = withRecordRange(design, "  J-7 ", " 2024-03-01", "2024-03-31 ");
    EXPECT_EQ(ranged.job, "J-7");
    EXPECT_EQ(ranged.from, "2024-03-01");
    EXPECT_EQ(ranged.to, "2024-03-31");
    // A range that ends before it starts and a month of 13 are both invalid arguments, even with
    // the job left blank.
    EXPECT_THROW(withRecordRange(design, "", "2024-04-01", "2024-03-01"), std::invalid_argument);
    EXPECT_THROW(withRecordRange(design, "", "2024-13-01", ""), std::invalid_argument);
    EXPECT_EQ(withRecordRange(design, "", "", "").job, "") << "blank means every job and day";
}

TEST(VariableList, NewNamesStartAfterTheCountAndSkipTakenOnes) {
    const struct {
        std::vector<std::string> names;
        std::string next;
    } cases[] = {
        {{}, "variable_1"},
        {{"variable_2", "x"}, "variable_3"},
        {{"a", "variable_3"}, "variable_4"},
        {{"variable_2", "variable_3", "variable_4"}, "variable_5"},
        {{"variable_1"}, "variable_2"},
    };
    for (const auto& row : cases) {
        std::vector<rules::Variable> variables;
        for (const std::string& name : row.names) variables.push_back({name, "1"});
        EXPECT_EQ(nextVariableName(variables), row.next);
    }
}

TEST(VariableList, ItemsThatUseAVariableKeepIt) {
    rules::Design design;
    design.id = "{0E0A7C55-9D43-4C5B-8E5E-2E2C3F1D0A11}";
    design.layout = classicTemplate();
    design.variables = {{"crew_factor", "1.5"}};
    EXPECT_NO_THROW(checkVariables(design, {}));
    // Names that differ only in case count as duplicates.
    EXPECT_THROW(checkVariables(design, {{"Rate", "1"}, {"rate", "2"}}), std::invalid_argument);
    // Each of these expressions needs the other's value, so neither could be worked out.
    EXPECT_THROW(checkVariables(design, {{"a", "b"}, {"b", "a"}}), std::invalid_argument);

    rules::Charge uses;
    uses.id = "u";
    uses.description = "Crew";
    uses.kind = "unit";
    uses.reducer = "formula";
    uses.expression = "crew_factor * 2";
    design.items = {uses};
    EXPECT_NO_THROW(checkVariables(design, design.variables));
    EXPECT_THROW(checkVariables(design, {}), std::invalid_argument) << "the item's formula names it";
    // Renaming is refused like removal, because the item's expression still says crew_factor.
    EXPECT_THROW(checkVariables(design, {{"crew_size", "1.5"}}), std::invalid_argument);
}

}  // namespace
