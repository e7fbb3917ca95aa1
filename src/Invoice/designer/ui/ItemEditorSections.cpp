/*
 * Builds the sections of the item dialog, keeps them in step with the chosen options and reads
 * them back into a Charge. The build functions add widgets to editor.root and record in
 * InvoiceItemEditor the controls needed later; configureItemEditor() must follow them, as it
 * connects those controls and adds the last two. After that, a change of charge type, calculation
 * or percentage base runs refreshItemEditor(), which shows, hides and relabels. readItemEditor()
 * collects the values, hidden sections included, for designer::readItem. The widget classes let
 * long captions wrap and check boxes change columns in a narrow dialog.
 */
#include "Invoice/designer/ui/ItemEditorSections.h"

#include "Invoice/designer/ItemEditing.h"
#include "Invoice/designer/ui/ConditionViews.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "UI/WidgetRules.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pole::ui {
namespace {

namespace designer = invoice::designer;
using invoice::rules::Charge;
using Color = DesignerControls::Color;

// A label whose text changes exposes that text.
void showLabelText(QLabel* line, const QString& text) {
    line->setText(text);
    line->setAccessibleName(text);
}

QLabel* boldLine(QWidget* panel, const QString& text, double size) {
    QLabel* line = label(panel, text, size);
    QFont font = line->font();
    font.setWeight(QFont::DemiBold);
    line->setFont(font);
    return line;
}

// `selected` must be a valid position in `entries`, which therefore must not be empty.
QComboBox* choiceOf(QWidget* panel, const QString& caption, const std::vector<std::string>& entries, int selected) {
    QComboBox* list = choice(panel, caption, entries[static_cast<std::size_t>(selected)], entries, {}, false);
    list->setMinimumWidth(0);
    // With this policy the width follows the eight characters set below, not the longest entry, so
    // a long entry cannot force the dialog wide.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(8);
    return list;
}

QLineEdit* textBox(QWidget* panel, const QString& caption, const std::string& value, int maximumLength) {
    QLineEdit* box = text(panel, caption, value, maximumLength, {}, false, {});
    box->setMinimumWidth(0);
    return box;
}

void setColumnWidth(QWidget* row, int column, int width) {
    // A row without a grid layout, or without a widget in that column, is left unchanged.
    if (auto* grid = qobject_cast<QGridLayout*>(row->layout())) {
        if (QLayoutItem* item = grid->itemAtPosition(0, column); item && item->widget()) {
            item->widget()->setMinimumWidth(width);
        }
    }
}

}  // namespace

ItemExpander::ItemExpander(const QString& header, QWidget* content, bool expanded, QWidget* parent)
    : QWidget(parent), toggle_(new QToolButton), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* row = new QWidget;
    row_ = row;
    row->setMinimumHeight(DesignerControls::touchHeight);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    toggle_->setFixedSize(DesignerControls::touchHeight, DesignerControls::touchHeight);
    toggle_->setAccessibleName(header);
    toggle_->setAutoRaise(true);
    // Checked while expanded: a screen reader tells the state, not the arrow.
    toggle_->setCheckable(true);
    rowLayout->addWidget(toggle_);
    // The header is a label of its own beside the arrow, since the text of a tool button does not
    // wrap.
    QLabel* title = wrappedText(header);
    QFont font = title->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    // Ignoring the width hint, with a minimum of 0, lets a long header wrap instead of setting the
    // least width of the dialog.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMinimumWidth(0);
    // Clicks on the header text pass through the label and reach the expander, whose mouse
    // handlers toggle it.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowLayout->addWidget(title, 1);
    layout->addWidget(row);
    layout->addWidget(content_);
    // Goes by expanded_, not by the button's checked state, which the click has already flipped;
    // setExpanded() then brings the two together.
    QObject::connect(toggle_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
    // Comes after the content is in the layout: making a widget without a parent visible would
    // open it as a window of its own.
    setExpanded(expanded);
}

void ItemExpander::setExpanded(bool expanded) {
    expanded_ = expanded;
    toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    toggle_->setChecked(expanded);
    toggle_->setAccessibleDescription(expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    // Collapsed content is only hidden. Its controls keep their values, and readItemEditor() still
    // reads them.
    content_->setVisible(expanded);
}

// The row is a direct child, so its geometry and the event's position are both in the expander's
// coordinates.
bool ItemExpander::onHeader(const QMouseEvent* event) const {
    return event->button() == Qt::LeftButton && row_->geometry().contains(event->position().toPoint());
}

// Accepting the press makes this widget receive the matching release; an ignored press would go on
// to the parent.
void ItemExpander::mousePressEvent(QMouseEvent* event) {
    if (onHeader(event)) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Toggles on release and only if the pointer is still on the header, so sliding off it abandons
// the click.
void ItemExpander::mouseReleaseEvent(QMouseEvent* event) {
    // The header row is the touch target, not only the arrow.
    if (onHeader(event)) {
        setExpanded(!expanded_);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// The caption is kept here and not given to the base class, which leaves the drawing to
// paintEvent(); the accessible name therefore has to be set by hand.
WrappedCheckBox::WrappedCheckBox(const QString& text, QWidget* parent) : RowCheckBox(parent), caption_(text) {
    setAccessibleName(text);
    setMinimumHeight(DesignerControls::touchHeight);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Where the caption starts, used alike for measuring and drawing. An indicator 16 wide and a label
// spacing of 6 give 16 + 6 + 4 = 26.
int WrappedCheckBox::textLeft() const {
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this) + 4;
}

int WrappedCheckBox::heightForWidth(int width) const {
    const QRect room(0, 0, std::max(1, width - textLeft()), 100000);
    const int needed = fontMetrics().boundingRect(room, Qt::TextWordWrap, caption_).height() + 12;
    return std::max(DesignerControls::touchHeight, needed);
}

// The preferred width holds the whole caption on one line.
QSize WrappedCheckBox::sizeHint() const {
    const int width = textLeft() + fontMetrics().horizontalAdvance(caption_) + 4;
    return {width, heightForWidth(width)};
}

// The narrowest width at which no word is cut, with five letters M as the lower bound for short
// words. If the widest word takes 90, MMMMM 60 and the text starts at 26, the result is 26 + 90 +
// 4 = 120.
int WrappedCheckBox::leastWidth() const {
    int widest = fontMetrics().horizontalAdvance(QStringLiteral("MMMMM"));
    for (const QString& word : caption_.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        widest = std::max(widest, fontMetrics().horizontalAdvance(word));
    }
    return textLeft() + widest + 4;
}

// The least height is a single touch row; the height for wrapped text comes from heightForWidth(),
// which the size policy announces.
QSize WrappedCheckBox::minimumSizeHint() const {
    return {leastWidth(), DesignerControls::touchHeight};
}

CheckBoxGrid::CheckBoxGrid(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    arrange(3);
}

void CheckBoxGrid::addBox(WrappedCheckBox* box) {
    boxes_.push_back(box);
    box->setMinimumWidth(0);
    // The position of the new box, counted from 0 and filled row by row: with three columns the
    // sixth box has n = 5 and goes to row 1, column 2.
    const int n = static_cast<int>(boxes_.size()) - 1;
    static_cast<QGridLayout*>(layout())->addWidget(box, n / columns_, n % columns_);
}

// Asks for the width of one column only. The layout's own minimum covers all the present columns
// and would keep the grid from becoming narrow enough to drop one.
QSize CheckBoxGrid::minimumSizeHint() const {
    int least = 0;
    for (const WrappedCheckBox* box : boxes_) least = std::max(least, box->leastWidth());
    return {least, QWidget::minimumSizeHint().height()};
}

void CheckBoxGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int least = minimumSizeHint().width();
    const int spacing = static_cast<QGridLayout*>(layout())->horizontalSpacing();
    // Takes the largest number of columns, up to three, in which every box has its least width. At
    // width 500 with spacing 8 and a least width of 180, three columns give (500 - 16) / 3 = 161,
    // too little, and two give (500 - 8) / 2 = 246. One column is used even when it is too narrow.
    int columns = 3;
    while (columns > 1 && (width() - (columns - 1) * spacing) / columns < least) --columns;
    arrange(columns);
}

void CheckBoxGrid::arrange(int columns) {
    // Every resize comes through here, so an unchanged number leaves the layout alone.
    if (columns == columns_) return;
    auto* grid = static_cast<QGridLayout*>(layout());
    // removeWidget() takes a box out of the layout without deleting it; boxes_ keeps the order in
    // which they are put back.
    for (WrappedCheckBox* box : boxes_) grid->removeWidget(box);
    // A column no longer used must lose its stretch, or it would still take its share of the width
    // while empty.
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, c < columns ? 1 : 0);
    columns_ = columns;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const int n = static_cast<int>(i);
        grid->addWidget(boxes_[i], n / columns, n % columns);
    }
}

// Draws the indicator and the caption separately so that the caption can wrap. initStyleOption()
// supplies the state, such as checked or disabled, that the indicator shows.
void WrappedCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
    // Centred over the height: a box 66 high with an indicator of 16 puts it at 25.
    option.rect = QRect(2, (height() - indicator) / 2, style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this),
                        indicator);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
    // The same left edge and width that heightForWidth() measures with, so the text breaks where
    // its height was worked out.
    const QRect room(textLeft(), 0, width() - textLeft(), height());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(room, Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignLeft, caption_);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = room.adjusted(-2, 2, 0, -2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

void buildItemBasics(InvoiceItemEditor& editor, DesignerControls& controls, const invoice::rules::Design& design,
                     const Charge& item, bool newItem, std::uint64_t index, const ItemRequestCallback& request) {
    QWidget* root = editor.root;
    editor.chargeTypeChoice = choiceOf(root, QStringLiteral("Charge type"), designer::chargeTypeTexts(),
                                       designer::chargeTypeIndex(item.kind));

    QWidget* source = stackPanel(0);
    editor.descriptionBox = textBox(source, QStringLiteral("Line item description"), item.description, 180);
    QWidget* pricePanel = stackPanel(5);
    editor.priceCaption = label(pricePanel, QStringLiteral("Unit price ($)"), 14);
    const QString shown = toQString(designer::priceText(item, designer::chargeTypeIndex(item.kind)));
    // The price is not edited in place: the request closes the dialog, and the next one is built
    // with the new price.
    editor.priceButton = controls.action(shown, [request] { request(designer::EnterPrice, 0); }, Color::Blue);
    append(pricePanel, editor.priceButton);
    append(source, pricePanel);
    // columns() takes the two parts out of `source` into a row, three shares for the description
    // and one for the price. Only after that may the emptied panel be deleted, since a widget
    // deletes its children with it.
    QWidget* row = columns(source, {3, 1}, 16);
    delete source;
    // Room for the longest price the button may show.
    setColumnWidth(row, 1, editor.priceButton->fontMetrics().horizontalAdvance(QStringLiteral("$1,000,000.00")) + 20);
    append(root, row);

    editor.taxableBox = new WrappedCheckBox(QStringLiteral("Include this fee/charge in default percentage bases"));
    editor.taxableBox->setChecked(item.taxable);
    append(root, editor.taxableBox);

    editor.percentagePanel = stackPanel(8);
    editor.percentageBaseChoice = choiceOf(editor.percentagePanel, QStringLiteral("Percentage base"),
                                           designer::percentageBaseTexts(),
                                           designer::percentageBaseIndex(item.percentageBase));
    label(editor.percentagePanel,
          QStringLiteral("Rates are user-entered. Taxability and tax rates are not inferred from customer location."),
          13);
    editor.earlierItemsPanel = stackPanel(4);
    const auto selectedIds = item.percentageItems;
    // A new item counts as standing after the last one, so the number of items serves as its
    // position.
    for (const Charge& earlier : designer::earlierItems(design, newItem ? design.items.size() : index)) {
        auto* box = new WrappedCheckBox(toQString(earlier.description));
        box->setChecked(std::find(selectedIds.begin(), selectedIds.end(), earlier.id) != selectedIds.end());
        append(editor.earlierItemsPanel, box);
        // The id is kept beside its box so that readItemEditor() can turn ticks back into ids;
        // captions may repeat.
        editor.earlierItemBoxes.emplace_back(earlier.id, box);
    }
    append(editor.percentagePanel, editor.earlierItemsPanel);
    append(root, editor.percentagePanel);
}

void buildItemConditions(InvoiceItemEditor& editor, const Charge& item) {
    editor.includeBuilder = InvoiceConditionBuilder::create(item.include);
    editor.excludeBuilder = InvoiceConditionBuilder::create(item.exclude);
    editor.includeExpander = new ItemExpander(QStringLiteral("IF - use records matching these conditions"),
                                              editor.includeBuilder->rootPanel(), true);
    append(editor.root, editor.includeExpander);
    // An EXCEPT group without conditions starts collapsed. A group with children, or a single
    // condition that is not a group, starts open so that it is not overlooked.
    const bool emptyGroup = item.exclude.isGroup() && item.exclude.children.empty();
    editor.excludeExpander = new ItemExpander(QStringLiteral("EXCEPT - exclude records matching these conditions"),
                                              editor.excludeBuilder->rootPanel(), !emptyGroup);
    append(editor.root, editor.excludeExpander);
}

void buildItemCalculation(InvoiceItemEditor& editor, DesignerControls& controls, const invoice::rules::Design& design,
                          const Charge& item) {
    QWidget* root = editor.root;
    boldLine(root, QStringLiteral("THEN - calculate the invoice quantity"), 18);
    editor.calculationChoice = choiceOf(root, QStringLiteral("Calculation"), designer::calculationTexts(),
                                        designer::calculationIndex(item.reducer));
    editor.modeHint = label(root, QString(), 13);

    auto* grid = new CheckBoxGrid;
    editor.sumFieldsGrid = grid;
    for (const invoice::rules::FieldInfo& field : designer::numericFields()) {
        auto* box = new WrappedCheckBox(toQString(field.label));
        box->setChecked(std::find(item.sumFields.begin(), item.sumFields.end(), field.key) != item.sumFields.end());
        grid->addBox(box);
        // The key is stored with the box, as readItemEditor() returns keys and not the labels
        // shown.
        editor.sumFieldBoxes.emplace_back(field.key, box);
    }
    append(root, editor.sumFieldsGrid);

    editor.formulaPanel = stackPanel(8);
    editor.formulaBox = textBox(editor.formulaPanel, QStringLiteral("Quantity formula / OTHERWISE fallback"),
                                designer::initialFormula(item), 512);
    label(editor.formulaPanel,
          QStringLiteral("Use + - * / and parentheses. Examples: count, sum(guy_markers), avg(height), "
                         "sum(boron_count) / 3. For each-record calculations, use a field such as guy_markers. Named "
                         "variables can be used in either formula."),
          13);
    QWidget* source = stackPanel(0);
    // Shared with the button's handler, which runs long after this function has returned. The
    // labels are taken in the same order, so a position in the list is also a position in the
    // entries.
    const auto entries = std::make_shared<std::vector<designer::Insertion>>(designer::insertions(design));
    std::vector<std::string> labels;
    for (const designer::Insertion& entry : *entries) labels.push_back(entry.label);
    QComboBox* list = choiceOf(source, QStringLiteral("Insert a field or variable"), labels, 0);
    // Aligned with the list, not its caption.
    QWidget* buttonPanel = stackPanel(0);
    buttonPanel->layout()->setAlignment(Qt::AlignBottom);
    QLineEdit* box = editor.formulaBox;
    QComboBox* calculation = editor.calculationChoice;
    QPushButton* insert = controls.action(
        QStringLiteral("Insert"),
        [entries, list, box, calculation] {
            const int chosen = list->currentIndex();
            // The current index is -1 when nothing is chosen; the upper check keeps the access
            // within the entries.
            if (chosen < 0 || static_cast<std::size_t>(chosen) >= entries->size()) return;
            // Asked for at the click, since the inserted text depends on the calculation chosen at
            // that moment.
            const std::string inserted =
                designer::insertionText((*entries)[static_cast<std::size_t>(chosen)], calculation->currentIndex());
            // A selection is replaced; without one the text goes in at the cursor. Five characters
            // selected from position 3 give start 3 and length 5.
            const qsizetype start = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
            const qsizetype length = box->hasSelectedText() ? box->selectedText().size() : 0;
            // Works in UTF-16 because QLineEdit counts its positions in those units; in UTF-8 they
            // would be off after a character outside ASCII.
            auto [after, cursor] =
                designer::insertText(box->text().toStdU16String(), start, static_cast<std::size_t>(length),
                                     toQString(inserted).toStdU16String());
            box->setText(QString::fromStdU16String(after));
            // setText() moves the cursor to the end, so its place is set afterwards.
            box->setCursorPosition(static_cast<int>(cursor));
            box->setFocus(Qt::OtherFocusReason);
        },
        Color::Plain);
    append(buttonPanel, insert);
    append(source, buttonPanel);
    QWidget* row = columns(source, {4, 1}, 8);
    delete source;
    setColumnWidth(row, 1, insert->fontMetrics().horizontalAdvance(QStringLiteral("Insert")) + 32);
    append(editor.formulaPanel, row);
    append(root, editor.formulaPanel);
}

void buildItemBranches(InvoiceItemEditor& editor, DesignerControls& controls, const Charge& item,
                       const ItemRequestCallback& request) {
    editor.branchesPanel = stackPanel(10);
    boldLine(editor.branchesPanel, QStringLiteral("Conditional actions - first matching branch wins"), 16);
    label(editor.branchesPanel,
          QStringLiteral("For each record, test IF / ELSE IF from top to bottom. Use the first matching quantity "
                         "formula. If no branch matches, use OTHERWISE above."),
          13);
    const std::size_t count = item.branches.size();
    for (std::size_t i = 0; i < count; ++i) {
        const invoice::rules::Branch& branch = item.branches[i];
        QWidget* content = stackPanel(8);
        QLineEdit* name = textBox(content, QStringLiteral("Branch name"), branch.label, 80);
        auto builder = InvoiceConditionBuilder::create(branch.condition);
        append(content, builder->rootPanel());
        QLineEdit* formula = textBox(content, QStringLiteral("THEN use this quantity formula"), branch.expression, 512);
        // The position is captured by value and stays right for the life of the dialog, because
        // each branch request closes it and rebuilds the list.
        const std::uint64_t at = i;
        QPushButton* up = controls.action(
            QStringLiteral("Move up"), [request, at] { request(designer::MoveBranchUp, at); }, Color::Plain);
        // The first branch cannot move up and the last cannot move down, so a single branch has
        // both buttons disabled.
        up->setEnabled(i > 0);
        QPushButton* down = controls.action(
            QStringLiteral("Move down"), [request, at] { request(designer::MoveBranchDown, at); }, Color::Plain);
        down->setEnabled(i + 1 < count);
        QPushButton* remove = controls.action(
            QStringLiteral("Remove branch"), [request, at] { request(designer::RemoveBranch, at); }, Color::Red);
        controls.buttonRow(content, {up, down, remove});
        // Only the first branch starts open.
        auto* expander = new ItemExpander(toQString(designer::branchHeader(branch.label, i)), content, i == 0);
        append(editor.branchesPanel, expander);
        // Kept in the order of the item's branches, in which readItemEditor() writes them back.
        // The builder moves in here so that it is still there to be asked for its condition.
        editor.branchEditors.emplace_back(std::move(builder), name, formula);
    }
    QPushButton* add = controls.action(
        QStringLiteral("+ Add conditional branch"), [request] { request(designer::AddBranch, 0); }, Color::Blue);
    // At the maximum the button is disabled, so no further branch can be requested from the
    // dialog.
    add->setEnabled(count < designer::maxBranches);
    append(editor.branchesPanel, add);
    append(editor.root, editor.branchesPanel);
}

void configureItemEditor(const std::shared_ptr<InvoiceItemEditor>& editor, const Charge& item) {
    // The handlers hold the form weakly, so a connection does not keep it alive, and a signal
    // after its end does nothing.
    const std::weak_ptr<InvoiceItemEditor> weak = editor;
    // `item` is copied as it was when the dialog was built. Its price stays right because a new
    // price comes only with a new dialog.
    const auto refresh = [weak, item] {
        if (auto held = weak.lock()) refreshItemEditor(*held, item);
    };
    // Taken once from the stored item: if it has an expression of its own, the formula is not
    // replaced, even if it reads "count".
    const bool hadExpression = !item.expression.empty();
    QObject::connect(editor->calculationChoice, &QComboBox::currentIndexChanged, editor->calculationChoice,
                     [weak, refresh, hadExpression](int index) {
                         auto held = weak.lock();
                         if (!held) return;
                         // An untouched "count" makes no sense per record; one unit does.
                         if (!hadExpression && index == 3 && held->formulaBox->text() == QStringLiteral("count")) {
                             held->formulaBox->setText(QStringLiteral("1"));
                         }
                         refresh();
                     });
    QObject::connect(editor->chargeTypeChoice, &QComboBox::currentIndexChanged, editor->chargeTypeChoice, refresh);
    QObject::connect(editor->percentageBaseChoice, &QComboBox::currentIndexChanged, editor->percentageBaseChoice,
                     refresh);
    // The signals come only with a change, so the first arrangement has to be asked for; without
    // it all sections would show whatever the item's type.
    refreshItemEditor(*editor, item);

    editor->showZeroBox = new WrappedCheckBox(QStringLiteral("Treat zeroes as a value"));
    editor->showZeroBox->setChecked(item.showZero);
    append(editor->root, editor->showZeroBox);

    // Stays empty until accepting is refused; the dialog's accept handler then writes the reason
    // here.
    editor->errorText = wrappedText(QString());
    editor->errorText->setObjectName(QStringLiteral("itemEditorError"));
    QPalette palette = editor->errorText->palette();
    palette.setColor(QPalette::WindowText, errorColour());
    editor->errorText->setPalette(palette);
    append(editor->root, editor->errorText);
}

void refreshItemEditor(InvoiceItemEditor& editor, const Charge& built) {
    // The list positions themselves are the codes that the designer functions take, so the lists
    // must keep the order in which those functions supply their entries.
    const int k = editor.chargeTypeChoice->currentIndex();
    const int m = editor.calculationChoice->currentIndex();
    const int b = editor.percentageBaseChoice->currentIndex();
    const designer::ItemSections shown = designer::visibleSections(k, m, b);
    // Hiding a section leaves its values alone, so switching the charge type away and back loses
    // nothing that was typed.
    editor.sumFieldsGrid->setVisible(shown.sumFields);
    editor.formulaPanel->setVisible(shown.formula);
    editor.branchesPanel->setVisible(shown.branches);
    editor.includeExpander->setVisible(shown.rules);
    editor.excludeExpander->setVisible(shown.rules);
    editor.taxableBox->setVisible(shown.taxable);
    editor.percentagePanel->setVisible(shown.percentage);
    editor.earlierItemsPanel->setVisible(shown.earlierItems);

    const QString caption = toQString(designer::priceCaption(k));
    showLabelText(editor.priceCaption, caption);
    // Formatted for the charge type now chosen in the list, which may differ from the one stored
    // in the item.
    const QString price = toQString(designer::priceText(built, k));
    setCaption(editor.priceButton, price);
    // The button is named by its caption; the value is its description.
    editor.priceButton->setAccessibleName(caption);
    editor.priceButton->setAccessibleDescription(price);
    showLabelText(editor.modeHint, toQString(designer::modeHint(k, m)));
    editor.modeHint->setVisible(true);
}

// Needs a completely built form, since showZeroBox exists only after configureItemEditor(). The
// form carries neither the id nor the price, so those can come only from `base`; the caller must
// pass the item the dialog was built from.
invoice::rules::Charge readItemEditor(const InvoiceItemEditor& editor, const Charge& base) {
    designer::ItemForm form;
    form.description = toUtf8(editor.descriptionBox->text());
    form.chargeType = editor.chargeTypeChoice->currentIndex();
    form.taxable = editor.taxableBox->isChecked();
    form.percentageBase = editor.percentageBaseChoice->currentIndex();
    form.calculation = editor.calculationChoice->currentIndex();
    form.showZero = editor.showZeroBox->isChecked();
    // Ticks are collected in the order of the boxes, not in the order of ticking, and also when
    // their panel is hidden.
    for (const auto& [id, box] : editor.earlierItemBoxes) {
        if (box->isChecked()) form.tickedEarlierItems.push_back(id);
    }
    for (const auto& [key, box] : editor.sumFieldBoxes) {
        if (box->isChecked()) form.tickedSumFields.push_back(key);
    }
    form.include = editor.includeBuilder->condition();
    form.exclude = editor.excludeBuilder->condition();
    form.formula = toUtf8(editor.formulaBox->text());
    // An item without branches gives an empty list here; otherwise the order on screen is kept,
    // which matters because the first matching branch wins.
    for (const auto& [builder, name, formula] : editor.branchEditors) {
        form.branches.push_back({toUtf8(name->text()), builder->condition(), toUtf8(formula->text())});
    }
    return designer::readItem(form, base);
}

}  // namespace pole::ui
