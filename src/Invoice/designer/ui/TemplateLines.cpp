#include "Invoice/designer/ui/InvoiceDesigner.h"

#include "Invoice/designer/TemplateLines.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "UI/ui/Widgets.h"

#include <QMenu>

#include <cmath>
#include <exception>

namespace pole::ui {

namespace {

// A field of a template line: nothing to see until the pointer is over it.
void makeInvisible(QPushButton* button) {
    button->setText(QString());
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }"
                                         "QPushButton:hover, QPushButton:pressed { background: #370067C0; }"));
}

}  // namespace

void InvoiceDesigner::templateControls(int page) {
    QWidget* overlay = pane_ ? pane_->overlay() : nullptr;
    if (!overlay || page < 0) return;
    restorePage_ = static_cast<std::uint32_t>(page);
    for (QWidget* old : overlay->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    const invoice::rules::Design& design = state_.design;
    const invoice::rules::Layout& layout = design.layout;
    const double scale = invoice::templateLineScale(layout);
    const auto place = [&](QPushButton* control, const QString& tip, const std::string& key, std::size_t row,
                           bool addRow) {
        const invoice::rules::Binding* binding = invoice::findBinding(layout, key);
        if (!binding) {
            delete control;
            return;
        }
        const auto scaled = [scale](double points) { return static_cast<int>(std::lround(points * scale)); };
        control->setMinimumSize(0, 0);
        control->setFixedSize(scaled(binding->w), scaled(layout.rowHeight));
        if (!addRow) makeInvisible(control);
        control->setAccessibleName(tip);
        control->setToolTip(tip);
        control->setParent(overlay);
        control->move(scaled(binding->x), scaled(static_cast<double>(row) * layout.rowHeight + layout.rowTop));
        control->show();
    };

    const invoice::PageLines lines =
        invoice::pageLines(design.items.size(), static_cast<std::uint32_t>(page), layout.capacity);
    const std::weak_ptr<InvoiceDesigner> weak = weak_from_this();
    for (std::size_t i = lines.first; i < lines.end; ++i) {
        const QString description = toQString(design.items[i].description);
        const std::size_t row = i - lines.first;

        auto* quantity = new QPushButton;
        auto* menu = new QMenu(quantity);
        const auto menuItem = [&](const QString& text, std::function<void(InvoiceDesigner&)> run) {
            QAction* entry = menu->addAction(text);
            QObject::connect(entry, &QAction::triggered, menu, [weak, run = std::move(run)] {
                auto self = weak.lock();
                if (self && !self->state_.busy) run(*self);
            });
        };
        menuItem(QStringLiteral("Include conditions"), [i](InvoiceDesigner& self) { self.editConditions(i, false); });
        menuItem(QStringLiteral("Exclude conditions"), [i](InvoiceDesigner& self) { self.editConditions(i, true); });
        menuItem(QStringLiteral("Edit quantity and calculation"), [i](InvoiceDesigner& self) { self.editItem(i); });
        quantity->setMenu(menu);
        place(quantity, QStringLiteral("Edit rules: ") + description, "line.quantity", row, false);

        place(action(QString(), [this, i] { editItem(i); }, Color::Plain),
              QStringLiteral("Edit description and item: ") + description, "line.description", row, false);
        place(action(QString(), [this, i] { editPrice(i); }, Color::Plain),
              QStringLiteral("Edit price or rate: ") + description, "line.unitPrice", row, false);
    }
    if (lines.addItemRow) {
        place(action(QStringLiteral("+ Add item"), [this] { editItem(state_.design.items.size()); }, Color::Plain),
              QStringLiteral("Add item on invoice template"), "line.description", *lines.addItemRow, true);
    }
}

Detached InvoiceDesigner::editPrice(std::uint64_t index) {
    auto self = shared_from_this();
    try {
        if (index >= state_.design.items.size()) co_return;
        invoice::rules::Charge edited = state_.design.items[index];
        const bool changed = co_await editItemPrice(edited);
        if (!changed || index >= state_.design.items.size()) co_return;
        state_.pushUndo();
        state_.selectedItem = index;
        state_.design.items[index] = std::move(edited);
        editor();
    } catch (const std::exception& error) {
        message(toQString(error.what()));
    }
}

}  // namespace pole::ui
