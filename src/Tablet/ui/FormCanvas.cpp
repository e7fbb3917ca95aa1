#include "Tablet/ui/FormCanvas.h"

#include <QPainter>
#include <QResizeEvent>
#include <QSvgRenderer>

#include <cmath>

namespace pole::ui {

FormCanvas::FormCanvas(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Inspection form"));
}

void FormCanvas::place(QWidget* element, const QRectF& units, double fontSize) {
    element->setParent(this);
    items_.push_back({element, units, fontSize});
    layOut(items_.back());
    element->show();
}

void FormCanvas::placeControl(QWidget* element, const QRectF& units, double fontSize, Grow grow) {
    element->setParent(this);
    items_.push_back({element, units, fontSize, true, grow});
    layOut(items_.back());
    element->show();
}

void FormCanvas::setFormSize(const QSize& size) {
    formSize_ = size;
    setMaximumWidth(size.width());
    setFixedHeight(size.height());
    updateGeometry();
}

QRectF FormCanvas::toScreen(const QRectF& units) const {
    const double s = scale();
    return {units.x() * s, (units.y() - formTop) * s, units.width() * s, units.height() * s};
}

void FormCanvas::layOut(const Item& item) const {
    if (!item.element) return;
    QRect box = toScreen(item.units).toAlignedRect();
    if (item.control && box.height() < touchHeight) {
        if (item.grow == Grow::Up) box.setTop(box.bottom() + 1 - touchHeight);
        else box.setHeight(touchHeight);
        // A small form keeps the grown control on it.
        if (box.bottom() >= height()) box.moveBottom(height() - 1);
    }
    item.element->setGeometry(box);
    // Each element's own font: the application's style sheet gives widgets
    // a font of its own, so nothing is inherited from the canvas.
    if (item.fontSize > 0) {
        QFont font = item.element->font();
        font.setPixelSize(pixelSize(item.fontSize));
        item.element->setFont(font);
    }
}

int FormCanvas::pixelSize(double fontSize) const {
    return std::max(1, static_cast<int>(std::lround(fontSize * scale())));
}

void FormCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const Item& item : items_) layOut(item);
}

void FormCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (background_.isNull()) return;
    // Smooth scaling of the whole page is slow: the page as last scaled is
    // kept for the next canvas, which every redraw makes anew.
    static QImage scaled;
    static qint64 scaledFrom = 0;
    const QRect target = toScreen({0, 0, formWidth, 612}).toAlignedRect();
    if (scaled.size() != target.size() || scaledFrom != background_.cacheKey()) {
        scaled = background_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaledFrom = background_.cacheKey();
    }
    painter.drawImage(target.topLeft(), scaled);
}

FormCell::FormCell(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void FormCell::setError(bool error) {
    error_ = error;
    update();
}

void FormCell::setBold(bool bold) {
    QFont changed = font();
    changed.setBold(bold);
    setFont(changed);
}

void FormCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (hasFocus()) painter.fillRect(rect(), QColor(0, 103, 192, 40));
    painter.setPen(error_ ? QColor(0xBE, 0, 0) : QColor(Qt::black));
    const int margin = std::max(1, width() / 36);
    const QRect box = rect().adjusted(margin, 0, -margin, 0);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
}

namespace {

// Pixels per form unit of the canvas a form element lies on.
double canvasScale(const QWidget* element) {
    const QWidget* parent = element->parentWidget();
    return parent ? parent->width() / formWidth : 1.0;
}

}  // namespace

FormIcon::FormIcon(Source source, const QString& imageOrGlyph, QColor colour, double iconUnits, QWidget* parent)
    : QAbstractButton(parent), source_(source), colour_(colour), iconUnits_(iconUnits) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    if (source == Source::Svg) {
        svg_ = std::make_unique<QSvgRenderer>(imageOrGlyph);
    } else if (source == Source::Bitmap) {
        bitmap_ = QImage(imageOrGlyph);
    } else {
        glyph_ = imageOrGlyph;
    }
}

FormIcon::~FormIcon() = default;

void FormIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (hasFocus()) painter.fillRect(rect(), QColor(0, 103, 192, 40));
    const double units = iconUnits_ > 0 ? iconUnits_ : std::min(width(), height()) / canvasScale(this);
    const int side = std::max(1, static_cast<int>(std::lround(units * canvasScale(this))));
    const QRect target((width() - side) / 2, (height() - side) / 2, side, side);
    if (source_ == Source::Glyph) {
        QFont glyphFont = font();
        glyphFont.setPixelSize(side);
        painter.setFont(glyphFont);
        painter.setPen(colour_.isValid() ? colour_ : QColor(Qt::black));
        painter.drawText(rect(), Qt::AlignCenter, glyph_);
        return;
    }
    if (shown_.size() != target.size()) {
        shown_ = QImage(target.size(), QImage::Format_ARGB32_Premultiplied);
        shown_.fill(Qt::transparent);
        QPainter icon(&shown_);
        icon.setRenderHint(QPainter::SmoothPixmapTransform);
        if (svg_ && svg_->isValid()) svg_->render(&icon, QRectF(QPointF(0, 0), QSizeF(target.size())));
        else if (!bitmap_.isNull()) icon.drawImage(QRect(QPoint(0, 0), target.size()), bitmap_);
        if (colour_.isValid()) {
            icon.setCompositionMode(QPainter::CompositionMode_SourceIn);
            icon.fillRect(shown_.rect(), colour_);
        }
    }
    painter.drawImage(target.topLeft(), shown_);
}

FormPicture::FormPicture(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FormPicture::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = QSizeF(image_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), image_);
}

FormRing::FormRing(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FormRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pen = std::max(1.0, 0.5 * canvasScale(this));
    painter.setPen(QPen(Qt::black, pen));
    painter.drawEllipse(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
}

FormText::FormText(const QString& text, bool bold, QWidget* parent) : QWidget(parent), text_(text) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);
    if (bold) {
        QFont changed = font();
        changed.setBold(true);
        setFont(changed);
    }
}

void FormText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, fontMetrics().elidedText(text_, Qt::ElideRight, width()));
}

QWidget* formPatch() {
    auto* patch = new QWidget;
    patch->setAttribute(Qt::WA_TransparentForMouseEvents);
    patch->setAutoFillBackground(true);
    QPalette palette = patch->palette();
    palette.setColor(QPalette::Window, Qt::white);
    patch->setPalette(palette);
    return patch;
}

}  // namespace pole::ui
