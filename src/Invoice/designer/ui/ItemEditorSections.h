#pragma once

#include "InvoiceRules/Design.h"
#include "UI/ui/Widgets.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace pole::ui {

class DesignerControls;
class InvoiceConditionBuilder;

// A section with a header row that shows or hides its content. The arrow
// button carries the header as its name; a tap anywhere on the row toggles.
class ItemExpander : public QWidget {
    Q_OBJECT

public:
    ItemExpander(const QString& header, QWidget* content, bool expanded, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setExpanded(bool expanded);
    bool onHeader(const QMouseEvent* event) const;

    QWidget* row_ = nullptr;
    QToolButton* toggle_;
    QWidget* content_;
    bool expanded_ = false;
};

// A check box whose text wraps onto further lines instead of being cut;
// named by its text. A tap anywhere on it toggles it.
class WrappedCheckBox : public RowCheckBox {
public:
    explicit WrappedCheckBox(const QString& text, QWidget* parent = nullptr);

    // As wide as the longest word of the text needs.
    int leastWidth() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textLeft() const;
    QString caption_;
};

// Check boxes in rows of three, in reading order; two or one per row when a
// word of a box would not fit into a third of the width.
class CheckBoxGrid : public QWidget {
    Q_OBJECT

public:
    explicit CheckBoxGrid(QWidget* parent = nullptr);
    void addBox(WrappedCheckBox* box);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    std::vector<WrappedCheckBox*> boxes_;
    int columns_ = 0;
};

// The controls of one item dialog; the dialog owns the widgets, the
// builders live as long as this.
struct InvoiceItemEditor {
    QWidget* root = nullptr;
    QWidget* percentagePanel = nullptr;
    QWidget* earlierItemsPanel = nullptr;
    QWidget* formulaPanel = nullptr;
    QWidget* branchesPanel = nullptr;
    QWidget* sumFieldsGrid = nullptr;
    ItemExpander* includeExpander = nullptr;
    ItemExpander* excludeExpander = nullptr;
    QComboBox* chargeTypeChoice = nullptr;
    QComboBox* percentageBaseChoice = nullptr;
    QComboBox* calculationChoice = nullptr;
    QLineEdit* descriptionBox = nullptr;
    QLineEdit* formulaBox = nullptr;
    QCheckBox* taxableBox = nullptr;
    QCheckBox* showZeroBox = nullptr;
    QPushButton* priceButton = nullptr;
    QLabel* priceCaption = nullptr;
    QLabel* modeHint = nullptr;
    QLabel* errorText = nullptr;
    std::shared_ptr<InvoiceConditionBuilder> includeBuilder;
    std::shared_ptr<InvoiceConditionBuilder> excludeBuilder;
    std::vector<std::pair<std::string, QCheckBox*>> earlierItemBoxes;
    std::vector<std::pair<std::string, QCheckBox*>> sumFieldBoxes;
    std::vector<std::tuple<std::shared_ptr<InvoiceConditionBuilder>, QLineEdit*, QLineEdit*>> branchEditors;
};

// The sections of the item dialog for `item`, the index-th item of `design`
// (or a new one). `request` takes a code and an index and closes the dialog
// so it can be rebuilt around the change.
using ItemRequestCallback = std::function<void(int, std::uint64_t)>;
void buildItemBasics(InvoiceItemEditor& editor, DesignerControls& controls, const invoice::rules::Design& design,
                     const invoice::rules::Charge& item, bool newItem, std::uint64_t index,
                     const ItemRequestCallback& request);
void buildItemConditions(InvoiceItemEditor& editor, const invoice::rules::Charge& item);
void buildItemCalculation(InvoiceItemEditor& editor, DesignerControls& controls, const invoice::rules::Design& design,
                          const invoice::rules::Charge& item);
void buildItemBranches(InvoiceItemEditor& editor, DesignerControls& controls, const invoice::rules::Charge& item,
                       const ItemRequestCallback& request);
// Keeps the sections and the price in step with the chosen lists and adds
// the last controls.
void configureItemEditor(const std::shared_ptr<InvoiceItemEditor>& editor, const invoice::rules::Charge& item);
// The item as the dialog now shows it, over `base`.
invoice::rules::Charge readItemEditor(const InvoiceItemEditor& editor, const invoice::rules::Charge& base);

// Shows and hides the sections for the chosen lists and shows the price of
// `built` (the item the dialog was built from) for the chosen charge type.
void refreshItemEditor(InvoiceItemEditor& editor, const invoice::rules::Charge& built);

}  // namespace pole::ui
