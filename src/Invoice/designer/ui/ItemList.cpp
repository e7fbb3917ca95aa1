#include "Invoice/designer/ui/InvoiceDesigner.h"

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

constexpr int rowHeight = 48;

void addRow(QListWidget* list, const std::string& description) {
    auto* entry = new QListWidgetItem(list);
    const QString text = toQString(description);
    entry->setData(Qt::AccessibleTextRole, text);
    QLabel* line = wrappedText(text);
    line->setContentsMargins(8, 4, 8, 4);
    line->setMinimumHeight(rowHeight);
    line->setAccessibleDescription(text);
    const int width = std::max(list->viewport()->width(), 200);
    entry->setSizeHint(QSize(0, std::max(rowHeight, line->heightForWidth(width))));
    list->setItemWidget(entry, line);
}

}  // namespace

void InvoiceDesigner::items() {
    const std::vector<invoice::rules::Charge>& charges = state_.design.items;
    auto* list = new QListWidget;
    list->setAccessibleName(QStringLiteral("Invoice items"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumHeight(100);
    list->setMaximumHeight(240);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const invoice::rules::Charge& item : charges) addRow(list, item.description);
    if (!charges.empty()) {
        state_.selectedItem = std::min<std::uint64_t>(state_.selectedItem, charges.size() - 1);
        list->setCurrentRow(static_cast<int>(state_.selectedItem));
    }
    append(designPanel_, list);

    QPushButton* edit = action(QStringLiteral("Edit"), [this] { editItem(state_.selectedItem); }, Color::Blue);
    QPushButton* include =
        action(QStringLiteral("Include"), [this] { editConditions(state_.selectedItem, false); }, Color::Plain);
    QPushButton* exclude =
        action(QStringLiteral("Exclude"), [this] { editConditions(state_.selectedItem, true); }, Color::Plain);
    QPushButton* up = action(
        QStringLiteral("Move up"),
        [this] {
            const std::uint64_t at = state_.selectedItem;
            if (at == 0 || !invoice::canSwapItems(state_.design.items, at, at - 1)) return;
            state_.edit([at](invoice::rules::Design& design) { std::swap(design.items[at], design.items[at - 1]); });
            state_.selectedItem = at - 1;
            editor();
        },
        Color::Plain);
    QPushButton* down = action(
        QStringLiteral("Move down"),
        [this] {
            const std::uint64_t at = state_.selectedItem;
            if (!invoice::canSwapItems(state_.design.items, at, at + 1)) return;
            state_.edit([at](invoice::rules::Design& design) { std::swap(design.items[at], design.items[at + 1]); });
            state_.selectedItem = at + 1;
            editor();
        },
        Color::Plain);
    QPushButton* remove = action(
        QStringLiteral("Remove"),
        [this] {
            const std::uint64_t at = state_.selectedItem;
            if (!invoice::canRemoveItem(state_.design.items, at)) return;
            state_.edit([at](invoice::rules::Design& design) {
                design.items.erase(design.items.begin() + static_cast<std::ptrdiff_t>(at));
            });
            if (at != 0 && at >= state_.design.items.size()) state_.selectedItem = at - 1;
            editor();
        },
        Color::Red);

    const QPointer<QListWidget> weakList = list;
    const std::weak_ptr<InvoiceDesigner> weak = weak_from_this();
    const auto enable = [weak, weakList, edit, include, exclude, up, down, remove] {
        const auto self = weak.lock();
        if (!self || !weakList) return;
        invoice::DesignerState& state = self->state_;
        const bool has = !weakList->selectedItems().isEmpty();
        if (has) state.selectedItem = static_cast<std::uint64_t>(weakList->row(weakList->selectedItems().front()));
        const std::uint64_t at = state.selectedItem;
        const auto& charges = state.design.items;
        for (QPushButton* button : {edit, include, exclude}) button->setEnabled(has);
        remove->setEnabled(has && invoice::canRemoveItem(charges, at));
        up->setEnabled(has && at > 0 && invoice::canSwapItems(charges, at, at - 1));
        down->setEnabled(has && invoice::canSwapItems(charges, at, at + 1));
    };
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, enable);
    enable();
    buttonRow(designPanel_, {edit, include, exclude});
    QPushButton* add = action(
        QStringLiteral("Add Item"),
        [this] {
            invoice::checkCanAddItem(state_.design.items.size());
            editItem(state_.design.items.size());
        },
        Color::Blue);
    buttonRow(designPanel_, {up, down, add, remove});
}

Detached InvoiceDesigner::editConditions(std::uint64_t index, bool exclude) {
    auto self = shared_from_this();
    try {
        if (index >= state_.design.items.size()) co_return;
        const invoice::rules::Charge& item = state_.design.items[index];
        ConditionDialogRequest request;
        request.rule = exclude ? item.exclude : item.include;
        request.exclude = exclude;
        request.window = dialogOwner();
        request.presenter = showDialog_;
        const std::weak_ptr<InvoiceDesigner> weak = self;
        request.style = [weak](ContentDialog& dialog) {
            if (auto designer = weak.lock()) designer->style(dialog);
        };
        QCoro::Task<std::optional<invoice::rules::Condition>> dialog = ui::editConditions(std::move(request));
        const std::optional<invoice::rules::Condition> accepted = co_await dialog;
        if (accepted && index < state_.design.items.size()) {
            state_.edit([&](invoice::rules::Design& design) {
                invoice::rules::Charge& edited = design.items[index];
                (exclude ? edited.exclude : edited.include) = *accepted;
            });
        }
        editor();
    } catch (const std::exception& error) {
        message(toQString(error.what()));
    }
}

}  // namespace pole::ui
