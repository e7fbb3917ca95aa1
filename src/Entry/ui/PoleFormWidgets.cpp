/*
 * Supplies the buttons, input filter and layout helpers that the pole form is assembled from.
 * ContentButton derives its height from the widget inside it, and WrappedButton uses that to let a
 * label wrap. The event filter and the validator are children of the widgets they serve, so
 * callers have nothing to free. Colours are set through style sheets, each call replacing the
 * button's previous sheet.
 */
#include "Entry/ui/PoleFormWidgets.h"

#include "Entry/PoleForm.h"
#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontInfo>
#include <QLineEdit>
#include <QResizeEvent>
#include <QValidator>

#include <algorithm>

namespace pole::ui {
namespace {

// The same rule is repeated for the normal, hover and pressed states so that they look alike. The
// focus rule must stay last: it overrides the "border: none" before it, and that border is what
// shows keyboard focus.
QString buttonSheet(const QString& background, const QString& foreground, const QString& extra = {}) {
    const QString rule = QStringLiteral("background-color: %1; color: %2; border: none; %3").arg(background, foreground, extra);
    return QStringLiteral("QPushButton { %1 } QPushButton:hover { %1 } QPushButton:pressed { %1 } "
                          "QPushButton:focus { border: 2px solid #192028; }")
        .arg(rule);
}

// Cleans the text instead of refusing it: the input is rewritten in place and the answer is always
// Acceptable, so a paste with a line break still goes in.
class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override {
        const std::string typed = toUtf8(input);
        const std::string kept = singleLineText(typed);
        if (kept != typed) {
            // Counted in UTF-16 units, as the cursor is. If 6 units shrink to 5, a cursor at 6
            // moves to 5; replacing a character by one of equal length leaves it where it was.
            const qsizetype removed = input.size() - toQString(kept).size();
            input = toQString(kept);
            position = static_cast<int>(std::clamp<qsizetype>(position - removed, 0, input.size()));
        }
        return Acceptable;
    }
};

class CaptionSquare : public QObject {
public:
    // Owned by the button, so the raw button pointer can't outlive its target. Qt drops the filter
    // from the caption when this object is destroyed.
    CaptionSquare(QLabel* caption, GraphicButton* button, int minimumWidth)
        : QObject(button), button_(button), minimumWidth_(minimumWidth) {
        caption->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const int height = static_cast<QResizeEvent*>(event)->size().height();
            if (height > 0) sizeCaptionButton(button_, height, minimumWidth_);
        }
        return false;
    }

private:
    GraphicButton* button_;
    int minimumWidth_;
};

}  // namespace

// Adding the content to the layout makes it a child of the button, which then owns it.
ContentButton::ContentButton(QWidget* content, QMargins padding, QWidget* parent)
    : QPushButton(parent), content_(content), padding_(padding) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding_);
    layout->addWidget(content_);
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoDefault(false);
    setMinimumHeight(formControlMinimumHeight);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth only if the size policy says so; without this, wrapped text
    // would not make the button taller.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ContentButton::setTrailingSpace(int pixels) {
    trailing_ = pixels;
    // Computed from the original padding, so repeated calls replace the trailing space and don't
    // add to it.
    layout()->setContentsMargins(padding_ + QMargins(0, 0, trailing_, 0));
    updateGeometry();
}

// With side paddings of 8 and no trailing space, a width of 200 leaves 184 for the content. If
// that needs 40 pixels, paddings of 12 above and below make 64. The result never falls below the
// minimum height, and the inner width never below 1.
int ContentButton::heightForWidth(int width) const {
    const int inner = std::max(1, width - padding_.left() - padding_.right() - trailing_);
    const int content = content_->hasHeightForWidth() ? content_->heightForWidth(inner) : content_->sizeHint().height();
    return std::max(minimumHeight(), content + padding_.top() + padding_.bottom());
}

QSize ContentButton::sizeHint() const {
    const int width = content_->sizeHint().width() + padding_.left() + padding_.right() + trailing_;
    return {width, heightForWidth(width)};
}

// A minimum width of 0 lets narrow columns squeeze the button, whose text then wraps.
QSize ContentButton::minimumSizeHint() const { return {0, minimumHeight()}; }

WrappedButton::WrappedButton(const QString& text, QWidget* parent)
    : ContentButton(pole::ui::wrappedText(text), QMargins(8, 12, 8, 12), parent),
      label_(static_cast<QLabel*>(content())) {
    label_->setAlignment(Qt::AlignCenter);
}

void WrappedButton::setWrappedText(const QString& text) {
    label_->setText(text);
    updateGeometry();
}

QString WrappedButton::wrappedText() const { return label_->text(); }

void setFieldButtonStyle(QPushButton* button) {
    button->setStyleSheet(buttonSheet(QStringLiteral("#0067C0"), QStringLiteral("#FFFFFF"),
                                      QStringLiteral("border-radius: 4px; padding: 0px 8px;")));
    // The sheet's QPushButton rules don't colour the label inside, so the label gets its own. A
    // plain button fails the cast and is left at that.
    if (auto* wrapped = qobject_cast<WrappedButton*>(button)) {
        wrapped->textLabel()->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent;"));
    }
}

void setToggleColours(QPushButton* button, bool active) {
    const QString background = active ? QStringLiteral("#BE0000") : QStringLiteral("#D3D7DC");
    const QString foreground = active ? QStringLiteral("#FFFFFF") : QStringLiteral("#192028");
    button->setStyleSheet(buttonSheet(background, foreground, QStringLiteral("padding: 12px 8px;")));
}

void appendColumns(QWidget* panel, QWidget* row, std::initializer_list<double> weights, int spacing) {
    append(panel, columns(row, weights, spacing));
    // Must come after the children have moved, since deleting a widget deletes its children; the
    // caller's row pointer is invalid from here on.
    delete row;
}

QWidget* bottomPanel(int spacing) {
    QWidget* panel = stackPanel(spacing);
    // The stretch goes in first, so whatever is appended later lies below it and is pushed down.
    static_cast<QBoxLayout*>(panel->layout())->addStretch(1);
    return panel;
}

// With a minimum width of 30, a picture of 20 gives a 30 by 48 button and a picture of 60 gives 60
// by 60.
void sizeCaptionButton(GraphicButton* button, int imageSize, int minimumWidth) {
    button->setFixedImageSize(imageSize);
    button->setFixedSize(std::max(imageSize, minimumWidth), std::max(imageSize, formControlMinimumHeight));
}

void keepSquareAsCaption(QLabel* caption, GraphicButton* button, int minimumWidth) {
    new CaptionSquare(caption, button, minimumWidth);
}

// A line edit doesn't take ownership of its validator, hence the box as parent.
void keepSingleLine(QLineEdit* box) { box->setValidator(new SingleLineValidator(box)); }

// QFontInfo gives pixels even for a font set in points, where QFont::pixelSize() returns -1.
int fontPixelSize(const QWidget* widget) { return QFontInfo(widget->font()).pixelSize(); }

}  // namespace pole::ui
