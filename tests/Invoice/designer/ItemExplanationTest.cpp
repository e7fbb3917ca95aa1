/*
 * Checks how one line of a calculated invoice is explained record by record, first as text from
 * explainLine and then in the dialog that shows that text. The first test calculates an invoice
 * from records that went through a database, while the others fill in a Calculation by hand. In
 * both, a contribution names its record by an index into the calculation's sources, so a hand-made
 * calculation has to fill the two lists in step.
 */
#include "Invoice/designer/ItemExplanation.h"

#include "Invoice/designer/ui/ExplanationDialog.h"
#include "InvoiceRules/RuleMatching.h"
#include "PreparedValues.h"
#include "Records/Database.h"
#include "TestSupport.h"
#include "documents/InvoiceFixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

using namespace pole::invoice;
using norv::test::preparedValues;
using rules::Condition;
namespace fs = std::filesystem;

// The fixture records saved in a real database and read back as the
// preview reads them, with one more completed record that has no method.
std::vector<pole::Inspection> savedRecords(const fs::path& file) {
    auto records = norv::test::fixtureRecords();
    pole::Inspection blank = records[1];
    blank.pole_number = "P-105";
    blank.inspection_methods.clear();
    blank.notes.clear();
    // The blank record goes to the front and the loop below saves from back to front, so it is
    // created last.
    records.insert(records.begin(), blank);
    std::string completed;
    {
        // This scope closes the database before the status is updated in the file from outside;
        // the file is then opened again for reading.
        pole::Database database(file, "Pat Lee", "Eastern Standard Time", false);
        for (auto record = records.rbegin(); record != records.rend(); ++record) {
            // The fixture's own id gives way to the one from the database, so that the save and
            // the update below both name the row just created.
            record->id = database.createInspection().id;
            database.saveInspection(*record);
            if (record->status == pole::InspectionStatus::Completed) {
                // Puts a comma before each id but the first: ids 2 and 4 give "2,4" for the IN
                // clause.
                completed += (completed.empty() ? "" : ",") + std::to_string(record->id);
            }
        }
    }
    // Completed as a finished inspection is stored, without the checks of
    // the entry screens.
    norv::test::sqlite(file, "UPDATE inspections SET status='Completed' WHERE id IN(" + completed + ");");
    return pole::Database(file, "Pat Lee", "Eastern Standard Time", false).searchInspections("");
}

std::vector<std::string> headings(const ItemExplanation& explanation) {
    std::vector<std::string> texts;
    for (const auto& record : explanation.records) texts.push_back(record.heading);
    return texts;
}

class ItemExplanationTest : public ::testing::Test {
protected:
    // Saves the records anew at each call, so a second call in one test would add them to the same
    // file again.
    Calculation run(rules::Design design) {
        return calculateInvoice(design, savedRecords(dir / "inspections.sqlite3"), norv::test::fixtureCustomer(),
                                19786, "INV-1001");
    }
    norv::test::TempDir dir;
};

TEST_F(ItemExplanationTest, ListsEachRecordWithItsStatusAndValues) {
    rules::Design design = norv::test::fixtureDesign(false);
    // Record 1 matches both rules: the exclude rule wins.
    design.items[0].exclude = Condition("any", {Condition::leaf("contains", "notes", "copy")});
    const Calculation calculation = run(design);

    const ItemExplanation bore = explainLine(calculation, 0);
    EXPECT_EQ(bore.title, "Sound & bore inspection");
    EXPECT_EQ(bore.quantity, "Quantity 1 - $18.50");
    EXPECT_EQ(bore.rules, "Include: " + ruleSummary(design.items[0].include) + "\nExclude: " +
                              ruleSummary(design.items[0].exclude));
    EXPECT_EQ(bore.formula, "");
    EXPECT_EQ(bore.notice, "");
    std::vector<std::string> expected;
    // The expected headings follow the order of the contributions, so the explanation must keep
    // that order too. Ids come from the database and are looked up through the source instead of
    // being written out. at() throws for a pole that is not in the table, so an unforeseen record
    // fails the test.
    for (const Contribution& c : calculation.lines[0].contributions) {
        const rules::Source& source = calculation.sources[c.source];
        const std::map<std::string, std::string> status = {{"P-101", "Excluded - Units 0"},
                                                           {"P-102", "No match - Units 0"},
                                                           {"P-103", "Included - Units 1"},
                                                           {"P-105", "Missing rule data - Units 0"}};
        expected.push_back("Record " + std::to_string(source.id) + " - Pole " + source.pole + "\n" +
                           status.at(source.pole));
    }
    EXPECT_EQ(headings(bore), expected);
    ASSERT_EQ(expected.size(), 4u);  // the draft is no source

    // Values in key order ("methods" before "notes"), members joined, blanks marked.
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> uuids;
    for (std::size_t i = 0; i < bore.records.size(); ++i) {
        // Entry i of the explanation belongs to contribution i, which leads to its source. Keying
        // by pole frees the checks below from the order.
        const rules::Source& source = calculation.sources[calculation.lines[0].contributions[i].source];
        values[source.pole] = bore.records[i].values;
        uuids[source.pole] = source.uuid;
        EXPECT_FALSE(source.uuid.empty());
    }
    // The tab and the characters &, < and > come through unescaped, and each field ends its own
    // line, the last one included.
    EXPECT_EQ(values["P-103"], "UUID: " + uuids["P-103"] +
                                   "\nInspection Method: Partial Excavate, Sound & Bore\nComments: Tab\there & <there>\n");
    EXPECT_EQ(values["P-101"], "UUID: " + uuids["P-101"] + "\nInspection Method: Sound & Bore\nComments: copy\n");
    EXPECT_EQ(values["P-105"], "UUID: " + uuids["P-105"] + "\nInspection Method: (missing)\nComments: (missing)\n");

    // A fixed line has no records: only its quantity and default rules.
    const ItemExplanation trip = explainLine(calculation, 1);
    EXPECT_EQ(trip.quantity, "Quantity 1 - $125.00");
    EXPECT_EQ(trip.rules, "Include: All records\nExclude: No records");
    EXPECT_TRUE(trip.records.empty());
    EXPECT_THROW(explainLine(calculation, 3), std::out_of_range);
}

// Builds a formula line with one record more than the details show: 201 records give 200 entries
// and a notice. Nothing is calculated here, so the quantity need not agree with the expression.
TEST_F(ItemExplanationTest, FormulaItemsAndLongLines) {
    Calculation calculation;
    calculation.lines.resize(1);
    Line& line = calculation.lines[0];
    line.item.description = "Poles";
    line.item.reducer = "formula";
    line.item.expression = "count(height) * 2";
    line.quantity = 402;
    // The scale divides the quantity, so 402 / 100 is shown as 4.02. The amount is in cents: 4020
    // reads $40.20.
    line.quantityScale = 100;
    line.amount = 4020;
    for (std::int64_t i = 0; i < 201; ++i) {
        rules::Source source;
        source.id = i + 1;
        source.pole = "P" + std::to_string(i);
        source.values = preparedValues({{"height", rules::FieldValue{"40", {}, 4000, std::nullopt, true}}});
        calculation.sources.push_back(source);
        // Even positions match and odd ones do not. Position 7 is odd and lacks rule data as well,
        // and its heading names the missing data, which therefore goes ahead of a plain mismatch.
        // Ids start at 1, so this is record 8 on pole P7.
        line.contributions.push_back({static_cast<std::uint32_t>(i), i % 2 == 0, false, i == 7, 200});
    }
    const ItemExplanation explanation = explainLine(calculation, 0);
    EXPECT_EQ(explanation.formula, "Quantity formula: count(height) * 2");
    EXPECT_EQ(explanation.notice,
              "Showing the first 200 record details. Calculations and stored evidence include all records.");
    ASSERT_EQ(explanation.records.size(), 200u);
    EXPECT_EQ(explanation.records[0].heading, "Record 1 - Pole P0\nIncluded - Input to aggregate formula");
    EXPECT_EQ(explanation.records[7].heading, "Record 8 - Pole P7\nMissing rule data - Input to aggregate formula");
    EXPECT_EQ(explanation.records[1].heading, "Record 2 - Pole P1\nNo match - Input to aggregate formula");

    // The dialog shows the same texts, plain, in a scroll area of the given height.
    const auto dialog = pole::ui::explanationDialog(calculation, 0, 320, nullptr);
    EXPECT_EQ(norv::test::titleOf(dialog.get()), "Poles");
    EXPECT_EQ(dialog->closeButtonText(), "Dismiss");
    auto* scroll = qobject_cast<QScrollArea*>(dialog->content());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->maximumHeight(), 320);
    const auto labels = scroll->widget()->findChildren<QLabel*>();
    // Four labels come first, with the quantity at 0, then two for each of the 200 records: its
    // heading and its values. Record 1 therefore has labels 4 and 5. No UUID line is expected, as
    // these sources have no UUID.
    ASSERT_EQ(labels.size(), 4 + 400);
    EXPECT_EQ(labels[0]->text(), "Quantity 4.02 - $40.20");
    EXPECT_EQ(labels[4]->text(), "Record 1 - Pole P0\nIncluded - Input to aggregate formula");
    EXPECT_EQ(labels[5]->text(), "Height: 40\n");
    EXPECT_EQ(labels[5]->textFormat(), Qt::PlainText);
}

TEST_F(ItemExplanationTest, PresenterShowsTheDialogAndFailuresGoToTheMessage) {
    Calculation calculation;
    calculation.lines.resize(1);
    rules::Source source;
    source.id = 1;
    source.values = preparedValues({{"resistance_any", rules::FieldValue{"12", {}, 1200, std::nullopt, true}}});
    calculation.sources.push_back(source);
    calculation.lines[0].contributions.push_back({0, true, false, false, 1});
    EXPECT_EQ(explainLine(calculation, 0).records[0].values, "Resistance (legacy compatible): 12\n");

    std::vector<std::string> messages;
    std::vector<int> heights;
    // Stands in for showing the dialog: it notes the height and answers None at once, so the
    // awaited task ends without a user. As a coroutine it reads its captures from the lambda
    // object, which has to outlive the wait.
    const auto present = [&](pole::ui::ContentDialog& dialog) -> QCoro::Task<pole::ui::ContentDialogResult> {
        heights.push_back(dialog.content()->maximumHeight());
        // The designer's dialog: as wide as the window less 24.
        EXPECT_EQ(dialog.maximumWidth(), 376);
        EXPECT_TRUE(dialog.primaryButton()->styleSheet().contains("#147337"));
        co_return pole::ui::ContentDialogResult::None;
    };
    const auto message = [&](const std::string& text) { messages.push_back(text); };
    QWidget window;
    for (const int height : {800, 300}) {
        window.resize(400, height);
        QCoro::waitFor(pole::ui::explainLine(calculation, 0, &window, present, message));
    }
    // A window 800 high leaves 570 for the content, 230 less. By the same sum a window of 300
    // would leave 70, but 150 is expected, so a small window does not shrink the content that far.
    EXPECT_EQ(heights, (std::vector<int>{570, 150}));
    QCoro::waitFor(pole::ui::explainLine(calculation, 4, &window, present, message));
    EXPECT_EQ(heights.size(), 2u);
    EXPECT_EQ(messages.size(), 1u);
}

// A record's UUID does not wrap: on a tablet the dialog is as wide as its
// longest line, and on a handheld it still stays within the window.
TEST_F(ItemExplanationTest, TheDialogIsAsWideAsItsLongestLineWithinTheWindow) {
    Calculation calculation;
    calculation.lines.resize(1);
    rules::Source source;
    source.id = 12;
    source.pole = "P-12";
    source.uuid = "5b2c8f6e-93a1-4d7e-b0c4-2f9e71a8d635";
    source.values = preparedValues({{"height", rules::FieldValue{"40", {}, 4000, std::nullopt, true}}});
    calculation.sources.push_back(source);
    calculation.lines[0].contributions.push_back({0, true, false, false, 1});
    for (const int windowWidth : {1280, 390}) {
        SCOPED_TRACE(windowWidth);
        QWidget window;
        window.resize(windowWidth, 800);
        const auto dialog = pole::ui::explanationDialog(calculation, 0, 500, &window);
        // The labels have the widths the layout gives them only after the dialog is shown and its
        // events are handled.
        dialog->show();
        QCoreApplication::processEvents();
        EXPECT_LE(dialog->width(), windowWidth - 24);
        const auto lines = dialog->content()->findChildren<QLabel*>();
        const auto uuid = std::find_if(lines.begin(), lines.end(),
                                       [](QLabel* line) { return line->text().startsWith("UUID: "); });
        ASSERT_NE(uuid, lines.end());
        const int natural = (*uuid)->fontMetrics().size(0, (*uuid)->text()).width();
        // Only the wide window has to fit the whole line. At 390 the dialog may take no more than
        // 390 - 24 = 366, so the label may be narrower than its text.
        if (windowWidth == 1280) {
            EXPECT_GE((*uuid)->width(), natural) << "the UUID line is cut";
        }
        dialog->hide();
    }
}

}  // namespace
