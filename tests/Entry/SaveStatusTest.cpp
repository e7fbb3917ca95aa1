/*
 * Checks the status line shown after a record is saved. By default it works out the expected
 * effective circumference from the original and the two decay fields, and it falls back to a bare
 * "Saved locally." when the original is not a number. When the stored calculator signature still
 * matches the record, the basis of the calculator's result is shown instead.
 */
#include "Entry/SaveStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

pole::Inspection withFields(pole::FieldMap fields) {
    pole::Inspection record;
    record.fields = std::move(fields);
    return record;
}

TEST(SaveStatusTest, ExpectedEffectiveCircumferenceIsOriginalLessBothDecays) {
    struct Case {
        pole::FieldMap fields;
        std::string text;
    };
    const std::string expected = "Saved locally. Expected effective circumference: ";
    // Whole results print without decimals, others with two, and the minus sign survives a zero
    // whole part: 1 less 1.5 gives -0.50. A decay that is not a number, is negative or has three
    // decimals, such as 1.234, is left out of the subtraction, while a blank or unreadable
    // original drops the sentence.
    const Case cases[] = {
        {{{"original", "40"}, {"decay_last", "2.5"}}, expected + "37.50 inches."},
        {{{"original", "40"}}, expected + "40 inches."},
        {{{"original", "3"}, {"decay_this", "5.5"}}, expected + "-2.50 inches."},
        {{{"original", "3"}, {"decay_this", "5"}}, expected + "-2 inches."},
        {{{"original", "1"}, {"decay_this", "1.5"}}, expected + "-0.50 inches."},
        {{{"original", "40.05"}, {"decay_this", "0.04"}}, expected + "40.01 inches."},
        {{{"original", "40"}, {"decay_this", "abc"}, {"decay_last", "-3"}}, expected + "40 inches."},
        {{{"original", "40"}, {"decay_this", "1.234"}}, expected + "40 inches."},
        {{{"original", ""}}, "Saved locally."},
        {{{"original", "forty"}, {"decay_this", "2"}}, "Saved locally."},
        {{}, "Saved locally."},
    };
    for (const Case& c : cases) EXPECT_EQ(pole::savedStatusText(withFields(c.fields)), c.text);
}

TEST(SaveStatusTest, AMatchingCalculatorResultShowsItsBasisInstead) {
    // The signature joins original, effective and disposition with bars; the blank disposition
    // leaves the trailing bar in "40|33|".
    pole::Inspection record = withFields({{"original", "40"},
                                          {"effective", "33"},
                                          {"disposition", ""},
                                          {"effective_basis", "calculator-deduction"},
                                          {"calculator_signature", "40|33|"}});
    EXPECT_EQ(pole::savedStatusText(record),
              "Saved locally. Effective circumference basis: calculator-deduction");

    // The record now reads as "40|34|", which no longer matches the stored signature. The text
    // returns to original less decays: 40, as no decay is entered, and not the edited 34.
    record.fields["effective"] = "34";  // edited by hand since the calculator
    EXPECT_EQ(pole::savedStatusText(record), "Saved locally. Expected effective circumference: 40 inches.");
}

}  // namespace
