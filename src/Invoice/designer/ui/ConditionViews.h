#pragma once

#include "Invoice/designer/ConditionBuilder.h"
#include "InvoiceRules/FieldCatalog.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;

namespace pole::ui {

using invoice::designer::makeCondition;

// Edits one rule tree (an item's include or exclude rule, or a branch's
// condition) as nested group views and condition views inside one panel
// that the host places in its own layout. Tree edits keep the rule within
// its limits and rebuild the views; changes of a node's kind, field,
// comparison or value do not. Comparison values are not checked here: the
// host validates what condition() gives back.
//
// Made only by create and held by a shared pointer; the views' handlers
// hold weak references to it, so an event after the builder is gone
// changes nothing.
class InvoiceConditionBuilder : public std::enable_shared_from_this<InvoiceConditionBuilder> {
public:
    using Node = invoice::designer::ConditionNode;
    using NodePtr = invoice::designer::ConditionNodePtr;

    // Throws the tree's limit error, or "Unknown invoice field: " for a
    // condition on a field neither the catalogue nor the field lookup has.
    static std::shared_ptr<InvoiceConditionBuilder> create(
        const invoice::rules::Condition& rule,
        std::vector<invoice::rules::FieldInfo> catalog = invoice::rules::fieldCatalog());

    // The panel that holds the views; its host's layout owns it.
    QWidget* rootPanel() const { return rootPanel_; }
    invoice::rules::Condition condition() const { return tree_.condition(); }

    static QLabel* noteText(const QString& text, int fontSize);

private:
    // Rebuilds the views from the tree.
    void refresh();

    // A builder button: at least a touch target high, red text when it
    // removes something.
    static QPushButton* button(const QString& text, std::function<void()> onClick, bool danger);
    InvoiceConditionBuilder(invoice::rules::Condition rule, std::vector<invoice::rules::FieldInfo> catalog);

    QWidget* groupView(const NodePtr& node, int depth, const NodePtr& parent);
    QWidget* leafView(const NodePtr& node, const NodePtr& parent);
    // Runs a tree edit of this builder from a view's handler.
    static std::function<void()> edit(std::weak_ptr<InvoiceConditionBuilder> builder,
                                      std::function<bool(invoice::designer::ConditionTree&)> change);

    QPointer<QWidget> rootPanel_;
    invoice::designer::ConditionTree tree_;
    std::vector<invoice::rules::FieldInfo> catalog_;
};

// The grid of one condition view: field, comparison, value and remove
// button in one row, or below 650 px wide the field and the remove button
// over the comparison and the value.
class ConditionLeafGrid : public QWidget {
    Q_OBJECT

public:
    ConditionLeafGrid(QWidget* field, QWidget* comparison, QWidget* value, QWidget* remove, QWidget* parent = nullptr);
    // As narrow as the narrow arrangement, which any width below 650 takes.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLeaf(bool narrow);

    QGridLayout* grid_;
    QLayout* top_ = nullptr;  // field and remove button of the narrow arrangement
    QWidget* children_[4];
    bool narrow_ = false;
};

// The header of a group view: kind list, description and (but for the
// root) the remove button in one row, or on a narrow screen the
// description under the other two.
class ConditionGroupHeader : public QWidget {
    Q_OBJECT

public:
    ConditionGroupHeader(QWidget* kind, QWidget* description, QWidget* remove, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool narrow);

    QGridLayout* grid_;
    QWidget* kind_;
    QWidget* description_;
    QWidget* remove_;
    bool narrow_ = true;
};

}  // namespace pole::ui
