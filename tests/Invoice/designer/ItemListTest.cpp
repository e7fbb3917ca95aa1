/*
 * Drives the designer's item list with simulated mouse clicks and checks which buttons a selection
 * enables, what an edit does to the order and how undo takes it back. The designer, its window and
 * the dialog helpers come from DesignerTest, and a test opens a design before it touches the list.
 * The list widget is looked up by name again after an edit instead of being kept across it.
 */
#include "DesignerFixture.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "Invoice/designer/ui/ItemEditorDialog.h"
#include "Invoice/designer/ui/ItemList.h"

namespace norv::test::designer {
namespace {

using pole::invoice::rules::Charge;
using pole::invoice::rules::Design;

// Adds to DesignerTest a chain of items in which C depends on B, and ways to select a row and read
// the order.
class ItemListTest : public DesignerTest {
protected:
    // A, B and C, a percentage of B.
    void openChain() {
        Design design;
        design.id = pole::invoice::newId();
        design.label = "Chain";
        for (const char* id : {"A", "B"}) {
            Charge item;
            item.id = id;
            item.description = std::string("Item ") + id;
            item.kind = "fixed";
            item.cents = 1000;
            design.items.push_back(item);
        }
        // C is 5% of B alone: 500 basis points are 500 / 10000. Naming B by id is what keeps B
        // above C and stops its removal in the tests below.
        Charge tax;
        tax.id = "C";
        tax.description = "Item C";
        tax.kind = "percentage";
        tax.rateBps = 500;
        tax.percentageBase = "selected";
        tax.percentageItems = {"B"};
        design.items.push_back(tax);
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(designer->open(design, false));
    }
    QListWidget* list() {
        // Lets pending events run first, so that the list found is the one from after the last
        // click.
        QCoreApplication::processEvents();
        return named<QListWidget>(window.get(), "Invoice items");
    }
    void selectItem(int row) {
        QListWidget* items = list();
        ASSERT_NE(items, nullptr);
        // The click goes to the viewport because the row's rectangle is in viewport coordinates.
        // Going through the mouse tests selection as a user makes it.
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualItemRect(items->item(row)).center());
    }
    // The items' ids in the order the list shows them ("Item A" is A).
    std::string order() {
        // Drops the five characters of "Item " and joins the rest, so the rows A, B and C read
        // "ABC". A text shorter than five characters would make substr throw.
        std::string ids;
        QListWidget* items = list();
        for (int row = 0; items && row < items->count(); ++row)
            ids += items->item(row)->data(Qt::AccessibleTextRole).toString().toStdString().substr(5);
        return ids;
    }
};

TEST_F(ItemListTest, ButtonsFollowTheSelectionAndThePercentageBases) {
    openChain();
    const struct {
        int row;
        bool up;
        bool down;
        bool remove;
    } cases[] = {
        {0, false, true, true},   // A: never up; down swaps with B, still above C
        {1, true, false, false},  // B: C names it, so it may not pass C or go
        {2, false, false, true},  // C: up would put B below it; the last never goes down
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.row);
        selectItem(row.row);
        EXPECT_EQ(list()->currentRow(), row.row);
        EXPECT_EQ(enabled("Move up"), row.up);
        EXPECT_EQ(enabled("Move down"), row.down);
        EXPECT_EQ(enabled("Remove"), row.remove);
        for (const char* always : {"Edit", "Include", "Exclude", "Add Item"}) EXPECT_TRUE(enabled(always)) << always;
    }

    selectItem(1);
    click("Move up");
    EXPECT_EQ(order(), "BAC");
    EXPECT_EQ(list()->currentRow(), 0) << "the moved item stays selected";
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_EQ(stateLine(), "Unsaved");
    selectItem(2);
    click("Remove");
    EXPECT_EQ(order(), "BA");
    EXPECT_EQ(list()->currentRow(), 1) << "removing the last selects the new last";
    // The first undo brings C back for "BAC", the second takes back the move for "ABC".
    click("Undo");
    click("Undo");
    EXPECT_EQ(order(), "ABC");
}

TEST_F(ItemListTest, SelectionIsClampedAndAnEmptyListOffersOnlyAdding) {
    // An undone addition leaves its item selected, past the last.
    openChain();
    addItem("Item D");
    ASSERT_EQ(list()->currentRow(), 3);
    click("Undo");
    EXPECT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->currentRow(), 2);

    // A selection past the items of an empty template: only adding is
    // offered and the selection is kept.
    const auto owner = std::make_shared<int>(0);
    // The parts are put together here without the designer, so that the state can be given a
    // selection that no item backs.
    pole::ui::DesignerControls controls(
        host, window.get(), [this](ContentDialog& shown) { return present(shown); },
        [owner]() -> std::shared_ptr<const void> { return owner; }, [] { return false; });
    pole::invoice::DesignerState state(program.path());
    Design none;
    none.id = pole::invoice::newId();
    none.label = "Empty";
    state.open(none);
    state.select(4);
    pole::ui::ItemEditorDialog dialog(controls, state, pole::ui::DesignerPriceEntry(), [] {});
    pole::ui::ItemList items(controls, state, dialog, [] {});
    // Declared last, so the panel and its widgets are destroyed before the objects they were built
    // from.
    std::unique_ptr<QWidget> panel(pole::ui::stackPanel(10));
    items.build(panel.get());
    panel->show();
    QCoreApplication::processEvents();
    auto* shown = named<QListWidget>(panel.get(), "Invoice items");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->count(), 0);
    // A button that is absent counts as not offered, just like a disabled one.
    const auto offered = [&panel](const char* name) {
        auto* button = named<QPushButton>(panel.get(), name);
        return button && button->isEnabled();
    };
    for (const char* name : {"Edit", "Include", "Exclude", "Move up", "Move down", "Remove"})
        EXPECT_FALSE(offered(name)) << name;
    EXPECT_TRUE(offered("Add Item"));
    EXPECT_EQ(state.selectedItem(), 4u) << "kept while there is nothing to select";
}
TEST_F(ItemListTest, AtOneHundredItemsAddingIsRefused) {
    Design full;
    full.id = pole::invoice::newId();
    for (int i = 0; i < 100; ++i) {
        Charge item;
        item.id = "i" + std::to_string(i);
        item.description = "Item " + std::to_string(i);
        item.kind = "fixed";
        full.items.push_back(item);
    }
    ASSERT_TRUE(designer->open(full, false));
    click("Add Item");
    ContentDialog* refusal = waitForDialog("Invoice designer");
    EXPECT_TRUE(dialogTexts(refusal).contains("Maximum 100 invoice items.")) << dialogTexts(refusal).join("|").toStdString();
    refusal->reject();
    waitForNoDialog();
    EXPECT_EQ(list()->count(), 100);
    // A refused addition leaves no undo step behind.
    EXPECT_FALSE(enabled("Undo"));

    full.items.pop_back();
    ASSERT_TRUE(designer->open(full, false));
    click("Add Item");
    // Waits for a dialog of whatever title, since only the absence of the refusal text matters.
    ASSERT_TRUE(QTest::qWaitFor([] { return openDialog() != nullptr; }, waitMs));
    EXPECT_FALSE(dialogTexts(openDialog()).contains("Maximum 100 invoice items.")) << "99 items take one more";
}

TEST_F(ItemListTest, ConditionsAreEditedForTheSelectedItem) {
    openChain();
    selectItem(1);
    click("Exclude");
    ContentDialog* dialog = waitForDialog("EXCEPT WHEN - exclude matching records");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    waitForNoDialog();
    EXPECT_FALSE(enabled("Undo")) << "Cancel changes nothing";

    click("Include");
    dialog = waitForDialog("IF - choose matching records");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
    waitForNoDialog();
    EXPECT_EQ(undoSteps(), 1u) << "applying is one edit, even unchanged";
    EXPECT_NE(list(), nullptr) << "the editor is shown again";
    // The stored design shows that applying the untouched dialog left B's include rule at the
    // default of a new Charge.
    const Design stored = publish("Chain");
    ASSERT_EQ(stored.items.size(), 3u);
    EXPECT_EQ(stored.items[1].include, Charge().include);
}

}  // namespace
}  // namespace norv::test::designer
