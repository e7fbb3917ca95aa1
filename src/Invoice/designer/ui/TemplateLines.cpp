#include "Invoice/designer/ui/TemplateEditor.h"

#include "Configuration/Text.h"
#include "Invoice/designer/DesignerState.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "Invoice/designer/ui/DesignerPanel.h"
#include "Invoice/designer/ui/ItemList.h"

#include "Invoice/designer/TemplateLines.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "UI/ui/Widgets.h"

#include <QMenu>

#include <cmath>
#include <exception>

namespace pole::ui {

namespace {

using Color = DesignerControls::Color;

// A field of a template line: nothing to see until the pointer is over it.
void makeInvisible(QPushButton* button) {
    button->setText(QString());
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }"
                                         "QPushButton:hover, QPushButton:pressed { background: #370067C0; }"));
}

}  // namespace

void TemplateEditor::templateControls(int page) {
    PdfPreviewPane* pane = panel_.pane();
    PageOverlay* overlay = pane ? pane->overlay() : nullptr;
    if (!overlay || page < 0) return;
    panel_.rememberPage(page);
    for (QWidget* old : overlay->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    const invoice::rules::Design& design = state_.design();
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
        if (!addRow) makeInvisible(control);
        control->setAccessibleName(tip);
        control->setToolTip(tip);
        overlay->place(control, QRect(scaled(binding->x),
                                      scaled(static_cast<double>(row) * layout.rowHeight + layout.rowTop),
                                      scaled(binding->w), scaled(layout.rowHeight)));
        control->show();
    };

    const invoice::PageLines lines =
        invoice::pageLines(design.items.size(), static_cast<std::uint32_t>(page), layout.capacity);
    const std::weak_ptr<const void> owner = controls_.hold();
    for (std::size_t i = lines.first; i < lines.end; ++i) {
        const QString description = toQString(design.items[i].description);
        const std::size_t row = i - lines.first;

        auto* quantity = new QPushButton;
        auto* menu = new QMenu(quantity);
        const auto menuItem = [&](const QString& text, std::function<void()> run) {
            QAction* entry = menu->addAction(text);
            QObject::connect(entry, &QAction::triggered, menu, [this, owner, run = std::move(run)] {
                if (owner.lock() && !state_.busy()) run();
            });
        };
        menuItem(QStringLiteral("Include conditions"), [this, i] { items_.editConditions(i, false); });
        menuItem(QStringLiteral("Exclude conditions"), [this, i] { items_.editConditions(i, true); });
        menuItem(QStringLiteral("Edit quantity and calculation"), [this, i] { items_.edit(i); });
        quantity->setMenu(menu);
        place(quantity, QStringLiteral("Edit rules: ") + description, "line.quantity", row, false);

        place(controls_.action(QString(), [this, i] { items_.edit(i); }, Color::Plain),
              QStringLiteral("Edit description and item: ") + description, "line.description", row, false);
        place(controls_.action(QString(), [this, i] { items_.editPrice(i); }, Color::Plain),
              QStringLiteral("Edit price or rate: ") + description, "line.unitPrice", row, false);
    }
    if (lines.addItemRow) {
        place(controls_.action(
                  QStringLiteral("+ Add item"), [this] { items_.edit(state_.design().items.size()); }, Color::Plain),
              QStringLiteral("Add item on invoice template"), "line.description", *lines.addItemRow, true);
    }
}

}  // namespace pole::ui
