/*
 * Tests of the dialog that adds or edits one invoice item, worked as a person would: through the
 * item list, combo boxes, typed text and clicks. A test puts items into the fixture's template,
 * opens the dialog, changes it and accepts or closes it, then checks the item list, the undo steps
 * and often the template that publishing stores. Price entry goes to a scripted keypad. A price, a
 * new branch or a moved branch makes the designer build the dialog anew, so a test has to fetch
 * the dialog again after each of these.
 */
#include "DesignerFixture.h"
#include "Invoice/Calculation.h"
#include "Invoice/designer/ConditionBuilder.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "Invoice/designer/ui/ItemEditorDialog.h"
#include "Invoice/designer/ui/ItemEditorSections.h"
#include "ScreenTest.h"
#include "TouchLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace norv::test::designer {
namespace {

using pole::invoice::rules::Charge;
using pole::invoice::rules::Condition;
using pole::invoice::rules::Design;
using pole::invoice::designer::makeCondition;
using pole::ui::ItemExpander;

// The dialog's title tells a new item from an existing one, so waiting for a title also checks
// which of the two the request led to.
const QString newTitle = QStringLiteral("New invoice item");
const QString editTitle = QStringLiteral("Edit invoice item");

// The designer with a price keypad that answers from a script, editing an
// opened template.
class ItemEditorTest : public DesignerTest {
protected:
    ItemEditorTest() {
        // The base fixture's context is taken with this fixture's keypad put in, and a new
        // designer is made from it; the template is opened in that one.
        pole::ui::DesignerContext lent =
            context([this](std::string text, QString title) { return enterPrice(std::move(text), std::move(title)); });
        lent.back = [] {};
        designer = std::make_shared<pole::ui::InvoiceDesigner>(std::move(lent));
        opened.id = pole::invoice::newId();
        opened.label = "Pole work";
        EXPECT_TRUE(designer->open(opened, false));
    }

    // Notes the title and the text offered, for example "Amount ($) 0.00", then gives the next
    // scripted answer. With no answers left it returns no value. The parameters are taken by value
    // because a coroutine may run on after its caller's arguments are gone.
    QCoro::Task<std::optional<QString>> enterPrice(std::string text, QString title) {
        keypad.push_back(title.toStdString() + " " + text);
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }

    // Puts items into the template as earlier edits would, without history.
    void giveItems(std::vector<Charge> items) {
        reopen([&items](Design& design) { design.items = std::move(items); });
    }
    // Opens the template last opened again with a change and no history.
    void reopen(const std::function<void(Design&)>& change) {
        // The change is made to the fixture's own template, so changes add up: a test can give
        // items first and set variables in a second call, and both are in the template.
        change(opened);
        ASSERT_TRUE(designer->open(opened, false));
    }

    QListWidget* itemList() { return control<QListWidget>(window.get(), QStringLiteral("Invoice items")); }
    // The descriptions the item list shows, top to bottom.
    std::vector<std::string> itemRows() {
        std::vector<std::string> rows;
        QListWidget* list = itemList();
        for (int row = 0; list && row < list->count(); ++row)
            rows.push_back(list->item(row)->data(Qt::AccessibleTextRole).toString().toStdString());
        return rows;
    }
    // Whether "Undo" is offered; fails when the editor shows no such button.
    bool canUndo() {
        QPushButton* button = control<QPushButton>(window.get(), QStringLiteral("Undo"));
        return button && button->isEnabled();
    }
    // Whether the preview of the edited template calls it a draft; back to
    // the editor after.
    bool previewSaysDraft() {
        writeCustomers();
        click(QStringLiteral("Preview"));
        chooseInvoiceOptions(0, QStringLiteral("INV-1"));
        const auto shown = [this] { return shownText(window.get(), QStringLiteral("Invoice preview")) != nullptr; };
        // A missing preview is recorded as a failure and answered with false, so the caller's own
        // check may fail as well; the way back to the editor is then not taken.
        if (!driving::waitUntil(shown)) {
            ADD_FAILURE() << "no preview shown";
            return false;
        }
        // Read before going back, since the line belongs to the preview screen.
        const bool draft =
            shownText(window.get(), "Draft design - Publish it before generating a final invoice.") != nullptr;
        click(QStringLiteral("Back to design"));
        return draft;
    }

    // Opens the item's dialog as a person would: "Edit" on its row of the
    // item list, or "Add Item" past the last row.
    ContentDialog* openItem(std::uint64_t index, const QString& title) {
        requestItem(index);
        return waitForDialog(title);
    }
    // Asks for the dialog without waiting for it, for the case where none is expected to appear.
    void requestItem(std::uint64_t index) {
        QCoreApplication::processEvents();
        auto* items = named<QListWidget>(window.get(), QStringLiteral("Invoice items"));
        ASSERT_NE(items, nullptr);
        // With two rows, index 1 edits the second and index 2 adds a third.
        if (index >= static_cast<std::uint64_t>(items->count())) {
            click(QStringLiteral("Add Item"));
            return;
        }
        items->setCurrentRow(static_cast<int>(index));
        click(QStringLiteral("Edit"));
    }

    // Like named, but a missing control is recorded as a failure. The check does not end the test,
    // so a caller that uses the result has to test it for null.
    template <class W>
    W* control(QWidget* scope, const QString& name) {
        QCoreApplication::processEvents();
        W* found = named<W>(scope, name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // The section's arrow button, on its header row and named by the header.
    static QToolButton* arrowOf(ItemExpander* section) {
        QToolButton* arrow = section->findChild<QToolButton*>();
        EXPECT_NE(arrow, nullptr);
        return arrow;
    }
    static QString headerOf(ItemExpander* section) {
        QToolButton* arrow = arrowOf(section);
        return arrow ? arrow->accessibleName() : QString();
    }
    // What the section holds under its header row.
    static QWidget* contentOf(ItemExpander* section) {
        QToolButton* arrow = arrowOf(section);
        // The arrow sits in the header row, so the first direct child that is not the arrow's
        // parent is the content.
        for (QWidget* child : section->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (arrow && child != arrow->parentWidget()) return child;
        }
        ADD_FAILURE() << "no content under " << headerOf(section).toStdString();
        return nullptr;
    }
    // Headers are compared whole, so "ELSE IF: Branch 3" is not taken for "ELSE IF: Branch 31".
    // Sections hidden within the scope are passed over.
    ItemExpander* expander(QWidget* scope, const QString& header) {
        for (ItemExpander* section : scope->findChildren<ItemExpander*>()) {
            if (section->isVisibleTo(scope) && headerOf(section) == header) return section;
        }
        ADD_FAILURE() << "no section " << header.toStdString();
        return nullptr;
    }
    // Whether the section is open, as its arrow button tells; its content
    // shows exactly then.
    static bool isOpen(ItemExpander* section) {
        const bool says = arrowOf(section)->accessibleDescription() == "Expanded";
        QWidget* content = contentOf(section);
        EXPECT_TRUE(content && content->isVisibleTo(section) == says) << headerOf(section).toStdString();
        return says;
    }
    // The headers of the item's branches, top to bottom.
    std::vector<std::string> branchHeaders(QWidget* scope) {
        std::vector<std::string> headers;
        for (ItemExpander* section : scope->findChildren<ItemExpander*>()) {
            // The colon keeps the item's own "IF - use records matching these conditions" section
            // out of the list.
            const QString header = headerOf(section);
            if (section->isVisibleTo(scope) && (header.startsWith("IF: ") || header.startsWith("ELSE IF: ")))
                headers.push_back(header.toStdString());
        }
        return headers;
    }
    void choose(QWidget* scope, const QString& listName, const QString& entry) {
        QComboBox* list = control<QComboBox>(scope, listName);
        ASSERT_NE(list, nullptr);
        const int index = list->findText(entry);
        // findText gives -1 for an entry that is not there, and setting that index would quietly
        // clear the choice.
        ASSERT_GE(index, 0) << entry.toStdString();
        list->setCurrentIndex(index);
        QCoreApplication::processEvents();
    }
    void type(QWidget* scope, const QString& boxName, const QString& text) {
        QLineEdit* box = control<QLineEdit>(scope, boxName);
        ASSERT_NE(box, nullptr);
        retype(box, text);
    }
    void press(QWidget* scope, const QString& name) {
        QPushButton* button = control<QPushButton>(scope, name);
        ASSERT_NE(button, nullptr);
        // Qt ignores a click on a disabled button, which would show up much later as a puzzling
        // failure.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void tick(QWidget* scope, const QString& name) {
        QCheckBox* box = control<QCheckBox>(scope, name);
        ASSERT_NE(box, nullptr);
        // Clicks four pixels from the right edge at half height, away from the box at the left, so
        // the caption's full width has to react.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
        QCoreApplication::processEvents();
    }
    // A new condition at the end of the section's top group, set to compare
    // the field with the value.
    void addCondition(ItemExpander* section, const QString& field, const QString& value) {
        ASSERT_NE(section, nullptr);
        std::vector<QPushButton*> adders;
        for (QPushButton* button : section->findChildren<QPushButton*>()) {
            if (button->isVisible() && button->accessibleName() == QStringLiteral("+ Condition")) adders.push_back(button);
        }
        ASSERT_FALSE(adders.empty());
        // Nested groups have buttons of the same name; the first one found belongs to the top
        // group.
        QTest::mouseClick(adders.front(), Qt::LeftButton);
        QCoreApplication::processEvents();
        std::vector<QComboBox*> fields;
        for (QComboBox* list : section->findChildren<QComboBox*>()) {
            if (list->isVisible() && list->accessibleName() == QStringLiteral("Field")) fields.push_back(list);
        }
        ASSERT_FALSE(fields.empty());
        // The new condition is the last of its group, so the last visible field list is taken as
        // its own.
        QComboBox* list = fields.back();
        list->setCurrentIndex(list->findText(field));
        QCoreApplication::processEvents();
        // Two parents up from the field list is the widget holding the whole condition. Searching
        // there keeps the value of another condition from being found, and ties this helper to the
        // builder's nesting.
        QWidget* leaf = list->parentWidget()->parentWidget();
        // The chosen field decides whether the value is picked from a list or typed, so the
        // control is looked up after the field is set.
        if (auto* choices = named<QComboBox>(leaf, QStringLiteral("Value"))) {
            choices->setCurrentIndex(choices->findText(value));
        } else {
            QLineEdit* box = named<QLineEdit>(leaf, QStringLiteral("Value"));
            ASSERT_NE(box, nullptr);
            QTest::keyClicks(box, value);
        }
        QCoreApplication::processEvents();
    }
    QString refusalOf(ContentDialog* dialog) {
        auto* line = dialog->findChild<QLabel*>(QStringLiteral("itemEditorError"));
        return line ? line->text() : QStringLiteral("(no refusal line)");
    }
    // Accepts the dialog, which must close.
    void accept(ContentDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        // Accepting can delete the dialog, and the guarded pointer then turns null instead of
        // dangling. The refusal text in the message is read only on failure, when the dialog is
        // still there.
        QPointer<ContentDialog> shown = dialog;
        QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
        ASSERT_TRUE(!shown || !shown->isVisible()) << "refused: " << refusalOf(dialog).toStdString();
        waitForNoDialog();
    }

    // The template the test opened last, as it made it.
    Design opened;
    // Answers are used from the front and have to be queued before the price button is pressed. An
    // entry without a value acts like an exhausted script.
    std::deque<std::optional<QString>> answers;
    std::vector<std::string> keypad;
};

// A charge of a fixed amount in cents: 5000 is $50.00. Fields not set here keep the defaults of a
// new charge.
Charge fixedItem(const std::string& id, const std::string& description, std::int64_t cents) {
    Charge item;
    item.id = id;
    item.description = description;
    item.kind = "fixed";
    item.cents = cents;
    item.taxable = true;
    return item;
}

TEST_F(ItemEditorTest, NewItemCountsRejectPolesOfOneJob) {
    ContentDialog* dialog = openItem(0, newTitle);
    ASSERT_NE(dialog, nullptr);
    // The defaults of a new item, and its sections as they first show.
    EXPECT_EQ(control<QComboBox>(dialog, "Charge type")->currentText(), "Per inspection quantity");
    EXPECT_EQ(control<QComboBox>(dialog, "Calculation")->currentText(), "Count matching records");
    EXPECT_TRUE(isOpen(expander(dialog, "IF - use records matching these conditions")));
    EXPECT_FALSE(isOpen(expander(dialog, "EXCEPT - exclude records matching these conditions")));
    EXPECT_EQ(named<QComboBox>(dialog, "Percentage base"), nullptr);
    EXPECT_EQ(named<QLineEdit>(dialog, "Quantity formula / OTHERWISE fallback"), nullptr);
    EXPECT_TRUE(shownText(dialog, "Each matching record contributes one unit; the same record is counted only "
                                  "once per item."));
    type(dialog, "Line item description", "  Reject poles, job J-100 ");
    ItemExpander* include = expander(dialog, "IF - use records matching these conditions");
    addCondition(include, "Disposition", "REJECT");
    addCondition(include, "Job Number", "J-100");

    // The price keypad rebuilds the dialog with everything kept.
    answers.push_back(QStringLiteral("42.5"));
    // A click need not give a button the focus on each platform, so the focus is set first for the
    // check after the rebuild.
    control<QPushButton>(dialog, "Amount ($)")->setFocus();
    press(dialog, "Amount ($)");
    ContentDialog* rebuilt = waitForDialog(newTitle);
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_NE(rebuilt, dialog);
    EXPECT_EQ(keypad, std::vector<std::string>{"Amount ($) 0.00"});
    // The text "42.5" becomes $42.50 and is stored as 4250 cents.
    EXPECT_EQ(control<QPushButton>(rebuilt, "Amount ($)")->text(), "$42.50");
    // The price button that opened the keypad has the focus again.
    EXPECT_EQ(rebuilt->focusWidget(), control<QPushButton>(rebuilt, "Amount ($)"));
    EXPECT_EQ(control<QLineEdit>(rebuilt, "Line item description")->text(), "Reject poles, job J-100");
    accept(rebuilt);

    // The new item is selected and unsaved; one undo takes it away again.
    EXPECT_EQ(itemList()->currentRow(), 0);
    EXPECT_TRUE(designer->holdsClose());
    click(QStringLiteral("Undo"));
    EXPECT_TRUE(itemRows().empty());
    EXPECT_FALSE(canUndo());
    click(QStringLiteral("Redo"));
    EXPECT_EQ(itemRows(), std::vector<std::string>{"Reject poles, job J-100"});

    const Design stored = publish(QStringLiteral("Pole work"));
    ASSERT_EQ(stored.items.size(), 1u);
    const Charge& item = stored.items[0];
    EXPECT_EQ(item.id.size(), 38u);
    EXPECT_EQ(item.description, "Reject poles, job J-100");
    EXPECT_EQ(item.cents, 4250);
    // The outer group is "all": a record has to meet both conditions. The exclude side stays an
    // empty "any" group, which excludes nothing.
    EXPECT_EQ(item.include, Condition("all", {makeCondition("disposition", "equals", "REJECT"),
                                              makeCondition("job", "equals", "J-100")}));
    EXPECT_EQ(item.exclude, Condition("any", {}));

    // The calculation counts the REJECT poles of that job only.
    const auto record = [](std::int64_t id, const char* job, const char* disposition) {
        pole::Inspection r;
        r.id = id;
        // The last group of the id has eleven zeros before the number, so one-digit ids give
        // well-formed text.
        r.uuid = "{00000000-0000-4000-8000-00000000000" + std::to_string(id) + "}";
        r.status = pole::InspectionStatus::Completed;
        r.created_local = "2024-03-10T09:00:00.000";
        r.header.customer = "Wrenholt";
        r.header.job_number = job;
        r.fields = {{"disposition", disposition}};
        return r;
    };
    // Records 1 and 4 meet both conditions; 2 fails on its disposition and 3 on its job. Two poles
    // at 4250 cents make 8500.
    const pole::invoice::Calculation calculation = pole::invoice::calculateInvoice(
        stored,
        {record(1, "J-100", "REJECT"), record(2, "J-100", "None"), record(3, "J-200", "REJECT"),
         record(4, "J-100", "REJECT")},
        {"Wrenholt", "1 Main St", std::nullopt, "Alder", "MN", "55001"}, 19800, "1");
    ASSERT_EQ(calculation.lines.size(), 1u);
    EXPECT_EQ(calculation.lines[0].quantity, 2);
    EXPECT_EQ(calculation.lines[0].amount, 8500);
}

// An accepted item makes a published template a draft again, so no final
// invoice comes from the unpublished change.
TEST_F(ItemEditorTest, AnEditedItemLeavesAPublishedTemplateADraft) {
    reopen([](Design& design) {
        design.items = {fixedItem("{FEE}", "Trip fee", 5000)};
        design.published = true;
    });
    ASSERT_EQ(stateLine(), "Published");
    ContentDialog* dialog = openItem(0, editTitle);
    ASSERT_NE(dialog, nullptr);
    type(dialog, "Line item description", "Trip fee, far");
    accept(dialog);
    EXPECT_EQ(itemRows(), std::vector<std::string>{"Trip fee, far"});
    // The preview is visited and left again, which records no edit: the undo after it still goes
    // back to the published version.
    EXPECT_TRUE(previewSaysDraft());
    // The one step back is the published template.
    click(QStringLiteral("Undo"));
    EXPECT_FALSE(canUndo());
    EXPECT_EQ(itemRows(), std::vector<std::string>{"Trip fee"});
    EXPECT_FALSE(previewSaysDraft());
}

TEST_F(ItemEditorTest, FormulaItemWithInsertedField) {
    giveItems({fixedItem("{FEE}", "Trip fee", 5000)});
    reopen([](Design& design) { design.variables = {{"crew", "2"}}; });
    ContentDialog* dialog = openItem(1, newTitle);
    ASSERT_NE(dialog, nullptr);
    type(dialog, "Line item description", "Guy markers");
    choose(dialog, "Calculation", "Formula using matching records");
    QLineEdit* formula = control<QLineEdit>(dialog, "Quantity formula / OTHERWISE fallback");
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->text(), "count");
    // A field is summed over the matching records; the selection is replaced.
    formula->setSelection(0, 5);
    choose(dialog, "Insert a field or variable", "Guy Markers");
    press(dialog, "Insert");
    EXPECT_EQ(formula->text(), "sum(guy_markers)");
    // 16 is the length of "sum(guy_markers)": the cursor stands behind the inserted text, and
    // typing goes on from there.
    EXPECT_EQ(formula->cursorPosition(), 16);
    QTest::keyClicks(formula, " * ");
    // A variable is one value for the template, so it goes in under its bare name without a sum.
    choose(dialog, "Insert a field or variable", "Variable: crew");
    press(dialog, "Insert");
    EXPECT_EQ(formula->text(), "sum(guy_markers) * crew");

    // A formula the validation refuses keeps the dialog open as typed.
    QTest::keyClicks(formula, " +");
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(refusalOf(dialog), "Expected a number, field, variable or parenthesis in calculation.");
    // The same dialog object is still open, so the formula pointer stays usable for the
    // corrections below.
    EXPECT_EQ(openDialog(), dialog);
    EXPECT_EQ(itemList()->count(), 1);
    EXPECT_FALSE(canUndo());
    EXPECT_EQ(formula->text(), "sum(guy_markers) * crew +");

    // Two steps back remove the "+" and the space before it.
    formula->backspace();
    formula->backspace();
    accept(dialog);
    EXPECT_EQ(itemRows(), (std::vector<std::string>{"Trip fee", "Guy markers"}));
    EXPECT_EQ(itemList()->currentRow(), 1);
    EXPECT_EQ(undoSteps(), 1u);

    // Reopened, it is the formula over the records; a formula of its own is
    // kept when the calculation goes per record.
    dialog = openItem(1, editTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(control<QComboBox>(dialog, "Calculation")->currentText(), "Formula using matching records");
    EXPECT_EQ(control<QLineEdit>(dialog, "Quantity formula / OTHERWISE fallback")->text(), "sum(guy_markers) * crew");
    choose(dialog, "Calculation", "Formula / branches for each matching record");
    // An item that only counted records starts with "1" after this switch, as the branch test
    // shows; a formula already written survives it.
    EXPECT_EQ(control<QLineEdit>(dialog, "Quantity formula / OTHERWISE fallback")->text(), "sum(guy_markers) * crew");
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    waitForNoDialog();
}

TEST_F(ItemEditorTest, PercentageItemOfChosenEarlierItems) {
    giveItems({fixedItem("{FEE}", "Trip fee", 5000), fixedItem("{MOB}", "Mobilization", 12000)});
    ContentDialog* dialog = openItem(2, newTitle);
    ASSERT_NE(dialog, nullptr);
    type(dialog, "Line item description", "Sales tax");
    choose(dialog, "Charge type", "Percentage of earlier charges");
    EXPECT_EQ(named<QCheckBox>(dialog, "Include this fee/charge in default percentage bases"), nullptr);
    EXPECT_TRUE(shownText(dialog, "Rate (%)"));
    EXPECT_EQ(control<QPushButton>(dialog, "Rate (%)")->text(), "0.00%");
    EXPECT_EQ(named<QCheckBox>(dialog, "Trip fee"), nullptr) << "only with chosen items";
    choose(dialog, "Percentage base", "Choose earlier invoice items");

    // None chosen: refused inside the dialog, nothing changes.
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(refusalOf(dialog), "Select at least one earlier invoice item for the percentage base.");
    EXPECT_EQ(openDialog(), dialog);
    EXPECT_EQ(itemList()->count(), 2);
    tick(dialog, "Mobilization");

    // A rate above 1000 % is refused with a message, and the edit ends
    // there: the design stays as it was and the screen is not rebuilt.
    struct Refusal {
        const char* entered;
        const char* message;
    };
    const Refusal refusals[] = {{"1000.01", "Percentage rates cannot exceed 1000%."},
                                {"text", "Enter a nonnegative amount or percentage with up to two decimal places."}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.entered);
        // The guarded pointer turns null if its widget is deleted, so its still being set after
        // the refusal shows that the screen was not rebuilt.
        QPointer<QWidget> screen;  // a control of the template editor screen as it is shown now
        for (QWidget* child : host->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!screen && child->isVisible()) screen = child;
        }
        ASSERT_FALSE(screen.isNull());
        // 1000.01 is the smallest step above the limit of 1000, and "text" is no number at all.
        answers.push_back(QString::fromUtf8(r.entered));
        press(dialog, "Rate (%)");
        ContentDialog* message = waitForDialog(QStringLiteral("Invoice designer"));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(shownText(message, r.message));
        QTest::mouseClick(message->closeButton(), Qt::LeftButton);
        waitForNoDialog();
        QCoreApplication::processEvents();
        EXPECT_EQ(openDialog(), nullptr) << "the item dialog does not come back";
        EXPECT_FALSE(screen.isNull()) << "the template editor screen is not rebuilt";
        EXPECT_EQ(itemList()->count(), 2);
        EXPECT_FALSE(canUndo());

        // The refusal ended the edit with all its input, so the item is set up from the start. The
        // last pass leaves a filled dialog open for the accepted rate after the loop.
        dialog = openItem(2, newTitle);
        ASSERT_NE(dialog, nullptr);
        type(dialog, "Line item description", "Sales tax");
        choose(dialog, "Charge type", "Percentage of earlier charges");
        choose(dialog, "Percentage base", "Choose earlier invoice items");
        tick(dialog, "Mobilization");
    }
    // Both times the keypad was offered 0.00, so a refused rate left nothing behind.
    EXPECT_EQ(keypad, (std::vector<std::string>{"Percentage rate (%) 0.00", "Percentage rate (%) 0.00"}));

    answers.push_back(QStringLiteral("8.25"));
    press(dialog, "Rate (%)");
    dialog = waitForDialog(newTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(control<QPushButton>(dialog, "Rate (%)")->text(), "8.25%");
    accept(dialog);
    EXPECT_EQ(itemRows(), (std::vector<std::string>{"Trip fee", "Mobilization", "Sales tax"}));
    EXPECT_EQ(undoSteps(), 1u);

    // Reopened, it offers only the items before it, its own choice ticked.
    dialog = openItem(2, editTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(control<QCheckBox>(dialog, "Mobilization")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(dialog, "Trip fee")->isChecked());
    EXPECT_EQ(named<QCheckBox>(dialog, "Sales tax"), nullptr);
    EXPECT_EQ(control<QPushButton>(dialog, "Rate (%)")->text(), "8.25%");
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    waitForNoDialog();
    EXPECT_EQ(undoSteps(), 1u);

    const Design stored = publish(QStringLiteral("Pole work"));
    ASSERT_EQ(stored.items.size(), 3u);
    const Charge& item = stored.items[2];
    EXPECT_EQ(item.kind, "percentage");
    // 8.25 percent is held as 825 hundredths of a percent, and the chosen items are held by id,
    // not by description.
    EXPECT_EQ(item.rateBps, 825);
    EXPECT_EQ(item.percentageBase, "selected");
    EXPECT_EQ(item.percentageItems, std::vector<std::string>{"{MOB}"});
}

TEST_F(ItemEditorTest, BranchesUpToTheLimit) {
    Charge item;
    item.id = "{PER}";
    item.description = "Per pole";
    item.cents = 100;
    giveItems({item});
    ContentDialog* dialog = openItem(0, editTitle);
    ASSERT_NE(dialog, nullptr);
    choose(dialog, "Calculation", "Formula / branches for each matching record");
    // Going from a count to a formula per record starts with "1", one unit for each matching
    // record, which gives the same quantity as the count did.
    EXPECT_EQ(control<QLineEdit>(dialog, "Quantity formula / OTHERWISE fallback")->text(), "1");
    type(dialog, "Line item description", "Per pole, typed");

    // Each added branch rebuilds the dialog, so the pointer is taken anew in each round. The "+ 2"
    // stands for the IF and EXCEPT sections: after 32 rounds there are 34.
    for (int n = 1; n <= 32; ++n) {
        press(dialog, "+ Add conditional branch");
        dialog = waitForDialog(editTitle);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->findChildren<ItemExpander*>().size(), static_cast<std::size_t>(n) + 2) << n;
    }
    // The button is off at 32, so a 33rd branch cannot be asked for from here.
    EXPECT_FALSE(control<QPushButton>(dialog, "+ Add conditional branch")->isEnabled());
    EXPECT_EQ(control<QLineEdit>(dialog, "Line item description")->text(), "Per pole, typed");
    EXPECT_EQ(control<QLineEdit>(dialog, "Quantity formula / OTHERWISE fallback")->text(), "1");
    ItemExpander* first = expander(dialog, "IF: Branch 1");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(isOpen(first));
    ItemExpander* last = expander(dialog, "ELSE IF: Branch 32");
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(isOpen(last));

    // Rename the first, move it down, remove the last.
    type(first, "Branch name", "Rejects");
    type(first, "THEN use this quantity formula", "2");
    // The prefix goes with the position and the name with the branch: after the move "Branch 2"
    // leads with IF and "Rejects" follows with ELSE IF. The pointers into the old dialog are not
    // used again.
    press(first, "Move down");
    dialog = waitForDialog(editTitle);
    EXPECT_NE(expander(dialog, "IF: Branch 2"), nullptr);
    EXPECT_NE(expander(dialog, "ELSE IF: Rejects"), nullptr);
    last = expander(dialog, "ELSE IF: Branch 32");
    ASSERT_NE(last, nullptr);
    // The last branch is closed, and its buttons are not shown until it is opened.
    QTest::mouseClick(arrowOf(last), Qt::LeftButton);
    press(last, "Remove branch");
    dialog = waitForDialog(editTitle);
    EXPECT_TRUE(control<QPushButton>(dialog, "+ Add conditional branch")->isEnabled());
    accept(dialog);
    EXPECT_EQ(undoSteps(), 1u) << "one step for the whole edit";

    // Reopened, the item shows the branches as they were left.
    dialog = openItem(0, editTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(control<QComboBox>(dialog, "Calculation")->currentText(), "Formula / branches for each matching record");
    EXPECT_EQ(control<QLineEdit>(dialog, "Quantity formula / OTHERWISE fallback")->text(), "1");
    std::vector<std::string> headers{"IF: Branch 2", "ELSE IF: Rejects"};
    // Branch 1 became "Rejects" and branch 32 is gone, so the names run on from 3 to 31.
    for (int n = 3; n <= 31; ++n) headers.push_back("ELSE IF: Branch " + std::to_string(n));
    EXPECT_EQ(branchHeaders(dialog), headers);
    // Of these only "Rejects" was given the formula "2"; the others keep "1", so a formula that
    // stayed at its old position would show.
    for (const auto& [header, name, formula] : {std::tuple{"IF: Branch 2", "Branch 2", "1"},
                                                std::tuple{"ELSE IF: Rejects", "Rejects", "2"},
                                                std::tuple{"ELSE IF: Branch 31", "Branch 31", "1"}}) {
        SCOPED_TRACE(header);
        ItemExpander* branch = expander(dialog, header);
        ASSERT_NE(branch, nullptr);
        // A click on an open section would close it, so the arrow is pressed only on a closed one.
        if (!isOpen(branch)) QTest::mouseClick(arrowOf(branch), Qt::LeftButton);
        EXPECT_EQ(control<QLineEdit>(branch, "Branch name")->text(), name);
        EXPECT_EQ(control<QLineEdit>(branch, "THEN use this quantity formula")->text(), formula);
    }

    // Switching to one formula over the records drops the branches.
    choose(dialog, "Calculation", "Formula using matching records");
    accept(dialog);
    EXPECT_EQ(undoSteps(), 2u);
    const Design stored = publish(QStringLiteral("Pole work"));
    ASSERT_EQ(stored.items.size(), 1u);
    EXPECT_EQ(stored.items[0].reducer, "formula");
    EXPECT_TRUE(stored.items[0].branches.empty());
}

TEST_F(ItemEditorTest, CancelAndRefusalsChangeNothing) {
    giveItems({fixedItem("{FEE}", "Trip fee", 5000)});
    const Design before = opened;
    // The template as the database holds it once published unchanged.
    Design unchanged = before;
    // Opening a template fills in the background hash. The expected copy goes through the same
    // step in a state of its own, so the whole template can be compared at once.
    pole::invoice::DesignerState(program.path()).loadBackground(unchanged);
    unchanged.published = true;

    // A new price lives only in the dialog until it is accepted.
    ContentDialog* dialog = openItem(0, editTitle);
    ASSERT_NE(dialog, nullptr);
    answers.push_back(QStringLiteral("99"));
    press(dialog, "Amount ($)");
    dialog = waitForDialog(editTitle);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(control<QPushButton>(dialog, "Amount ($)")->text(), "$99.00");
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    waitForNoDialog();
    EXPECT_FALSE(canUndo());
    EXPECT_FALSE(designer->holdsClose());
    // The template is compared whole, so a slip in a field other than the price would show too.
    EXPECT_EQ(publish(QStringLiteral("Pole work")), unchanged);

    // An empty description is refused; a thirteenth item on the classic
    // layout too. Both leave the design alone.
    dialog = openItem(0, editTitle);
    // Spaces alone are trimmed to nothing and count as an empty description.
    type(dialog, "Line item description", "   ");
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(refusalOf(dialog), "Each item needs a unique ID, description and price from $0 to $1,000,000.");
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    waitForNoDialog();
    EXPECT_FALSE(canUndo());
    EXPECT_EQ(publish(QStringLiteral("Pole work")), unchanged);

    std::vector<Charge> twelve;
    // The ids run from {F0} to {F11}; the descriptions may repeat, because uniqueness is asked of
    // the ids.
    for (int i = 0; i < 12; ++i) twelve.push_back(fixedItem("{F" + std::to_string(i) + "}", "Fee", 100));
    // The classic layout is a template's own (the designer's are banded):
    // its dialog over a state of the test's own.
    const auto owner = std::make_shared<int>(0);
    // The lambda holds its own copy of the shared pointer, so the owner lives as long as the
    // controls that ask for it.
    pole::ui::DesignerControls controls(
        host, window.get(), [this](ContentDialog& shown) { return present(shown); },
        [owner]() -> std::shared_ptr<const void> { return owner; }, [] { return false; });
    {
        // Declared before the dialog object, so the state outlives the one that works on it.
        pole::invoice::DesignerState classic(program.path());
        classic.open(before);
        // The items and the layout go in as one edit, since opening would put the banded layout
        // back. That edit is the single undo step expected at the end of the block.
        classic.edit([&twelve](Design& design) {
            design.items = twelve;
            design.layout.mode = "classic";
        });
        pole::ui::ItemEditorDialog items(controls, classic, pole::ui::DesignerPriceEntry(), [] {});
        // Twelve is one past the last index and so asks for a new, thirteenth item.
        items.edit(12);
        dialog = waitForDialog(newTitle);
        ASSERT_NE(dialog, nullptr);
        type(dialog, "Line item description", "Thirteenth");
        QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(refusalOf(dialog),
                  "The classic form has only twelve slots. Use a repeating layout for additional items.");
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        waitForNoDialog();
        EXPECT_EQ(classic.design().items, twelve);
        EXPECT_EQ(classic.undoSteps().size(), 1u);
    }

    giveItems(twelve);
    // A presenter that shows nothing (another dialog is open) changes nothing.
    presenting = true;
    requestItem(0);
    QCoreApplication::processEvents();
    presenting = false;
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_FALSE(canUndo());
    EXPECT_EQ(publish(QStringLiteral("Pole work")).items, twelve);

    // An index past the end shows nothing.
    {
        pole::invoice::DesignerState edited(program.path());
        edited.open(opened);
        pole::ui::ItemEditorDialog items(controls, edited, pole::ui::DesignerPriceEntry(), [] {});
        // The index equal to the count would mean a new item; 14 lies beyond that and is ignored
        // without changing the design.
        items.edit(14);
        QCoreApplication::processEvents();
        EXPECT_EQ(openDialog(), nullptr);
        EXPECT_EQ(edited.design().items, twelve);
    }

    // Accepting an unchanged item is still one step.
    dialog = openItem(0, editTitle);
    accept(dialog);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(publish(QStringLiteral("Pole work")).items, twelve);
}

// Scrolls the dialog's content so that `control` is at its top.
void scrollTo(ContentDialog* dialog, QWidget* control) {
    auto* scroller = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    ASSERT_NE(control, nullptr);
    // The control's top is translated into the coordinates of the scrolled content. The bar stops
    // at its own end, so a control near the bottom may stay lower in the view.
    scroller->verticalScrollBar()->setValue(control->mapTo(scroller->widget(), QPoint(0, 0)).y());
    QCoreApplication::processEvents();
}

// No word of a check box is cut.
void expectWholeWords(ContentDialog* dialog, const std::string& screen) {
    for (auto* box : dialog->findChildren<pole::ui::WrappedCheckBox*>()) {
        // A hidden box may not have been laid out yet, so its size says nothing.
        if (box->isVisibleTo(dialog)) {
            const std::string caption = box->accessibleName().toStdString();
            // Both sizes are checked, because the height needed depends on the lines the caption
            // breaks into at the width the box was given.
            EXPECT_GE(box->width(), box->leastWidth()) << screen << ": " << caption;
            EXPECT_GE(box->height(), box->heightForWidth(box->width())) << screen << ": " << caption;
        }
    }
}

// The name goes into the test's name and into the screenshot files, so it has to be made of
// letters and digits.
struct EditorSize {
    const char* name;
    int width;
    int height;
};

// Adds the window size as a parameter to the item editor fixture, so its helpers work unchanged
// here.
class ItemEditorLayoutTest : public ItemEditorTest, public ::testing::WithParamInterface<EditorSize> {};

TEST_P(ItemEditorLayoutTest, FitsTheWindowWithTouchSizedControls) {
    const EditorSize size = GetParam();
    // Sized before the dialog is opened, so the dialog is built for the window it has to fit.
    window->resize(size.width, size.height);
    QCoreApplication::processEvents();
    Charge item;
    item.id = "{PER}";
    item.description = "Ground line excavation and treatment of rejected poles";
    item.cents = 123456;
    item.taxable = true;
    // Per-record formulas are the calculation that shows branches. With conditions on both sides
    // and two branches, one of them without a name, the dialog has a long form to fit.
    item.reducer = "record-formula";
    item.expression = "1";
    item.include = Condition("all", {makeCondition("disposition", "equals", "REJECT"),
                                     makeCondition("height", "at-least", "40")});
    item.exclude = Condition("any", {makeCondition("estimated", "equals", "true")});
    item.branches = {{"Tall poles", Condition("all", {makeCondition("height", "at-least", "50")}), "2"},
                     {"", Condition("all", {}), "1"}};
    giveItems({fixedItem("{FEE}", "Trip fee", 5000), item});
    ContentDialog* dialog = openItem(1, editTitle);
    ASSERT_NE(dialog, nullptr);
    // The size can settle after the dialog is shown, so it is waited for; the sizes in the message
    // help when it never fits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->width() <= size.width && dialog->height() <= size.height; },
                                waitMs))
        << dialog->width() << "x" << dialog->height();
    const QPoint corner = dialog->mapTo(dialog->window(), QPoint(0, 0));
    EXPECT_GE(dialog->geometry().left(), window->geometry().left() - 1) << corner.x();
    EXPECT_LE(dialog->geometry().right(), window->geometry().right() + 1);
    norv::test::expectTouchLayout(dialog, dialog, dialog, size.name);
    norv::test::screenshot(QStringLiteral("item-editor-%1").arg(size.name));
    scrollTo(dialog, named<QComboBox>(dialog, "Calculation"));
    norv::test::screenshot(QStringLiteral("item-editor-formula-%1").arg(size.name));
    scrollTo(dialog, expander(dialog, "IF: Tall poles"));
    norv::test::screenshot(QStringLiteral("item-editor-branches-%1").arg(size.name));

    // The sums and the percentage sections, as they show when chosen.
    choose(dialog, "Calculation", "Sum field values");
    scrollTo(dialog, named<QComboBox>(dialog, "Calculation"));
    norv::test::expectTouchLayout(dialog, dialog, dialog, std::string(size.name) + " sum");
    expectWholeWords(dialog, std::string(size.name) + " sum");
    norv::test::screenshot(QStringLiteral("item-editor-sum-%1").arg(size.name));
    choose(dialog, "Charge type", "Percentage of earlier charges");
    // The chosen-items base adds a check box for the earlier item, whose caption the next checks
    // cover.
    choose(dialog, "Percentage base", "Choose earlier invoice items");
    norv::test::expectTouchLayout(dialog, dialog, dialog, std::string(size.name) + " percentage");
    expectWholeWords(dialog, std::string(size.name) + " percentage");
    norv::test::screenshot(QStringLiteral("item-editor-percentage-%1").arg(size.name));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    waitForNoDialog();
}

// Runs the layout test once for a wide and once for a narrow window, and ends each test's name in
// "wide" or "narrow".
INSTANTIATE_TEST_SUITE_P(Windows, ItemEditorLayoutTest,
                         ::testing::Values(EditorSize{"wide", 1280, 800}, EditorSize{"narrow", 390, 844}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace norv::test::designer
