/*
 * Measures, places and paints the home screen's image buttons, integrity mark, header band and
 * shrinking text. A layout asks heightForWidth for the height that suits a width; the later paint
 * or resize event works out the fit again from the size actually given, so both steps must follow
 * the same scaling rule. HomeBand has no layout of its own and positions its three children in its
 * resize event.
 */
#include "App/ui/HomeWidgets.h"

#include "App/HomeModel.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>

namespace pole::ui {
namespace {

// The largest size of `natural` proportions within `box`.
QSizeF uniformSize(QSizeF natural, QSizeF box) {
    // An image that failed to load has no size. The default QSizeF is (-1, -1), which counts as
    // empty, so the band's height then comes from its buttons.
    if (natural.isEmpty()) return {};
    return natural.scaled(box, Qt::KeepAspectRatio);
}

}  // namespace

HomeImageButton::HomeImageButton(const std::filesystem::path& image, bool large, QWidget* parent)
    : QPushButton(parent), large_(large) {
    pixmap_.load(QString::fromStdString(image.string()));
    setFlat(true);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int HomeImageButton::heightForWidth(int width) const {
    return homeGraphicImageHeight(width, large_);
}

QSize HomeImageButton::sizeHint() const {
    // Large buttons ask for 252 x 84, small ones for 80 x 80.
    const int height = large_ ? 84 : 80;
    return {large_ ? height * 3 : height, height};
}

QSize HomeImageButton::minimumSizeHint() const {
    return {0, 24};
}

void HomeImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!pixmap_.isNull()) {
        const QSizeF fitted = uniformSize(QSizeF(pixmap_.size()), QSizeF(QWidget::size()));
        // Centres the fitted image: a square image in a 200 x 100 button is drawn 100 x 100,
        // starting at x = 50.
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawPixmap(target, pixmap_, QRectF(pixmap_.rect()));
    }
    // This paintEvent replaces the push button's own painting, so the focus frame has to be drawn
    // here.
    if (hasFocus()) paintFocusFrame(painter, *this);
}

IntegrityMark::IntegrityMark(QColor colour, QWidget* parent) : QPushButton(parent), colour_(colour) {
    setFlat(true);
    setAutoDefault(false);
    // Room for a fingertip around the small mark.
    setFixedSize(48, 48);
}

void IntegrityMark::setColour(QColor colour) {
    colour_ = colour;
    update();
}

void IntegrityMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Left padding 8, the mark centred in the rest of the top-left 32 px.
    const QRectF mark(8 + (32 - 8 - 10) / 2.0, (32 - 10) / 2.0, 10, 10);
    // The mark spans x 15 to 25 and y 11 to 21. The path starts at (15, 16), sweeps clockwise to
    // (20, 11) for the rounded corner, then follows the three square corners.
    QPainterPath path;
    path.moveTo(mark.left(), mark.top() + 5);
    path.arcTo(QRectF(mark.left(), mark.top(), 10, 10), 180, -90);
    path.lineTo(mark.right(), mark.top());
    path.lineTo(mark.right(), mark.bottom());
    path.lineTo(mark.left(), mark.bottom());
    path.closeSubpath();
    painter.fillPath(path, colour_);
    if (hasFocus()) paintFocusFrame(painter, *this);
}

HomeBand::HomeBand(const std::filesystem::path& logo, const QString& name, QWidget* indicator, QWidget* modeButton,
                   int inset, QWidget* parent)
    : QWidget(parent), indicator_(indicator), modeButton_(modeButton), inset_(inset) {
    pixmap_.load(QString::fromStdString(logo.string()));
    auto* label = new QLabel(this);
    label->setObjectName("homeLogo");
    label->setAccessibleName(name);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    logo_ = label;
    // Later children draw on top: the logo first, then the buttons, in
    // reading order (the tab order): the mark on the left, the mode switch
    // on the right.
    indicator_->setParent(this);
    modeButton_->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize HomeBand::logoSize(int bandWidth) const {
    const int width = homeLogoWidth(bandWidth - inset_);
    return uniformSize(QSizeF(pixmap_.size()), QSizeF(width, 90)).toSize();
}

int HomeBand::heightForWidth(int width) const {
    // Reads the buttons' current heights, not their hints, so both need their size before the band
    // is measured; the band moves them but does not resize them.
    return std::max({logoSize(width).height(), indicator_->height(), modeButton_->height()});
}

QSize HomeBand::sizeHint() const {
    return {390, heightForWidth(390)};
}

void HomeBand::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize size = logoSize(event->size().width());
    // The cast relies on the constructor having stored a QLabel in logo_.
    auto* label = static_cast<QLabel*>(logo_);
    label->setGeometry(0, 0, size.width(), size.height());
    label->setPixmap(size.isEmpty() ? QPixmap()
                                    : pixmap_.scaled(size * devicePixelRatioF(), Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation));
    indicator_->move(inset_, 0);
    modeButton_->move(event->size().width() - modeButton_->width(), 0);
}

// A label, so assistive technology reads it as text; it paints the text
// itself.
FittedText::FittedText(const QString& text, const QFont& font, QWidget* parent) : QLabel(parent), text_(text) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    // Its height follows its width (the text is scaled down to fit).
    setWordWrap(true);
    setText(text);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize FittedText::natural() const {
    // The box is far larger than the text and no word wrap is requested, so lines break only at
    // the text's own newlines.
    return fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignCenter, text_).size();
}

int FittedText::heightForWidth(int width) const {
    const QSize size = natural();
    // Text 300 x 30 in a width of 200 gets height 20; text that fits keeps its height. The zero
    // test keeps empty text out of the division.
    if (size.width() <= width || size.width() == 0) return size.height();
    return size.height() * width / size.width();
}

QSize FittedText::sizeHint() const {
    return natural();
}

QSize FittedText::minimumSizeHint() const {
    return {0, 0};
}

void FittedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSize size = natural();
    const double scale = size.width() > width() && size.width() > 0 ? double(width()) / size.width() : 1.0;
    // Translating before scaling keeps the offset in widget pixels: text 100 wide in a width of
    // 200 starts at 50, while shrunken text starts at 0.
    painter.translate((width() - size.width() * scale) / 2, 0);
    painter.scale(scale, scale);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text_);
}

}  // namespace pole::ui
