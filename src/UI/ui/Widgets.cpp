#include "UI/ui/Widgets.h"

#include "UI/WidgetRules.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pole::ui {
namespace {

constexpr const char* captionProperty = "norvCaption";

// Whether markValid last showed the caption as wanting a value.
constexpr const char* wantingProperty = "norvWantsValue";

// A control whose caption shows red says so in its description: assistive
// technology sees no colour, and Qt 6.4 has no required state.
void describeWanting(QLabel* caption) {
    QWidget* control = caption->buddy();
    const QVariant wanting = caption->property(wantingProperty);
    if (!control || !wanting.isValid()) return;
    control->setAccessibleDescription(wanting.toBool() ? caption->text() + QStringLiteral(", required")
                                                       : caption->text());
}

QWidget* captioned(QLabel* caption, QWidget* control) {
    auto* box = stackPanel(4);
    append(box, caption);
    append(box, control);
    caption->setBuddy(control);
    describeWanting(caption);
    control->setProperty(captionProperty, QVariant::fromValue(static_cast<QObject*>(caption)));
    return box;
}

QLabel* captionLabel(const QString& text) {
    auto* caption = new QLabel(text);
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    return caption;
}

QColor opaque(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return QColor(red, green, blue, 255);
}

void setForeground(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

QString toQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toUtf8(const QString& text) {
    return text.toStdString();
}

QColor errorColour() {
    return opaque(190, 0, 0);
}

QWidget* stackPanel(int spacing, Qt::Orientation orientation, QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* layout = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return panel;
}

void append(QWidget* panel, QWidget* child) {
    if (auto* layout = qobject_cast<QBoxLayout*>(panel->layout())) {
        layout->addWidget(child);
    } else {
        child->setParent(panel);
    }
}

void clearPanel(QWidget* panel) {
    QLayout* layout = panel->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QLabel* captionOf(const QWidget* control) {
    return qobject_cast<QLabel*>(control->property(captionProperty).value<QObject*>());
}

QCheckBox* check(QWidget* panel, const QString& label, bool checked, std::function<void(bool)> onChange) {
    auto* box = new RowCheckBox(literalText(label));
    box->setAccessibleName(label);
    box->setMinimumHeight(formControlMinimumHeight);
    box->setChecked(checked);
    // clicked, not toggled: setting the state in code calls nothing.
    QObject::connect(box, &QCheckBox::clicked, box, [onChange = std::move(onChange)](bool state) {
        if (onChange) onChange(state);
    });
    append(panel, box);
    return box;
}

QComboBox* choice(QWidget* panel, const QString& label, const std::string& selected,
                  const std::vector<std::string>& items, std::function<void(std::string)> onChange,
                  bool required) {
    QLabel* caption = captionLabel(label);
    if (required) markValid(caption, !selected.empty());
    auto* combo = new QComboBox;
    combo->setAccessibleName(label);
    combo->setMinimumHeight(formControlMinimumHeight);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    int selectedIndex = -1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        combo->addItem(toQString(items[i]));
        if (items[i] == selected) selectedIndex = static_cast<int>(i);
    }
    combo->setCurrentIndex(selectedIndex);
    // Hooked only now, so filling the list calls nothing.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [combo, caption, required, onChange = std::move(onChange)](int index) {
                         const std::string value = index >= 0 ? toUtf8(combo->itemText(index)) : std::string();
                         if (required) markValid(caption, !value.empty());
                         if (index >= 0 && onChange) onChange(value);
                     });
    append(panel, captioned(caption, combo));
    return combo;
}

QLineEdit* text(QWidget* panel, const QString& label, const std::string& value, int maximumLength,
                std::function<void(std::string)> onChange, bool numeric,
                std::function<bool(const std::string&)> validate) {
    QLabel* caption = captionLabel(label);
    if (validate) markValid(caption, validate(value));
    auto* box = new QLineEdit;
    box->setAccessibleName(label);
    if (maximumLength > 0) box->setMaxLength(maximumLength);
    box->setText(toQString(value));
    box->setMinimumHeight(formControlMinimumHeight);
    if (numeric) box->setInputMethodHints(Qt::ImhDigitsOnly);
    QObject::connect(box, &QLineEdit::textChanged, box,
                     [caption, onChange = std::move(onChange), validate = std::move(validate)](const QString& now) {
                         const std::string textNow = toUtf8(now);
                         if (validate) markValid(caption, validate(textNow));
                         if (onChange) onChange(textNow);
                     });
    append(panel, captioned(caption, box));
    return box;
}

QLabel* wrappedText(const QString& text, QWidget* parent) {
    auto* line = new QLabel(text, parent);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    return line;
}

QLabel* label(QWidget* panel, const QString& text, double fontSize) {
    QLabel* line = wrappedText(text);
    QFont font = line->font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize))));
    line->setFont(font);
    append(panel, line);
    return line;
}

QWidget* withNote(QWidget* control, const QString& note, bool error) {
    auto* panel = stackPanel(4);
    append(panel, control);
    if (!note.isEmpty()) {
        QLabel* line = wrappedText(note);
        line->setAlignment(Qt::AlignHCenter);
        setForeground(line, error ? errorColour() : opaque(0, 0, 0));
        if (error) {
            QFont font = line->font();
            font.setBold(true);
            line->setFont(font);
        }
        append(panel, line);
    }
    return panel;
}

void paintFocusFrame(QPainter& painter, const QWidget& control) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(control.palette().color(QPalette::Highlight), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(control.rect().adjusted(0, 0, -1, -1));
    painter.restore();
}

namespace {

// Shown inside the panel, or to be shown with it: nothing between them was
// hidden on purpose (a widget just added waits for its layout to show it).
bool shownOrDue(const QWidget& widget, const QWidget& panel) {
    for (const QWidget* up = &widget; up && up != &panel; up = up->parentWidget())
        if (up->isHidden() && up->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
    return true;
}

constexpr const char* keyboardScrolling = "scrollsByKeyboard";

// The first of the controls that Tab can reach in the panel.
QWidget* reachable(QWidget& panel, const QList<QWidget*>& controls) {
    for (QWidget* control : controls) {
        control->ensurePolished();
        if (shownOrDue(*control, panel) && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus))
            return control;
    }
    return nullptr;
}

}  // namespace

void scrollByKeyboard(QScrollArea& area) {
    area.setProperty(keyboardScrolling, true);
    area.setFocusPolicy(Qt::StrongFocus);
    // The area, not its viewport (which hands its focus to the area), is
    // the one control assistive technology hears focused.
    area.viewport()->setFocusProxy(nullptr);
    area.setStyleSheet(QStringLiteral("QScrollArea { border: 2px solid transparent; }"
                                      "QScrollArea:focus { border-color: #000000; }"));
}

bool scrollsByKeyboard(const QWidget& widget) { return widget.property(keyboardScrolling).toBool(); }

QWidget* firstControl(QWidget& panel) {
    for (QWidget* next = panel.nextInFocusChain(); next && next != &panel; next = next->nextInFocusChain()) {
        if (!panel.isAncestorOf(next)) continue;
        // A control added just now is not polished yet: its style may still
        // take its focus away (a scroll area's, for one).
        next->ensurePolished();
        if (shownOrDue(*next, panel) && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) return next;
    }
    return nullptr;
}

QWidget* namedControl(QWidget& panel, const QString& name) {
    QList<QWidget*> named;
    for (QWidget* control : panel.findChildren<QWidget*>())
        if (control->accessibleName() == name) named.append(control);
    return reachable(panel, named);
}

QWidget* objectNamedControl(QWidget& panel, const QString& objectName) {
    return reachable(panel, panel.findChildren<QWidget*>(objectName));
}

void focusFirstControl(QWidget& panel) {
    if (QWidget* control = firstControl(panel)) control->setFocus(Qt::TabFocusReason);
}


void markValid(QLabel* caption, bool valid) {
    setForeground(caption, valid ? opaque(0, 0, 0) : errorColour());
    QFont font = caption->font();
    font.setBold(!valid);
    caption->setFont(font);
    caption->setProperty(wantingProperty, !valid);
    describeWanting(caption);
}

QPushButton* toggleSwitch(const QString& header, bool on) {
    auto* button = new QPushButton;
    button->setCheckable(true);
    button->setChecked(on);
    button->setMinimumHeight(48);
    button->setAccessibleName(header);
    const auto caption = [button] { button->setText(button->isChecked() ? QStringLiteral("On") : QStringLiteral("Off")); };
    caption();
    QObject::connect(button, &QPushButton::toggled, button, caption);
    return button;
}

void setCaption(QPushButton* button, const QString& text) {
    button->setText(literalText(text));
    button->setAccessibleName(text);
}

QRect shownArea(const QWidget& window) {
    const QRect area = window.geometry();
    const QScreen* screen = window.screen();
    const QRect seen = screen ? area.intersected(screen->availableGeometry()) : QRect();
    return seen.isEmpty() ? area : seen;
}

void fitInWindow(QWidget& dialog, const QWidget& owner) {
    if (!owner.isVisible()) return;
    const QRect area = shownArea(owner);
    // The frame as the window system has it now: the widget's own record of
    // it lags behind a window manager that frames the window after mapping.
    const QRect outer = dialog.frameGeometry();
    const QRect inner = dialog.geometry();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
    if (const QWindow* shown = dialog.windowHandle(); shown && !shown->frameMargins().isNull())
        frame = shown->frameMargins();
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const QSize room(std::max(area.width() - frameWidth, 0), std::max(area.height() - frameHeight, 0));
    // Qt sets no minimum size on a window whose layout wraps text, and makes
    // a new one narrower than the width it found its height for: the
    // layout's own minimum width and its height at the width given count.
    const QLayout* layout = dialog.layout();
    const int leastWidth = std::max(dialog.minimumWidth(), layout ? layout->totalMinimumSize().width() : 0);
    const int width =
        std::min(std::max(std::min(dialog.width(), room.width()), leastWidth), dialog.maximumWidth());
    int leastHeight = dialog.minimumHeight();
    if (layout) {
        leastHeight = std::max(leastHeight, layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                                        : layout->totalMinimumSize().height());
    }
    const QSize fitted(width, std::max(std::min(dialog.height(), room.height()), leastHeight));
    const int left = area.left() + (area.width() - fitted.width() - frameWidth) / 2;
    const int top = area.top() + (area.height() - fitted.height() - frameHeight) / 2;
    // Never above or left of the window, where its title would be lost.
    const QPoint corner(std::max(left, area.left()), std::max(top, area.top()));
    // Placed by its content, which does not depend on the recorded frame.
    const QRect placed(corner + QPoint(frame.left(), frame.top()), fitted);
    if (inner != placed) dialog.setGeometry(placed);
}

QString literalText(const QString& text) {
    QString shown = text;
    return shown.replace(u'&', QStringLiteral("&&"));
}

bool RowCheckBox::hitButton(const QPoint& point) const {
    return rect().contains(point);
}

bool RowRadioButton::hitButton(const QPoint& point) const {
    return rect().contains(point);
}

QWidget* columns(QWidget* source, std::initializer_list<double> weights, int spacing) {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(spacing);
    int column = 0;
    for (double weight : weights) {
        // Stretch factors are integers; hundredths keep weights like 1.5.
        grid->setColumnStretch(column++, std::max(1, static_cast<int>(std::lround(weight * 100))));
    }
    QLayout* from = source->layout();
    int k = 0;
    while (from && from->count() > 0) {
        QLayoutItem* item = from->takeAt(0);
        if (QWidget* child = item->widget()) {
            child->setSizePolicy(QSizePolicy::Ignored, child->sizePolicy().verticalPolicy());
            grid->addWidget(child, 0, k++);
        }
        delete item;
    }
    return row;
}

ResponsiveGrid::ResponsiveGrid(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setVerticalSpacing(responsiveRowSpacing);
    grid_->setHorizontalSpacing(responsiveColumnSpacing);
}

void ResponsiveGrid::addChild(QWidget* child) {
    children_.push_back(child);
    child->setParent(this);
}

void ResponsiveGrid::layOut(int columns) {
    if (columns == columns_) return;
    for (QWidget* child : children_) grid_->removeWidget(child);
    for (int c = 0; c < std::max(columns_, columns); ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        const GridCell cell = gridCell(static_cast<int>(i), columns);
        grid_->addWidget(children_[i], cell.row, cell.column);
    }
    columns_ = columns;
}

void ResponsiveGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut(responsiveColumnCount(event->size().width()));
}

ResponsiveGrid* responsive(QWidget* source) {
    auto* grid = new ResponsiveGrid;
    QLayout* from = source->layout();
    while (from && from->count() > 0) {
        QLayoutItem* item = from->takeAt(0);
        if (QWidget* child = item->widget()) grid->addChild(child);
        delete item;
    }
    grid->layOut(1);
    return grid;
}

}  // namespace pole::ui
