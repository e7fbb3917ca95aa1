/*
 * Builds the widgets that edit a condition tree. The builder owns the tree and catalogue and draws
 * groups recursively, with a leaf row for each comparison. Changes to a group's kind, a field, a
 * comparison or a value are written straight into the node, while adding or removing nodes goes
 * through edit(), which changes the tree, rebuilds all views and restores the focus. Handlers hold
 * the builder weakly, so they do nothing once it is gone. The leaf grid and group header switch
 * between a wide and a narrow arrangement as they are resized.
 */
#include "Invoice/designer/ui/ConditionViews.h"

#include "Invoice/designer/ConditionBuilderText.h"
#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pole::ui {
namespace {

namespace designer = invoice::designer;
using designer::ConditionTree;
using invoice::rules::Condition;
using invoice::rules::FieldInfo;

// A label whose text may change: the text is also its accessible name, so
// assistive technology reads what is shown.
void setLiveText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
}

// Both roles are set because labels draw their text with WindowText and push buttons with
// ButtonText.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// A caption over a control, linked as its buddy and named and described by it.
QWidget* captioned(const QString& caption, QWidget* control) {
    auto* box = stackPanel(4);
    auto* label = new QLabel(caption);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(control);
    control->setAccessibleName(caption);
    control->setAccessibleDescription(caption);
    append(box, label);
    append(box, control);
    return box;
}

// A choice list that may be narrower than its longest entry.
QComboBox* choiceList() {
    auto* list = new QComboBox;
    list->setMinimumHeight(formControlMinimumHeight);
    // Together with the short contents length this keeps long entries from setting the width, so a
    // row can shrink on a small screen.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(4);
    list->setMinimumWidth(96);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return list;
}

// The least width a layout gives the widget.
int leastWidth(const QWidget* widget) {
    // Follows the rule of Qt's layouts: a widget whose policy lets it shrink may go down to its
    // minimum size hint, any other keeps its size hint. An explicit minimum width raises the
    // result, and the 0 covers widgets that give no hint, which Qt reports as -1.
    const bool shrinks = widget->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag;
    const int hint = shrinks ? widget->minimumSizeHint().width() : widget->sizeHint().width();
    return std::max({hint, widget->minimumWidth(), 0});
}

// The value editor of a leaf, rebuilt into `host` after each change of its
// field or comparison; answers the control made, if any.
QWidget* buildValueEditor(QWidget* host, const std::weak_ptr<InvoiceConditionBuilder>& builder,
                          const designer::ConditionNodePtr& node, const FieldInfo& field) {
    // The former editor is cleared first, so the host holds one editor or note at a time.
    clearPanel(host);
    const designer::ValueEditor editor = designer::valueEditorFor(field, node->condition);
    if (editor.kind == designer::ValueEditorKind::None) {
        QLabel* note = InvoiceConditionBuilder::noteText(QStringLiteral("No comparison value needed"), 13);
        note->setContentsMargins(0, 22, 0, 0);
        setTextColour(note, QColor(100, 105, 110));
        append(host, note);
        // Null tells the caller that there is no control to place in the tab order.
        return nullptr;
    }
    if (editor.kind == designer::ValueEditorKind::Choice) {
        QComboBox* list = choiceList();
        for (const designer::ValueChoice& choice : editor.choices)
            list->addItem(toQString(choice.label), toQString(choice.value));
        list->setPlaceholderText(QStringLiteral("Choose a value"));
        // The index is set before the handler is connected, so showing the stored value does not
        // count as an edit. An index of -1 shows the placeholder instead.
        list->setCurrentIndex(editor.selected);
        QObject::connect(list, &QComboBox::currentIndexChanged, list, [builder, node, list](int index) {
            // An index below 0 means that nothing is chosen, and the stored value is then left
            // alone.
            if (index < 0 || builder.expired()) return;
            node->condition.value = toUtf8(list->itemData(index).toString());
        });
        append(host, captioned(QStringLiteral("Value"), list));
        return list;
    }
    auto* box = new QLineEdit;
    box->setMinimumHeight(formControlMinimumHeight);
    box->setMinimumWidth(96);
    box->setMaxLength(512);
    box->setText(toQString(node->condition.value));
    // The hint only suggests a keyboard for touch input and does not restrict the text. What was
    // typed goes into the node as it is and is judged when the rule is validated.
    if (editor.kind == designer::ValueEditorKind::Number) box->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Connected after setText, so filling the box does not write back to the node.
    QObject::connect(box, &QLineEdit::textChanged, box, [builder, node](const QString& text) {
        if (builder.expired()) return;
        node->condition.value = toUtf8(text);
    });
    append(host, captioned(QStringLiteral("Value"), box));
    return box;
}

// The panel's shown, enabled controls named `name`, in the order they stand.
QList<QWidget*> namedControls(QWidget& panel, const QString& name) {
    QList<QWidget*> named;
    for (QWidget* control : panel.findChildren<QWidget*>())
        if (control->accessibleName() == name && control->isVisible() && control->isEnabled()) named.append(control);
    return named;
}

// A value editor made anew comes after the comparison and before the
// remove button in the tab order, as it stands between them.
void orderValueEditor(QWidget* comparison, QWidget* value, QWidget* remove) {
    if (!value) return;
    QWidget::setTabOrder(comparison, value);
    QWidget::setTabOrder(value, remove);
}

}  // namespace

// Makes a builder in two steps: the views are built only after a shared pointer owns the object,
// because they call weak_from_this(), which would give an empty pointer inside the constructor.
std::shared_ptr<InvoiceConditionBuilder> InvoiceConditionBuilder::create(const Condition& rule,
                                                                          std::vector<FieldInfo> catalog) {
    std::shared_ptr<InvoiceConditionBuilder> builder(new InvoiceConditionBuilder(rule, std::move(catalog)));
    try {
        builder->refresh();
    } catch (...) {
        // The panel has no parent yet that would delete it, so a failed build has to do so before
        // the exception goes on.
        delete builder->rootPanel_.data();
        throw;
    }
    return builder;
}

InvoiceConditionBuilder::InvoiceConditionBuilder(Condition rule, std::vector<FieldInfo> catalog)
    : rootPanel_(stackPanel(10)), tree_(std::move(rule)), catalog_(std::move(catalog)) {
    rootPanel_->setAccessibleName(QStringLiteral("Conditions"));
}

// Rebuilds the views from the tree, starting at the root with depth 0 and no parent. Control
// pointers taken before this call must not be used after it.
void InvoiceConditionBuilder::refresh() {
    if (!rootPanel_) return;
    clearPanel(rootPanel_);
    append(rootPanel_, groupView(tree_.root(), 0, nullptr));
}

// Wraps a change of the tree as a click handler. The change answers whether it altered anything;
// on false the views, and with them the focus, stay untouched. The locked pointer keeps the
// builder alive until the rebuild is done.
std::function<void()> InvoiceConditionBuilder::edit(std::weak_ptr<InvoiceConditionBuilder> builder,
                                                    std::function<bool(designer::ConditionTree&)> change) {
    return [builder = std::move(builder), change = std::move(change)] {
        const std::shared_ptr<InvoiceConditionBuilder> self = builder.lock();
        if (!self || !change(self->tree_)) return;
        const QPointer<QWidget> panel = self->rootPanel_;
        // The control pressed ("+ Condition", "Remove"), by its name and its
        // place among the controls of that name.
        QWidget* pressed = panel ? panel->window()->focusWidget() : nullptr;
        const QString name = pressed && panel->isAncestorOf(pressed) ? pressed->accessibleName() : QString();
        const qsizetype place = name.isEmpty() ? -1 : namedControls(*panel, name).indexOf(pressed);
        self->refresh();
        // The same control of the views built again has the focus, once
        // they are shown; the first one when it has gone.
        QMetaObject::invokeMethod(
            panel,
            [panel, name, place] {
                // The call is queued, so the panel may have been deleted in the meantime.
                if (!panel) return;
                const QList<QWidget*> same = place < 0 ? QList<QWidget*>() : namedControls(*panel, name);
                // If the last of three "Remove" buttons was pressed, its place is 2; two are left,
                // so the index is cut to 1 and the new last one gets the focus.
                QWidget* again = same.isEmpty() ? firstControl(*panel) : same.at(std::min(place, same.size() - 1));
                if (again) again->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    };
}

// Draws a group as a frame with a header, its entries and the add buttons, calling itself for
// nested groups one level deeper. A null parent marks the root, which gets no remove button. Node
// pointers are captured by value, so the handlers refer to the nodes themselves and not to
// positions that an edit could shift.
QWidget* InvoiceConditionBuilder::groupView(const NodePtr& node, int depth, const NodePtr& parent) {
    const std::weak_ptr<InvoiceConditionBuilder> self = weak_from_this();
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("conditionGroup"));
    // The selector limits border and background to group frames; a plain rule would be inherited
    // by the controls inside. Odd and even depths alternate in colour, so a nested group stands
    // out from the one around it.
    frame->setStyleSheet(QStringLiteral("QFrame#conditionGroup { border: 1px solid rgb(119, 157, 188);"
                                        " border-left-width: 3px; background: %1; }")
                             .arg(depth % 2 == 1 ? QStringLiteral("rgb(255, 255, 255)")
                                                 : QStringLiteral("rgb(246, 249, 252)")));
    auto* panel = new QVBoxLayout(frame);
    panel->setContentsMargins(12, 10, 10, 10);
    panel->setSpacing(10);

    QComboBox* kind = choiceList();
    // The position in the list is what links a label to its operator, through groupKindIndex and
    // groupKindOp, so the labels have to stay in the order those two use.
    for (const std::string_view label : designer::groupKindLabels) kind->addItem(toQString(std::string(label)));
    kind->setCurrentIndex(designer::groupKindIndex(node->condition.op));
    kind->setMinimumWidth(112);
    kind->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kind->setAccessibleName(QStringLiteral("Condition group match"));
    QLabel* description = noteText({}, 13);
    setLiveText(description, toQString(designer::groupDescription(node->condition.op, node->children.empty())));
    QPushButton* removeGroup =
        parent ? button(QStringLiteral("Remove group"),
                        edit(self, [parent, node](ConditionTree& tree) { return tree.removeNode(parent, node); }), true)
               : nullptr;
    panel->addWidget(new ConditionGroupHeader(kind, description, removeGroup));
    // A new kind changes the operator and the description but not the entries, so both are updated
    // in place without a rebuild.
    QObject::connect(kind, &QComboBox::currentIndexChanged, description, [self, node, description](int index) {
        if (self.expired()) return;
        node->condition.op = designer::groupKindOp(index);
        setLiveText(description, toQString(designer::groupDescription(node->condition.op, node->children.empty())));
    });

    for (const NodePtr& entry : node->children) {
        panel->addWidget(designer::isGroupOp(entry->condition.op) ? groupView(entry, depth + 1, node)
                                                                  : leafView(entry, node));
    }

    auto* buttons = stackPanel(8, Qt::Horizontal);
    QPushButton* addCondition =
        button(QStringLiteral("+ Condition"),
               edit(self, [node, depth](ConditionTree& tree) { return tree.addCondition(node, depth); }), false);
    QPushButton* addGroup =
        button(QStringLiteral("+ Group"),
               edit(self, [node, depth](ConditionTree& tree) { return tree.addGroup(node, depth); }), false);
    // Computed when the view is built. That is enough, because each edit that changes the number
    // of nodes rebuilds all groups and so evaluates these limits again.
    addCondition->setEnabled(tree_.canAddCondition(depth));
    addGroup->setEnabled(tree_.canAddGroup(depth));
    append(buttons, addCondition);
    append(buttons, addGroup);
    qobject_cast<QBoxLayout*>(buttons->layout())->addStretch(1);
    panel->addWidget(buttons);
    return frame;
}

// Builds the row for one comparison. Its three controls depend on each other in one direction: the
// field decides the comparisons on offer, and field and comparison together decide the value
// editor. A change therefore refreshes only what comes after it in that chain, and the row itself
// stays.
QWidget* InvoiceConditionBuilder::leafView(const NodePtr& node, const NodePtr& parent) {
    const std::weak_ptr<InvoiceConditionBuilder> self = weak_from_this();
    const designer::FieldChoices fields = designer::fieldChoices(catalog_, node->condition.field);

    QComboBox* fieldList = choiceList();
    // The label is shown and the key is kept as item data, which is what the handler reads back.
    for (const FieldInfo& field : fields.fields) fieldList->addItem(toQString(field.label), toQString(field.key));
    fieldList->setCurrentIndex(fields.selected);
    QComboBox* comparisonList = choiceList();
    comparisonList->setPlaceholderText(QStringLiteral("Choose a comparison"));
    auto* valueHost = stackPanel(0);
    QPushButton* remove =
        button(QStringLiteral("Remove"),
               edit(self, [parent, node](ConditionTree& tree) { return tree.removeNode(parent, node); }), true);
    // The grid has to exist before the first call of chooseComparison: it makes the controls
    // children of one window, and Qt sets a tab order only between widgets of the same window.
    auto* grid = new ConditionLeafGrid(captioned(QStringLiteral("Field"), fieldList),
                                       captioned(QStringLiteral("Comparison"), comparisonList), valueHost, remove);

    // The comparisons on offer, shared by the chooser and the list's handler.
    auto offered = std::make_shared<std::vector<std::string>>();
    // Captures by value, because the field handler keeps a copy that runs long after this function
    // has returned. The catalogue is passed in instead, so that later calls take it from a builder
    // they have locked.
    auto chooseComparison = [self, node, comparisonList, valueHost, remove, offered](
                                const std::vector<FieldInfo>& catalog, bool keep) {
        const FieldInfo& field = designer::fieldInfo(catalog, node->condition.field);
        const designer::ComparisonChoice choice = designer::chooseComparison(field, node->condition.op, keep);
        *offered = choice.offered;
        node->condition.op = choice.op;
        // Clearing and refilling the list would otherwise emit index changes, and the comparison
        // handler would write passing choices into the node and build value editors for them.
        const QSignalBlocker quiet(comparisonList);
        comparisonList->clear();
        for (const std::string& op : choice.offered) comparisonList->addItem(toQString(designer::comparisonLabel(op)));
        comparisonList->setCurrentIndex(choice.selected);
        // Comes after the operator is stored, since the kind of value editor is derived from the
        // node's condition.
        orderValueEditor(comparisonList, buildValueEditor(valueHost, self, node, field), remove);
    };
    // The first call passes keep as true with the operator the rule came with; after a change of
    // field it is false. It runs before the handlers are connected.
    chooseComparison(catalog_, true);

    QObject::connect(fieldList, &QComboBox::currentIndexChanged, fieldList,
                     [self, node, fieldList, chooseComparison](int index) {
                         const std::shared_ptr<InvoiceConditionBuilder> builder = self.lock();
                         if (index < 0 || !builder) return;
                         // The node takes the new field first, because chooseComparison looks the
                         // field up from the node.
                         designer::chooseField(node->condition,
                                               designer::fieldInfo(builder->catalog_, toUtf8(fieldList->itemData(index).toString())));
                         chooseComparison(builder->catalog_, false);
                     });
    QObject::connect(comparisonList, &QComboBox::currentIndexChanged, comparisonList,
                     [self, node, offered, valueHost, comparisonList, remove](int index) {
                         const std::shared_ptr<InvoiceConditionBuilder> builder = self.lock();
                         // The index is checked against the list of comparisons on offer before it
                         // is used to read from it.
                         if (!builder || index < 0 || static_cast<std::size_t>(index) >= offered->size()) return;
                         designer::chooseComparisonOp(node->condition, (*offered)[static_cast<std::size_t>(index)]);
                         orderValueEditor(comparisonList,
                                          buildValueEditor(valueHost, self, node,
                                                           designer::fieldInfo(builder->catalog_, node->condition.field)),
                                          remove);
                     });
    return grid;
}

// Makes a button in the common form style; danger colours its text red. An empty onClick is
// allowed and makes the click do nothing.
QPushButton* InvoiceConditionBuilder::button(const QString& text, std::function<void()> onClick, bool danger) {
    auto* result = new QPushButton;
    setCaption(result, text);
    result->setMinimumHeight(formControlMinimumHeight);
    result->setMinimumWidth(0);
    // Push buttons in a QDialog are auto-default, so without this the Enter key in a value box
    // could press one of them.
    result->setAutoDefault(false);
    result->setStyleSheet(QStringLiteral("QPushButton { padding: 5px 10px; }"));
    if (danger) setTextColour(result, QColor(160, 25, 25));
    QObject::connect(result, &QPushButton::clicked, result, [onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    return result;
}

QLabel* InvoiceConditionBuilder::noteText(const QString& text, int fontSize) {
    QLabel* note = wrappedText(text);
    QFont font = note->font();
    // A size in pixels replaces the point size of the inherited font.
    font.setPixelSize(fontSize);
    note->setFont(font);
    return note;
}

// The order of children_ is fixed as field, comparison, value, remove; layoutLeaf and
// minimumSizeHint pick them by index. The row starts in the wide form and is corrected by the
// first resize that finds it narrow.
ConditionLeafGrid::ConditionLeafGrid(QWidget* field, QWidget* comparison, QWidget* value, QWidget* remove,
                                     QWidget* parent)
    : QWidget(parent), grid_(new QGridLayout(this)), children_{field, comparison, value, remove} {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(6);
    layoutLeaf(false);
}

// Moves the four widgets between one wide row and two narrow ones. Taking a widget out of a layout
// neither deletes it nor changes its parent, so typed text and choices survive the switch.
void ConditionLeafGrid::layoutLeaf(bool narrow) {
    narrow_ = narrow;
    QWidget* const field = children_[0];
    QWidget* const comparison = children_[1];
    QWidget* const value = children_[2];
    QWidget* const remove = children_[3];
    // The nested row of the narrow form is emptied and taken out of the grid before it is deleted,
    // as removeItem leaves the deletion to the caller.
    if (top_) {
        top_->removeWidget(field);
        top_->removeWidget(remove);
        grid_->removeItem(top_);
        delete top_;
        top_ = nullptr;
    }
    for (QWidget* child : children_) grid_->removeWidget(child);
    // Column stretches outlast the widgets in a grid. Without the reset, the third column would
    // keep its share of 23 in the narrow form and leave a gap at the right.
    for (int column = 0; column < 4; ++column) grid_->setColumnStretch(column, 0);
    if (narrow) {
        // The remove button beside the field leaves the comparison and the
        // value half the width of a handheld screen each.
        auto* top = new QHBoxLayout;
        top->setSpacing(grid_->horizontalSpacing());
        top->addWidget(field, 1);
        top->addWidget(remove, 0, Qt::AlignBottom);
        grid_->addLayout(top, 0, 0, 1, 2);
        top_ = top;
        grid_->addWidget(comparison, 1, 0, Qt::AlignTop);
        grid_->addWidget(value, 1, 1, Qt::AlignTop);
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(1, 1);
    } else {
        grid_->addWidget(field, 0, 0, Qt::AlignTop);
        grid_->addWidget(comparison, 0, 1, Qt::AlignTop);
        grid_->addWidget(value, 0, 2, Qt::AlignTop);
        grid_->addWidget(remove, 0, 3, Qt::AlignBottom);
        // Field, comparison and value share the free width as 24 to 17 to 23, so 640 pixels split
        // into about 240, 170 and 230 if the minimum widths allow it. The remove column has no
        // stretch and keeps its own width.
        grid_->setColumnStretch(0, 24);
        grid_->setColumnStretch(1, 17);
        grid_->setColumnStretch(2, 23);
    }
}

// Reports the width of the narrow form even while the wide one is shown. With the wide row's
// minimum, a parent layout could not make the widget small enough to reach the switch. With
// spacing 8, a remove button of 80 and 96 for the others, the rows need 184 and 200, so the answer
// is 200.
QSize ConditionLeafGrid::minimumSizeHint() const {
    const int spacing = grid_->horizontalSpacing();
    const int width = std::max(leastWidth(children_[0]) + spacing + leastWidth(children_[3]),
                               2 * std::max(leastWidth(children_[1]), leastWidth(children_[2])) + spacing);
    return {width, QWidget::minimumSizeHint().height()};
}

// The remove widget may be null, as it is for the root group, and each later use checks for that.
ConditionGroupHeader::ConditionGroupHeader(QWidget* kind, QWidget* description, QWidget* remove, QWidget* parent)
    : QWidget(parent), grid_(new QGridLayout(this)), kind_(kind), description_(description), remove_(remove) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(6);
    arrange(false);
}

// Kind and remove keep their cells in both forms; only the description moves, from between them to
// a row of its own across all three columns.
void ConditionGroupHeader::arrange(bool narrow) {
    narrow_ = narrow;
    grid_->removeWidget(kind_);
    grid_->removeWidget(description_);
    if (remove_) grid_->removeWidget(remove_);
    grid_->addWidget(kind_, 0, 0, Qt::AlignVCenter);
    if (narrow) {
        grid_->addWidget(description_, 1, 0, 1, 3);
    } else {
        grid_->addWidget(description_, 0, 1, Qt::AlignVCenter);
    }
    if (remove_) grid_->addWidget(remove_, 0, 2, Qt::AlignVCenter | Qt::AlignRight);
    // The middle column takes the spare width, which holds the remove button at the right edge
    // even when the description is below.
    grid_->setColumnStretch(1, 1);
}

// The description is left out, because it can go to the second row. A kind list of 112, two gaps
// of 10 and a button of 100 give 232.
QSize ConditionGroupHeader::minimumSizeHint() const {
    const int width =
        leastWidth(kind_) + 2 * grid_->horizontalSpacing() + (remove_ ? leastWidth(remove_) : 0);
    return {width, QWidget::minimumSizeHint().height()};
}

// The threshold is the same in both forms, since the minimum width does not depend on the current
// one, so the header does not flip back and forth. With a minimum of 232 it turns narrow below
// 392.
void ConditionGroupHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The description keeps room for a few words beside the other two.
    const bool narrow = event->size().width() < minimumSizeHint().width() + 160;
    if (narrow != narrow_) arrange(narrow);
}

void ConditionLeafGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Compares the row's own width, not the window's, so a row in a deeply nested group turns
    // narrow sooner than one at the top.
    const bool narrow = event->size().width() < invoice::designer::narrowConditionWidth;
    // Rearranges only when the form changes, which spares the grid a new layout on each step of a
    // resize.
    if (narrow != narrow_) layoutLeaf(narrow);
}

}  // namespace pole::ui
