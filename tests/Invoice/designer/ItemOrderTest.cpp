#include "Invoice/designer/ItemOrder.h"
#include "Invoice/designer/TemplateLines.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace pole::invoice;
using rules::Charge;

Charge item(const std::string& id) {
    Charge charge;
    charge.id = id;
    charge.description = id;
    charge.kind = "fixed";
    return charge;
}

Charge percentageOf(const std::string& id, std::vector<std::string> base) {
    Charge charge = item(id);
    charge.kind = "percentage";
    charge.percentageBase = "selected";
    charge.percentageItems = std::move(base);
    return charge;
}

// A, B, C with C a percentage of B; D a percentage of A and B.
const std::vector<Charge> chain{item("A"), item("B"), percentageOf("C", {"B"})};
const std::vector<Charge> twoBases{item("A"), item("B"), percentageOf("D", {"A", "B"}), item("E")};

TEST(ItemOrder, MovesKeepPercentageBasesAbove) {
    const struct {
        const std::vector<Charge>& items;
        std::uint64_t a;
        std::uint64_t b;
        bool allowed;
    } cases[] = {
        {chain, 1, 0, true},    // B up: still above C
        {chain, 2, 1, false},   // C up: B would stand below it
        {chain, 1, 2, false},   // B down past C
        {chain, 0, 1, true},    // A down: B comes first, C still last
        {chain, 2, 3, false},   // no item below the last
        {chain, 3, 2, false},
        {chain, 0, 0, true},
        {twoBases, 2, 3, true},  // D down below E
        {twoBases, 1, 2, false}, // D up above B
        {twoBases, 0, 1, true},
        {{percentageOf("P", {"X"}), item("X")}, 0, 1, true},   // P goes below its base
        {{item("X"), percentageOf("P", {"X"})}, 1, 0, false},  // a base at the top can never be above
        {{percentageOf("P", {})}, 0, 0, true},                 // default base names nothing
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.a) + " <-> " + std::to_string(row.b));
        EXPECT_EQ(canSwapItems(row.items, row.a, row.b), row.allowed);
    }
}

TEST(ItemOrder, RemovalRefusedWhileAPercentageNamesTheItem) {
    const struct {
        const std::vector<Charge>& items;
        std::uint64_t index;
        bool allowed;
    } cases[] = {
        {chain, 0, true}, {chain, 1, false}, {chain, 2, true}, {chain, 3, false},
        {twoBases, 0, false}, {twoBases, 1, false}, {twoBases, 3, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(canRemoveItem(row.items, row.index), row.allowed);
    }
    // An item that is not a percentage may list ids without holding anyone back.
    Charge unit = item("U");
    unit.kind = "unit";
    unit.percentageItems = {"A"};
    EXPECT_TRUE(canRemoveItem({item("A"), unit}, 0));
}

TEST(ItemOrder, AtMostOneHundredItems) {
    EXPECT_NO_THROW(checkCanAddItem(0));
    EXPECT_NO_THROW(checkCanAddItem(99));
    for (const std::size_t count : {100u, 101u}) {
        try {
            checkCanAddItem(count);
            ADD_FAILURE() << count << " items take one more";
        } catch (const std::runtime_error& refusal) {
            EXPECT_STREQ(refusal.what(), "Maximum 100 invoice items.");
        }
    }
}

TEST(TemplateLines, PagesShowTheirItemsAndTheLastFreeRowTakesAnAddition) {
    const struct {
        std::size_t items;
        std::uint32_t page;
        std::size_t first;
        std::size_t end;
        std::optional<std::size_t> addRow;
    } cases[] = {
        {5, 0, 0, 5, 5},
        {12, 0, 0, 12, std::nullopt},
        {12, 1, 12, 12, 0},
        {30, 1, 12, 24, std::nullopt},
        {30, 2, 24, 30, 6},
        {100, 8, 96, 100, std::nullopt},  // 100 items take no more
        {99, 8, 96, 99, 3},
        {0, 0, 0, 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.items) + " items, page " + std::to_string(row.page));
        const PageLines lines = pageLines(row.items, row.page, 12);
        EXPECT_EQ(lines.first, row.first);
        EXPECT_EQ(lines.end, row.end);
        EXPECT_EQ(lines.addItemRow, row.addRow);
    }
}

TEST(TemplateLines, BindingsAreFoundByExactKeyAndRowsGrowToTouchSize) {
    rules::Layout layout;
    layout.bindings = {{"line.quantity", 45, 0, 55, 19, 9.5, "center"}, {"line.quantity", 1, 0, 1, 1, 1, "left"}};
    ASSERT_NE(findBinding(layout, "line.quantity"), nullptr);
    EXPECT_EQ(findBinding(layout, "line.quantity")->x, 45) << "the first of that key";
    EXPECT_EQ(findBinding(layout, "Line.Quantity"), nullptr);
    EXPECT_EQ(findBinding(layout, "line.unitPrice"), nullptr);
    layout.rowHeight = 28;
    EXPECT_DOUBLE_EQ(templateLineScale(layout) * layout.rowHeight, 48);
    layout.rowHeight = 60;
    EXPECT_DOUBLE_EQ(templateLineScale(layout), 1);
}

}  // namespace
