/*
 * Drives the designer's variables dialog through its widgets, as a person would with mouse and
 * keyboard. Each test opens a design, changes rows in the dialog, then accepts or cancels. The
 * outcome is read by opening the dialog a second time, so what is compared is what the template
 * kept and not what the first dialog still displayed.
 */
#include "DesignerFixture.h"

namespace norv::test::designer {
namespace {

using pole::invoice::rules::Design;
using pole::invoice::rules::Variable;

class VariablesDialogTest : public DesignerTest {
protected:
    // With the item, the design has a formula that uses crew_factor, which is what makes removing
    // that variable a refused change. Without it, variables can come and go freely.
    void openWith(std::vector<Variable> variables, bool withItem) {
        Design design;
        design.id = pole::invoice::newId();
        design.label = "Variables";
        design.variables = std::move(variables);
        if (withItem) {
            pole::invoice::rules::Charge crew;
            crew.id = "crew";
            crew.description = "Crew time";
            crew.kind = "unit";
            crew.reducer = "formula";
            crew.expression = "crew_factor * 2";
            design.items.push_back(crew);
        }
        // A failed ASSERT leaves only this helper, not the calling test; the test stops at its own
        // check of the dialog pointer.
        ASSERT_TRUE(designer->open(design, false));
    }
    ContentDialog* openVariables() {
        click("Variables");
        return waitForDialog("Invoice variables");
    }
    // The name and formula boxes of each row, in order.
    std::vector<QLineEdit*> boxes(ContentDialog* dialog, const QString& caption) {
        // Lets pending events run first, so that rows just added or removed are laid out before
        // their positions are read.
        QCoreApplication::processEvents();
        std::vector<QLineEdit*> found;
        for (QLineEdit* box : dialog->findChildren<QLineEdit*>()) {
            // Skips boxes that are hidden, so the result has only rows a person can see.
            if (box->isVisible() && box->accessibleName() == caption) found.push_back(box);
        }
        // findChildren promises no order on screen, so the boxes are sorted by their height within
        // the dialog. Index i in the name list and in the formula list then means the same row.
        std::sort(found.begin(), found.end(), [dialog](QLineEdit* a, QLineEdit* b) {
            return a->mapTo(dialog, QPoint()).y() < b->mapTo(dialog, QPoint()).y();
        });
        return found;
    }
    QString error(ContentDialog* dialog) {
        auto* line = dialog->findChild<QLabel*>(QStringLiteral("variablesError"));
        // Gives a missing line a text of its own, so it is not mistaken for an empty error.
        return line ? line->text() : QStringLiteral("(no error line)");
    }
    // The template's variables as the dialog shows them when it opens again;
    // it is cancelled.
    std::vector<Variable> shown() {
        std::vector<Variable> result;
        ContentDialog* dialog = openVariables();
        if (!dialog) return result;
        const std::vector<QLineEdit*> nameBoxes = boxes(dialog, "Name");
        const std::vector<QLineEdit*> formulas = boxes(dialog, "Value or formula");
        EXPECT_EQ(nameBoxes.size(), formulas.size());
        // Stops at the shorter list, so a mismatch is reported by the check above without reading
        // past the end.
        for (std::size_t i = 0; i < std::min(nameBoxes.size(), formulas.size()); ++i)
            result.push_back({nameBoxes[i]->text().toStdString(), formulas[i]->text().toStdString()});
        // Closing by Cancel keeps this look at the variables from becoming an edit, so it can be
        // used before undo and save states are checked.
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        waitForNoDialog();
        return result;
    }
    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const Variable& variable : shown()) result.push_back(variable.name);
        return result;
    }
};

TEST_F(VariablesDialogTest, AddedRenamedAndAcceptedAsOneEdit) {
    openWith({{"variable_2", "3"}, {"x", "4"}}, false);
    ContentDialog* dialog = openVariables();
    ASSERT_NE(dialog, nullptr);
    driving::click(dialog, "+ Add variable");
    std::vector<QLineEdit*> nameBoxes = boxes(dialog, "Name");
    ASSERT_EQ(nameBoxes.size(), 3u);
    // Two variables exist, so the new one gets number 3, which also avoids the name variable_2
    // already in use.
    EXPECT_EQ(nameBoxes[2]->text(), "variable_3") << "counting starts after the variables there are";
    EXPECT_EQ(boxes(dialog, "Value or formula")[2]->text(), "1");
    retype(nameBoxes[2], "  crew_factor  ");
    retype(boxes(dialog, "Value or formula")[2], " 1.5 ");
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    waitForNoDialog();
    // Adding the row, renaming it and changing its formula happen inside the dialog; accepting it
    // makes them a single undo step.
    EXPECT_EQ(undoSteps(), 1u);
    const std::vector<Variable> variables = shown();
    ASSERT_EQ(variables.size(), 3u);
    EXPECT_EQ(variables[0].name, "variable_2");
    EXPECT_EQ(variables[1].name, "x");
    EXPECT_EQ(variables[2].name, "crew_factor") << "names are trimmed";
    EXPECT_EQ(variables[2].expression, " 1.5 ") << "formulas keep their spaces";
    EXPECT_EQ(stateLine(), "Unsaved");
}

// Accepting is refused twice for different reasons, and the dialog stays open each time so the
// entries can be corrected. Cancelling afterwards must drop all of it, the removed variable
// included.
TEST_F(VariablesDialogTest, RefusalsKeepTheDialogOpenAndCancelKeepsTheTemplate) {
    openWith({{"crew_factor", "1.5"}}, true);
    ContentDialog* dialog = openVariables();
    ASSERT_NE(dialog, nullptr);
    driving::click(dialog, "Remove");
    EXPECT_TRUE(boxes(dialog, "Name").empty());
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible()) << "the item's formula still names the variable";
    EXPECT_FALSE(error(dialog).isEmpty());

    driving::click(dialog, "+ Add variable");
    driving::click(dialog, "+ Add variable");
    // The boxes are fetched again after each change of rows, since the earlier list may hold boxes
    // that are gone.
    std::vector<QLineEdit*> nameBoxes = boxes(dialog, "Name");
    ASSERT_EQ(nameBoxes.size(), 2u);
    // The two names differ only in case, and that is enough to count as a duplicate.
    retype(nameBoxes[0], "Rate");
    retype(nameBoxes[1], "rate");
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(error(dialog), "Variable names must be unique identifiers and cannot reuse a field/function name.");

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    waitForNoDialog();
    EXPECT_NE(named<QListWidget>(window.get(), "Invoice items"), nullptr) << "the editor is shown again";
    EXPECT_FALSE(enabled("Undo"));
    EXPECT_FALSE(designer->holdsClose()) << "nothing unsaved";
    // crew_factor was removed in the dialog but is still in the template, because nothing was
    // accepted.
    EXPECT_EQ(names(), std::vector<std::string>{"crew_factor"});
}

TEST_F(VariablesDialogTest, AtMostThirtyTwoVariables) {
    std::vector<Variable> many;
    // Starts one below the limit: 31 variables, and the single click on add reaches 32.
    for (int i = 0; i < 31; ++i) many.push_back({"v" + std::to_string(i), "1"});
    openWith(many, false);
    ContentDialog* dialog = openVariables();
    ASSERT_NE(dialog, nullptr);
    QPushButton* add = named<QPushButton>(dialog, "+ Add variable");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());
    driving::click(dialog, "+ Add variable");
    EXPECT_FALSE(add->isEnabled()) << "32 variables take no more";
    driving::click(dialog, "Remove");
    // Going back to 31 rows makes room again, so the button follows the current count.
    EXPECT_TRUE(add->isEnabled());
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    waitForNoDialog();
    EXPECT_EQ(shown().size(), 31u);
}

}  // namespace
}  // namespace norv::test::designer
