/*
 * Tests the buttons laid over the lines of the template preview: their place and size, their
 * number on each page, and price editing through a keypad. openWithItems() opens a template of
 * numbered fixed fees and waits for its first page; controls() and control() then look at the
 * buttons visible on the current page. A test of prices must call withPriceEntry() before opening
 * anything, because that replaces the designer with one whose keypad replies come from answers.
 */
#include "DesignerFixture.h"

#include "Invoice/designer/TemplateLines.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"

#include <QMenu>

#include <cmath>
#include <deque>

namespace norv::test::designer {
namespace {

using pole::invoice::rules::Charge;
using pole::invoice::rules::Design;

class TemplateLinesTest : public DesignerTest {
protected:
    // The designer again, with a price keypad that answers from `answers`
    // (nothing: cancelled) and records what it was asked.
    void withPriceEntry() {
        pole::ui::DesignerContext lent =
            context([this](std::string current, QString title) -> QCoro::Task<std::optional<QString>> {
                // Recorded before answering, so asked counts cancelled entries too. Each entry
                // holds the price the keypad started from and its title.
                asked.emplace_back(std::move(current), title.toStdString());
                // Each question uses up one answer. front() on an empty deque is undefined, so a
                // test must queue a reply for each click that opens the keypad.
                std::optional<QString> answer = answers.front();
                answers.pop_front();
                co_return answer;
            });
        lent.back = [] {};
        designer = std::make_shared<pole::ui::InvoiceDesigner>(std::move(lent));
    }
    void openWithItems(int count) {
        Design design;
        design.id = pole::invoice::newId();
        for (int i = 0; i < count; ++i) {
            Charge item;
            item.id = "i" + std::to_string(i);
            item.description = "Line " + std::to_string(i);
            item.kind = "fixed";
            // Equals the "10.00" that the price test expects the keypad to start from.
            item.cents = 1000;
            design.items.push_back(item);
        }
        ASSERT_TRUE(designer->open(design, false));
        // Buttons are laid over a drawn page, so the helper returns once the first page is up. The
        // total is left out of the comparison because it depends on count.
        ASSERT_TRUE(driving::waitUntil([this] {
            auto* pane = pdfPane();
            return pane && norv::test::paneStatus(pane).startsWith("Page 1 of");
        }));
    }
    // Pending events run first, so that buttons about to be shown or hidden are in their final
    // state. Hidden ones are skipped, which limits the result to the current page.
    QList<QPushButton*> controls() {
        QCoreApplication::processEvents();
        QList<QPushButton*> shown;
        for (QPushButton* control :
             pdfPane()->overlay()->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (control->isVisible()) shown << control;
        }
        return shown;
    }
    // How many pixels a pixel of the template page takes as drawn: the page
    // spans its view's width.
    double shownScale() {
        const pole::invoice::rules::Layout layout = pole::invoice::classicTemplate();
        // The conversion to double prevents an integer division. A page 800 pixels wide drawn on
        // an overlay of 400 gives 0.5.
        return double(pdfPane()->overlay()->width()) /
               std::lround(layout.width * pole::invoice::templateLineScale(layout));
    }
    // Finds a button by its accessible name among the visible ones; a line on another page
    // therefore gives nullptr.
    QPushButton* control(const QString& name) {
        for (QPushButton* shown : controls()) {
            if (shown->accessibleName() == name) return shown;
        }
        return nullptr;
    }

    std::deque<std::optional<QString>> answers;
    std::vector<std::pair<std::string, std::string>> asked;
};

TEST_F(TemplateLinesTest, EachLineHasItsThreeFieldsAndAFreeRowTakesAnAddition) {
    openWithItems(5);
    // Every opened template is on the built-in layout.
    const double scale = pole::invoice::templateLineScale(pole::invoice::classicTemplate());
    const double drawn = shownScale();
    // Rounds twice, first to whole pixels of the template page and then to pixels as drawn. One
    // rounding could be a pixel off: with a scale of 1.5 drawn at 0.5, 55 points become 83 and
    // then 42, while 55 * 0.75 alone would round to 41.
    const auto onScreen = [&](double points) { return std::lround(std::lround(points * scale) * drawn); };
    const QList<QPushButton*> shown = controls();
    // Five items with three buttons each make 15, and the button on the free row is the sixteenth.
    EXPECT_EQ(shown.size(), 16) << "three per item and one to add";
    const struct {
        QString name;
        double x;
        double width;
        int row;
    } cases[] = {
        {"Edit rules: Line 0", 45, 55, 0},
        {"Edit description and item: Line 0", 111, 264, 0},
        {"Edit price or rate: Line 0", 385, 87, 0},
        {"Edit price or rate: Line 4", 385, 87, 4},
        {"Add item on invoice template", 111, 264, 5},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name.toStdString());
        QPushButton* found = control(row.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->toolTip(), row.name);
        EXPECT_EQ(found->x(), onScreen(row.x));
        EXPECT_EQ(found->y(), onScreen(299 + 28 * row.row));
        EXPECT_EQ(found->width(), onScreen(row.width));
        EXPECT_EQ(found->height(), onScreen(28));
    }
    EXPECT_EQ(control("Add item on invoice template")->text(), "+ Add item");
    EXPECT_TRUE(control("Edit rules: Line 0")->text().isEmpty());
    QMenu* menu = control("Edit rules: Line 0")->menu();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* entry : menu->actions()) entries << entry->text();
    EXPECT_EQ(entries, (QStringList{"Include conditions", "Exclude conditions", "Edit quantity and calculation"}));

    // The include entry opens the item's rule.
    menu->actions().front()->trigger();
    ContentDialog* rule = waitForDialog("IF - choose matching records");
    ASSERT_NE(rule, nullptr);
    rule->reject();
    waitForNoDialog();
}

TEST_F(TemplateLinesTest, PagesOfAFullTemplate) {
    // Twelve items fill a page: 12 * 3 is 36 buttons, with no row left for adding one.
    openWithItems(12);
    EXPECT_EQ(controls().size(), 36) << "a full page has no free row";
    EXPECT_EQ(control("Add item on invoice template"), nullptr);

    openWithItems(30);
    QPushButton* next = pageButton("Next page");
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(driving::waitUntil([next] { return next->isEnabled(); }));
    next->click();
    ASSERT_TRUE(driving::waitUntil([this] { return norv::test::paneStatus(pdfPane()) == "Page 2 of 3"; }));
    EXPECT_EQ(controls().size(), 36);
    EXPECT_NE(control("Edit rules: Line 12"), nullptr);
    EXPECT_NE(control("Edit rules: Line 23"), nullptr);
    next->click();
    ASSERT_TRUE(driving::waitUntil([this] { return norv::test::paneStatus(pdfPane()) == "Page 3 of 3"; }));
    EXPECT_EQ(controls().size(), 19);
    ASSERT_NE(control("Add item on invoice template"), nullptr);
    // The free row follows six items, so it starts at 299 + 28 * 6 = 467 points, rounded in the
    // same two steps as the drawn page.
    EXPECT_EQ(control("Add item on invoice template")->y(),
              std::lround(std::lround((299 + 28 * 6) * pole::invoice::templateLineScale(pole::invoice::classicTemplate())) *
                          shownScale()));

    // A rebuild shows the page the controls were on.
    click("Items");
    ASSERT_TRUE(driving::waitUntil([this] { return norv::test::paneStatus(pdfPane()) == "Page 3 of 3"; }));
}

TEST_F(TemplateLinesTest, PriceControlEditsOnlyOnAChange) {
    withPriceEntry();
    openWithItems(2);
    // Used up in this order: a cancelled entry, the price already stored, a real change, and an
    // amount with three decimals that is refused.
    answers = {std::nullopt, QStringLiteral("10.00"), QStringLiteral("12.5"), QStringLiteral("1.234")};
    for (int round = 0; round < 2; ++round) {
        // Looked up again in each round, so the test does not hold on to a button from an earlier
        // state of the overlay.
        QPushButton* price = control("Edit price or rate: Line 1");
        ASSERT_NE(price, nullptr);
        QTest::mouseClick(price, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(enabled("Undo")) << "cancelled, then the stored value";
    }
    QTest::mouseClick(control("Edit price or rate: Line 1"), Qt::LeftButton);
    ASSERT_TRUE(driving::waitUntil([this] { return enabled("Undo"); }));
    EXPECT_EQ(undoSteps(), 1u);
    ASSERT_NE(named<QListWidget>(window.get(), "Invoice items"), nullptr);
    // Editing a price on the page also selects the item of that line in the list.
    EXPECT_EQ(named<QListWidget>(window.get(), "Invoice items")->currentRow(), 1);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], (std::pair<std::string, std::string>{"10.00", "Amount ($)"}));

    // The edit changes the preview, so the test waits for the button to be there again before
    // clicking it.
    ASSERT_TRUE(driving::waitUntil([this] { return control("Edit price or rate: Line 1") != nullptr; }));
    QTest::mouseClick(control("Edit price or rate: Line 1"), Qt::LeftButton);
    ContentDialog* refusal = waitForDialog("Invoice designer");
    ASSERT_NE(refusal, nullptr);
    refusal->reject();
    waitForNoDialog();
    // Still the one step from 12.5: a refused amount must leave no trace in the history.
    EXPECT_EQ(undoSteps(), 1u);
    // The keypad starts from the price stored, before and after the refusal.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[3].first, "12.50");
    // The four earlier replies are used up, so the fifth question needs one of its own. Cancelling
    // it is enough, as the starting price is all that is checked.
    answers.push_back(std::nullopt);
    ASSERT_TRUE(driving::waitUntil([this] { return control("Edit price or rate: Line 1") != nullptr; }));
    QTest::mouseClick(control("Edit price or rate: Line 1"), Qt::LeftButton);
    ASSERT_TRUE(driving::waitUntil([this] { return asked.size() == 5u; }));
    EXPECT_EQ(asked[4].first, "12.50");
}

}  // namespace
}  // namespace norv::test::designer
