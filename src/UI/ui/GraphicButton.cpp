/*
 * Draws a push button as its image alone, from a vector renderer or a bitmap, whichever the last
 * load filled. Loading also measures how much of a bitmap's height is visible, and painting uses
 * that share to keep a thin bar tall enough for a finger. Each paint works the image size out
 * again from the button's current width, then draws the image, a narrowed bar or a greyed copy.
 * When neither kind of image loaded, an outlined caption takes its place, so a failed load needs
 * no handling by the caller.
 */
#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <cmath>
#include <utility>

namespace pole::ui {
namespace {

// Scales to the given height and keeps the proportions: a 200 by 50 image at height 40 becomes 160
// by 40. An empty natural size gives a square, which also avoids a division by zero.
QSizeF imageSize(QSizeF natural, double height) {
    if (natural.isEmpty()) return {height, height};
    return {natural.width() * height / natural.height(), height};
}

// The share of the image's height that holds visible pixels (1 for an
// image without transparent rows).
double opaqueHeightShare(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    // A null bitmap, as a button with a vector image has, counts as fully visible.
    if (image.isNull() || !image.hasAlphaChannel()) return 1.0;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // One visible pixel settles a row, so the scan leaves it there; top keeps the first
            // such row and bottom moves on to the last.
            if (qAlpha(image.pixel(x, y)) == 0) continue;
            if (top < 0) top = y;
            bottom = y;
            break;
        }
    }
    // Visible rows 10 to 29 of a 40 pixel high image give 20 / 40 = 0.5. A wholly transparent
    // image gives 1, not 0, because paintEvent divides by this share.
    return top < 0 ? 1.0 : static_cast<double>(bottom - top + 1) / image.height();
}

// A wide bar with a symbol in its middle, drawn `size` large when fitting
// its whole width would leave it lower than a finger: the ends and the
// square middle keep their shape and the plain bands between them narrow.
// Null when the bar cannot be drawn so.
QPixmap narrowedBar(const QPixmap& image, QSizeF size, qreal ratio) {
    const double width = image.width();
    const double height = image.height();
    const double end = height / 4;
    const double scale = size.height() / height;
    // Both the image and the target must have room for the square middle and two ends. A 400 by
    // 100 image has ends of 25 and needs a width of 150; drawn 50 high, at scale 0.5, the target
    // needs at least 75.
    if (width < height + 2 * end || size.width() < (height + 2 * end) * scale) return {};
    // The pixmap is allocated in device pixels; with its ratio set, the painter below works in
    // logical units and the bar stays sharp on a scaled screen.
    QPixmap bar((size * ratio).toSize());
    bar.setDevicePixelRatio(ratio);
    bar.fill(Qt::transparent);
    QPainter painter(&bar);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double middle = size.height();
    const double left = (size.width() - middle) / 2;
    const double sourceLeft = (width - height) / 2;
    painter.drawPixmap(QRectF(0, 0, end * scale, middle), image, QRectF(0, 0, end, height));
    // Only the two plain bands change their proportions. For the 400 by 100 image drawn 120 by 50,
    // each band is 125 wide in the source and 35 - 12.5 = 22.5 in the target, where an even scale
    // would give 62.5.
    painter.drawPixmap(QRectF(end * scale, 0, left - end * scale, middle), image,
                       QRectF(end, 0, sourceLeft - end, height));
    painter.drawPixmap(QRectF(left, 0, middle, middle), image, QRectF(sourceLeft, 0, height, height));
    painter.drawPixmap(QRectF(left + middle, 0, left - end * scale, middle), image,
                       QRectF(sourceLeft + height, 0, sourceLeft - end, height));
    painter.drawPixmap(QRectF(size.width() - end * scale, 0, end * scale, middle), image,
                       QRectF(width - end, 0, end, height));
    return bar;
}

}  // namespace

GraphicButton::GraphicButton(const std::filesystem::path& image, const QString& name, double maximumSize,
                             QWidget* parent)
    : QPushButton(parent), maximumSize_(maximumSize) {
    setFlat(true);
    // Keeps Enter in a dialog from pressing this button as the automatic default.
    setAutoDefault(false);
    setMinimumHeight(imageButtonMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    setToolTip(name);
    setImage(image);
}

// Defined here, where QSvgRenderer is a complete type, as deleting the held renderer requires.
GraphicButton::~GraphicButton() = default;

void GraphicButton::setImage(const std::filesystem::path& image) {
    // Both kinds are dropped first: paintEvent prefers the renderer, so an old one would hide a
    // new bitmap, and a failed load must leave neither for the caption to appear.
    svg_.reset();
    bitmap_ = QPixmap();
    const QString file = QString::fromStdString(image.string());
    // Only the exact lower-case extension is a vector image.
    if (image.extension().string() == ".svg") {
        auto renderer = std::make_unique<QSvgRenderer>(file);
        if (renderer->isValid()) svg_ = std::move(renderer);
    } else {
        bitmap_.load(file);
    }
    opaqueShare_ = opaqueHeightShare(bitmap_);
    update();
}

// From here on the image height no longer follows the button's width, and the button is a square
// of the rounded size.
void GraphicButton::setFixedImageSize(double size) {
    maximumSize_ = size;
    fixed_ = true;
    const int side = static_cast<int>(std::lround(size));
    setMinimumHeight(0);
    setFixedSize(side, side);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GraphicButton::sizeHint() const {
    const int side = static_cast<int>(std::lround(maximumSize_));
    return {side, std::max(side, minimumHeight())};
}

// The zero width lets a layout squeeze the button below its image's width; paintEvent then scales
// the image down.
QSize GraphicButton::minimumSizeHint() const {
    return {0, minimumHeight()};
}

double GraphicButton::imageHeight() const {
    return fixed_ ? maximumSize_ : graphicImageHeight(width(), maximumSize_);
}

void GraphicButton::paintEvent(QPaintEvent*) {
    // Only the image shows: no fill or border in any state but disabled,
    // which greys the image.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!svg_ && bitmap_.isNull()) {
        paintText(painter);
    } else {
        const QSizeF natural = svg_ ? QSizeF(svg_->defaultSize()) : QSizeF(bitmap_.size());
        QSizeF size = imageSize(natural, imageHeight());
        // An image too wide for the button shrinks in proportion: 300 by 60 in a button 200 wide
        // gets the height 60 * 200 / 300 = 40.
        if (size.width() > width()) size = imageSize(natural, imageHeight() * width() / size.width());
        QPixmap bar;
        // The visible bar, not the transparent rows around it, is a finger high.
        const double fingerHigh = std::min<double>(height(), std::ceil(formControlMinimumHeight / opaqueShare_));
        // With a visible share of 0.5 the whole bitmap must be twice the minimum control height
        // for its bar to reach it, though never higher than the button. Vector images and buttons
        // lower than that minimum skip this.
        if (!svg_ && size.height() < fingerHigh && height() >= formControlMinimumHeight) {
            const QSizeF tall(width(), fingerHigh);
            bar = narrowedBar(bitmap_, tall, devicePixelRatioF());
            // The taller size counts only when a bar was built; otherwise the image keeps its
            // proportional size.
            if (!bar.isNull()) size = tall;
        }
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        if (!bar.isNull()) {
            // The bar already has its final size and pixel ratio, so it is placed by its corner
            // and not scaled again.
            painter.drawPixmap(target.topLeft(), isEnabled() ? bar : disabledImage(bar));
        } else if (isEnabled() && svg_) {
            svg_->render(&painter, target);
        } else if (isEnabled()) {
            painter.drawPixmap(target, bitmap_, QRectF(bitmap_.rect()));
        } else {
            painter.drawPixmap(target.topLeft(), disabledImage(target.size()));
        }
    }
    if (hasFocus()) paintFocusFrame(painter, *this);
}

QPixmap GraphicButton::disabledImage(QSizeF size) const {
    const qreal ratio = devicePixelRatioF();
    QPixmap image((size * ratio).toSize());
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // This painter must end with its block, before the finished pixmap is handed to the style.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF whole(QPointF(0, 0), size);
        if (svg_) {
            svg_->render(&painter, whole);
        } else {
            painter.drawPixmap(whole, bitmap_, QRectF(bitmap_.rect()));
        }
    }
    return disabledImage(image);
}

// The style does the greying, so a disabled image looks like the disabled icons of other controls.
QPixmap GraphicButton::disabledImage(const QPixmap& image) const {
    QStyleOption option;
    option.initFrom(this);
    return style()->generatedIconPixmap(QIcon::Disabled, image, &option);
}

// A missing or unreadable image shows the caption (or the accessible name)
// in an outlined box, so the action stays visible and usable.
void GraphicButton::paintText(QPainter& painter) {
    const QString caption = text().isEmpty() ? accessibleName() : text();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    // The inset keeps the 1.5 wide outline, half of which falls outside the box, within the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(group, QPalette::ButtonText), 1.5));
    painter.setBrush(palette().color(group, QPalette::Button));
    painter.drawRoundedRect(box, 6, 6);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    const QRect inner = rect().adjusted(8, 4, -8, -4);
    // Eliding to twice the inner width leaves text for about two lines once it wraps.
    painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap,
                     QFontMetrics(font).elidedText(caption, Qt::ElideRight, inner.width() * 2));
}

GraphicButton* graphicButton(const std::filesystem::path& image, const QString& name, double maximumSize) {
    return new GraphicButton(image, name, maximumSize);
}

GraphicButton* modeIcon(const std::filesystem::path& assetsFolder, const std::string& mode,
                        std::function<void()> onClick, double size) {
    // Any mode other than the two named here, an unknown one included, gets the handheld image.
    const char* file = mode == "Desktop" ? "desktop.svg" : mode == "Tablet" ? "tablet.png" : "handheld.png";
    const QString name = toQString(mode) + QStringLiteral(" mode - switch mode");
    auto* button = new GraphicButton(assetsFolder / "icons" / file, name, size);
    button->setFixedImageSize(size);
    // The button is the connection's context and the lambda owns the callback, so both go with the
    // button. An empty callback makes a click do nothing.
    QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    return button;
}

}  // namespace pole::ui
