/*
 * Shows the items of a design as a selectable list with command buttons, and carries out moves,
 * removals and rule or price changes as edits of the shared DesignerState. The selected index
 * lives in the state, not in the widget: build() clamps it and selects its row, the list writes it
 * back when the selection changes, and the buttons read it at the moment of the click. The rule
 * and price commands are coroutines that suspend while a dialog is open, so they check the index
 * again after they resume.
 */
#include "Invoice/designer/ui/ItemList.h"

#include "Configuration/Text.h"
#include "Invoice/designer/DesignerState.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "Invoice/designer/ui/ItemEditorDialog.h"
#include "UI/ui/ContentDialog.h"

#include "Invoice/designer/ItemOrder.h"
#include "Invoice/designer/ui/ConditionDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <exception>
#include <utility>

namespace pole::ui {

namespace {

// Least height of a row in pixels; a description that wraps onto more lines makes its row taller.
constexpr int rowHeight = 48;
using Color = DesignerControls::Color;

// The entry carries its text only for accessibility; what the user sees is the label laid over it.
void addRow(QListWidget* list, const std::string& description) {
    auto* entry = new QListWidgetItem(list);
    const QString text = toQString(description);
    entry->setData(Qt::AccessibleTextRole, text);
    QLabel* line = wrappedText(text);
    line->setContentsMargins(8, 4, 8, 4);
    line->setMinimumHeight(rowHeight);
    line->setAccessibleDescription(text);
    // A list that has not been laid out yet can report a narrow viewport, so the text is measured
    // at 200 px or more. A text that needs 70 px of height there gets a row of 70, one that needs
    // 30 gets 48.
    const int width = std::max(list->viewport()->width(), 200);
    entry->setSizeHint(QSize(0, std::max(rowHeight, line->heightForWidth(width))));
    list->setItemWidget(entry, line);
}

}  // namespace

ItemList::ItemList(DesignerControls& controls, invoice::DesignerState& state, ItemEditorDialog& dialog,
                   std::function<void()> changed)
    : controls_(controls), state_(state), dialog_(dialog), changed_(std::move(changed)) {}

void ItemList::edit(std::uint64_t index) { dialog_.edit(index); }

void ItemList::build(QWidget* panel) {
    const std::vector<invoice::rules::Charge>& charges = state_.design().items;
    auto* list = new QListWidget;
    list->setAccessibleName(QStringLiteral("Invoice items"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumHeight(100);
    list->setMaximumHeight(240);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const invoice::rules::Charge& item : charges) addRow(list, item.description);
    if (!charges.empty()) {
        // The stored index can lie past the end: with 3 items a stored 5 becomes 2. An empty list
        // has to skip this, since size() - 1 would wrap around.
        state_.select(std::min<std::uint64_t>(state_.selectedItem(), charges.size() - 1));
        list->setCurrentRow(static_cast<int>(state_.selectedItem()));
    }
    append(panel, list);

    QPushButton* edit =
        controls_.action(QStringLiteral("Edit"), [this] { dialog_.edit(state_.selectedItem()); }, Color::Blue);
    QPushButton* include = controls_.action(
        QStringLiteral("Include"), [this] { editConditions(state_.selectedItem(), false); }, Color::Plain);
    QPushButton* exclude = controls_.action(
        QStringLiteral("Exclude"), [this] { editConditions(state_.selectedItem(), true); }, Color::Plain);
    QPushButton* up = controls_.action(
        QStringLiteral("Move up"),
        [this] {
            const std::uint64_t at = state_.selectedItem();
            // Testing for zero first keeps at - 1 from wrapping around.
            if (at == 0 || !invoice::canSwapItems(state_.design().items, at, at - 1)) return;
            state_.edit([at](invoice::rules::Design& design) { std::swap(design.items[at], design.items[at - 1]); });
            // The selection follows the moved item: after item 3 changes places with item 2, index
            // 2 is selected.
            state_.select(at - 1);
            changed_();
        },
        Color::Plain);
    QPushButton* down = controls_.action(
        QStringLiteral("Move down"),
        [this] {
            const std::uint64_t at = state_.selectedItem();
            // The end of the list is not tested here: for the last item canSwapItems gets an index
            // equal to the size and has to refuse it.
            if (!invoice::canSwapItems(state_.design().items, at, at + 1)) return;
            state_.edit([at](invoice::rules::Design& design) { std::swap(design.items[at], design.items[at + 1]); });
            state_.select(at + 1);
            changed_();
        },
        Color::Plain);
    QPushButton* remove = controls_.action(
        QStringLiteral("Remove"),
        [this] {
            const std::uint64_t at = state_.selectedItem();
            if (!invoice::canRemoveItem(state_.design().items, at)) return;
            state_.edit([at](invoice::rules::Design& design) {
                design.items.erase(design.items.begin() + static_cast<std::ptrdiff_t>(at));
            });
            // Removing the last of 4 items (index 3) steps the selection back to 2. Otherwise the
            // index stays and now names the item that followed the removed one.
            if (at != 0 && at >= state_.design().items.size()) state_.select(at - 1);
            changed_();
        },
        Color::Red);

    // The handler holds the list and the controls only weakly, and returns before it touches
    // `this` or the buttons when either is gone.
    const QPointer<QListWidget> weakList = list;
    const std::weak_ptr<const void> owner = controls_.hold();
    const auto enable = [this, owner, weakList, edit, include, exclude, up, down, remove] {
        if (!owner.lock() || !weakList) return;
        invoice::DesignerState& state = state_;
        const bool has = !weakList->selectedItems().isEmpty();
        // With nothing selected the stored index stays as it was and only the buttons are turned
        // off.
        if (has) state.select(static_cast<std::uint64_t>(weakList->row(weakList->selectedItems().front())));
        const std::uint64_t at = state.selectedItem();
        const auto& charges = state.design().items;
        for (QPushButton* button : {edit, include, exclude}) button->setEnabled(has);
        remove->setEnabled(has && invoice::canRemoveItem(charges, at));
        up->setEnabled(has && at > 0 && invoice::canSwapItems(charges, at, at - 1));
        down->setEnabled(has && invoice::canSwapItems(charges, at, at + 1));
    };
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, enable);
    // The row was selected before the signal was connected, so the buttons get their first state
    // from this direct call.
    enable();
    DesignerControls::buttonRow(panel, {edit, include, exclude});
    QPushButton* add = controls_.action(
        QStringLiteral("Add Item"),
        [this] {
            invoice::checkCanAddItem(state_.design().items.size());
            dialog_.edit(state_.design().items.size());
        },
        Color::Blue);
    DesignerControls::buttonRow(panel, {up, down, add, remove});
}

// Nobody awaits this coroutine, so it reports its own errors. The hold taken here stays in the
// coroutine frame until it ends.
Detached ItemList::editConditions(std::uint64_t index, bool exclude) {
    const auto held = controls_.hold();
    if (!held) co_return;
    try {
        if (index >= state_.design().items.size()) co_return;
        // This reference is used only before the dialog opens; afterwards the item is looked up by
        // index again, because edits made meanwhile can move the items in memory.
        const invoice::rules::Charge& item = state_.design().items[index];
        ConditionDialogRequest request;
        request.rule = exclude ? item.exclude : item.include;
        request.exclude = exclude;
        request.window = controls_.dialogOwner();
        request.presenter = controls_.presenter();
        const std::weak_ptr<const void> owner = held;
        request.style = [this, owner](ContentDialog& dialog) {
            if (owner.lock()) controls_.style(dialog);
        };
        // The ui:: is needed: the member function of the same name would otherwise hide the free
        // one.
        QCoro::Task<std::optional<invoice::rules::Condition>> dialog = ui::editConditions(std::move(request));
        const std::optional<invoice::rules::Condition> accepted = co_await dialog;
        if (accepted && index < state_.design().items.size()) {
            state_.edit([&](invoice::rules::Design& design) {
                invoice::rules::Charge& edited = design.items[index];
                (exclude ? edited.exclude : edited.include) = *accepted;
            });
        }
        // Called after a cancelled dialog too, with the design unchanged.
        changed_();
    } catch (const std::exception& error) {
        controls_.message(toQString(error.what()));
    }
}

Detached ItemList::editPrice(std::uint64_t index) {
    const auto held = controls_.hold();
    if (!held) co_return;
    try {
        if (index >= state_.design().items.size()) co_return;
        // The keypad works on a copy, so cancelling leaves the design untouched; an accepted price
        // puts the whole copy back in place of the item.
        invoice::rules::Charge edited = state_.design().items[index];
        const bool changed = co_await dialog_.editPrice(edited);
        if (!changed || index >= state_.design().items.size()) co_return;
        state_.edit([&](invoice::rules::Design& design) { design.items[index] = std::move(edited); });
        state_.select(index);
        changed_();
    } catch (const std::exception& error) {
        controls_.message(toQString(error.what()));
    }
}

}  // namespace pole::ui
