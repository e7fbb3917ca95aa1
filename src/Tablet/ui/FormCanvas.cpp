/*
 * Draws the inspection form and keeps its elements in place at any size. The page is built in
 * passes: `beginPass`, then for each element in page order `reuse` and, if that gives null,
 * `adopt` with a new one, and at last `endPass`. Elements are stored with their place in form
 * units, so a resize only lays them out again. The element classes below draw themselves at the
 * scale of the canvas they lie on; those for buttons report taps, while pictures, rings, texts and
 * patches let the mouse through.
 */
#include "Tablet/ui/FormCanvas.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleHints>
#include <QSvgRenderer>

#include <cmath>

namespace pole::ui {

FormCanvas::FormCanvas(QWidget* parent) : QWidget(parent) {
    // Qt then does not erase the canvas before painting, so `paintEvent` has to fill all of the
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Inspection form"));
}

namespace {

// The same kind of element in the same place; an empty kind is never the same.
bool samePlace(const FormCanvas::Slot& a, const FormCanvas::Slot& b) {
    // An element that moved or changed its font size counts as another place and is made anew.
    return !a.kind.empty() && a.kind == b.kind && a.units == b.units && a.fontSize == b.fontSize &&
           a.control == b.control && a.grow == b.grow;
}

}  // namespace

// Goes back to the first kept element. `next_` is the position the pass has reached, `reused_` the
// number of elements taken over so far.
void FormCanvas::beginPass() {
    next_ = 0;
    reused_ = 0;
    focusedPlace_.reset();
}

// Compares with the element at the same position in the last pass, without searching further. At
// the first difference that element and all after it are dropped. If the fifth of ten changed,
// four are kept and the other six positions are built anew. The caller must go on with `adopt`
// after null.
QWidget* FormCanvas::reuse(const Slot& slot, const QMetaObject& type) {
    if (next_ >= items_.size()) return nullptr;
    const Item& item = items_[next_];
    // The element may have been deleted elsewhere, or be of another class than the caller expects;
    // both count as a difference.
    if (item.element && type.cast(item.element) && samePlace(slot, item.slot)) {
        ++next_;
        ++reused_;
        return item.element;
    }
    dropFrom(next_);
    return nullptr;
}

// Appends, which is right only because `reuse` has just cut the list at `next_`; the two stay in
// step.
void FormCanvas::adopt(QWidget* element, const Slot& slot) {
    element->setParent(this);
    items_.push_back({element, slot});
    ++next_;
    layOut(items_.back());
    element->show();
    // The control made anew where the focused one was takes the focus, as
    // the window's focus: also while a dialog has it.
    if (focusedPlace_ && samePlace(*focusedPlace_, slot) && element->focusPolicy() != Qt::NoFocus) {
        // Forgotten at once, so a second element with an equal place does not take the focus too.
        focusedPlace_.reset();
        element->setFocus(Qt::OtherFocusReason);
    }
    // New elements join the end of the window's focus chain: Tab follows
    // the page order from the last element kept.
    if (reused_ == 0 || !(element->focusPolicy() & Qt::TabFocus)) return;
    // Starts at the element before the new one and goes back to the nearest that Tab can reach;
    // the new one is chained behind it.
    for (std::size_t i = items_.size() - 1; i-- > 0;) {
        QWidget* before = items_[i].element;
        if (before && (before->focusPolicy() & Qt::TabFocus)) {
            QWidget::setTabOrder(before, element);
            return;
        }
    }
}

// Removes the elements from `first` on. If one of them holds the window's focus, its place is
// remembered rather than the widget, so that `adopt` can give the focus to the successor.
void FormCanvas::dropFrom(std::size_t first) {
    const QWidget* focused = window()->focusWidget();
    for (std::size_t i = first; i < items_.size(); ++i) {
        if (QWidget* element = items_[i].element) {
            if (focused && (focused == element || element->isAncestorOf(focused))) focusedPlace_ = items_[i].slot;
            // Off the page at once; deleted later, as it may be the button
            // whose tap caused the pass.
            element->setParent(nullptr);
            element->deleteLater();
        }
    }
    // The `min` keeps `resize` from adding empty items when `first` lies past the end.
    items_.resize(std::min(first, items_.size()));
}

// Elements beyond the last position reached belong to the old page and go now. A focus place with
// no successor is forgotten.
void FormCanvas::endPass() {
    dropFrom(next_);
    focusedPlace_.reset();
}

// Lays one element over the page. It is kept apart from `items_`, so a pass does not drop it, but
// a resize still moves it along.
void FormCanvas::placeOver(QWidget* element, const QRectF& units, double fontSize) {
    element->setParent(this);
    over_ = {element, {{}, units, fontSize}};
    layOut(over_);
    element->show();
    element->raise();
}

void FormCanvas::setBackground(QImage background) {
    // The key tells whether both images share the same data, without comparing pixels; an equal
    // image loaded again counts as new.
    if (background.cacheKey() == background_.cacheKey()) return;
    background_ = std::move(background);
    update();
}

void FormCanvas::setFormSize(const QSize& size) {
    formSize_ = size;
    // The width may shrink below the form's, and the scale follows it; the height is fixed.
    setMaximumWidth(size.width());
    setFixedHeight(size.height());
    updateGeometry();
}

QRectF FormCanvas::toScreen(const QRectF& units) const {
    const FormBox box = formToScreen({units.x(), units.y(), units.width(), units.height()}, width());
    return {box.x, box.y, box.width, box.height};
}

// Turns the item's form units into pixels, gives controls at least the height of a finger, and
// sets the font to match the scale.
void FormCanvas::layOut(const Item& item) const {
    if (!item.element) return;
    const Slot& slot = item.slot;
    QRect box = toScreen(slot.units).toAlignedRect();
    if (slot.control && box.height() < touchHeight) {
        // Growing up keeps the bottom edge, otherwise the top edge stays. Were `touchHeight` 40, a
        // box of rows 100 to 119 would get its top at 119 + 1 - 40 = 80.
        if (slot.grow == Grow::Up) box.setTop(box.bottom() + 1 - touchHeight);
        else box.setHeight(touchHeight);
        // A small form keeps the grown control on it.
        if (box.bottom() >= height()) box.moveBottom(height() - 1);
    }
    item.element->setGeometry(box);
    // Each element's own font: the application's style sheet gives widgets
    // a font of its own, so nothing is inherited from the canvas.
    if (slot.fontSize > 0) {
        // Starts from the element's own font, so a bold one stays bold and only the size changes.
        QFont font = item.element->font();
        font.setPixelSize(pixelSize(slot.fontSize));
        item.element->setFont(font);
    }
}

int FormCanvas::pixelSize(double fontSize) const {
    // At least 1, since QFont refuses a pixel size of zero. A size of 7.5 at a scale of 1.3 gives
    // 9.75, rounded to 10.
    return std::max(1, static_cast<int>(std::lround(fontSize * scale())));
}

void FormCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const Item& item : items_) layOut(item);
    layOut(over_);
}

void FormCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect target = toScreen({0, 0, formWidth, 612}).toAlignedRect();
    // Without a background the exposed area is plain white, with the elements on it.
    if (background_.isNull()) {
        painter.fillRect(event->rect(), Qt::white);
        return;
    }
    // Smooth scaling of the whole page is slow: the page is scaled once for
    // each size, onto white, and paintings (of this canvas and the next)
    // copy the parts they need.
    static QImage scaled;
    static qint64 scaledFrom = 0;
    // The copy is made again when the size or the image changes. It is shared by the canvases,
    // which works because widgets paint on one thread.
    if (scaled.size() != target.size() || scaledFrom != background_.cacheKey()) {
        // This format has no transparency, so see-through parts of the page come out white.
        scaled = QImage(target.size(), QImage::Format_RGB32);
        scaled.fill(Qt::white);
        QPainter onWhite(&scaled);
        onWhite.drawImage(QPoint(0, 0),
                          background_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaledFrom = background_.cacheKey();
    }
    // What the page does not cover must be painted too, as nothing has erased it.
    const QRegion outside = QRegion(event->rect()) - QRegion(target);
    for (const QRect& part : outside) painter.fillRect(part, Qt::white);
    const QRect shown = event->rect() & target;
    // Copies just the exposed part. The source is counted from the page's corner: with the page at
    // x = 10, exposed x = 30 is read from column 20.
    if (!shown.isEmpty()) painter.drawImage(shown.topLeft(), scaled, shown.translated(-target.topLeft()));
}

FormButton::FormButton(QWidget* parent) : QAbstractButton(parent) {
    // `tap_` is read at the click, so the action may be set or replaced after construction.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the tap may draw the page again and replace it.
        const std::function<void()> tap = tap_;
        if (tap) tap();
    });
}

namespace {

// Pixels per form unit of the canvas a form element lies on.
double canvasScale(const QWidget* element) {
    // Taken from the parent's present width, so elements follow a resize without being told the
    // scale. Without a parent one unit is one pixel.
    const QWidget* parent = element->parentWidget();
    return parent ? parent->width() / formWidth : 1.0;
}

}  // namespace

// A cell that is tapped like a button and, if it has actions, shows them on a long press or a
// context menu request.
FormCell::FormCell(const QString& text, QWidget* parent) : FormButton(parent), hold_(new QTimer(this)) {
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    hold_->setSingleShot(true);
    connect(hold_, &QTimer::timeout, this, [this] {
        // Tells `mouseReleaseEvent` that this press has become a hold. The button is let up as
        // well, so it does not look pressed behind the menu.
        held_ = true;
        setDown(false);
        showActions(mapToGlobal(pressedAt_));
    });
}

void FormCell::showActions(const QPoint& globalPosition) {
    if (actions().isEmpty()) return;
    auto* menu = new QMenu(this);
    // The menu deletes itself when closed. The actions stay, since adding them to a menu does not
    // give it ownership.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Finger-sized rows; the whole text shows.
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 40px; padding: 4px 24px; }"));
    menu->addActions(actions());
    menu->popup(globalPosition);
}

void FormCell::contextMenuEvent(QContextMenuEvent* event) {
    if (actions().isEmpty()) {
        // Ignored, the request goes on to the parent widget.
        event->ignore();
        return;
    }
    showActions(event->globalPos());
}

void FormCell::mousePressEvent(QMouseEvent* event) {
    // Also cleared here, because an open menu can take the release of the last hold, and the next
    // tap would be swallowed.
    held_ = false;
    pressedAt_ = event->position().toPoint();
    // Without actions there is nothing to show, so a long press stays an ordinary tap.
    if (event->button() == Qt::LeftButton && !actions().isEmpty()) {
        hold_->start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    }
    FormButton::mousePressEvent(event);
}

void FormCell::mouseMoveEvent(QMouseEvent* event) {
    // A finger that moves this far is dragging, not holding; smaller trembling is allowed.
    if ((event->position().toPoint() - pressedAt_).manhattanLength() > QApplication::startDragDistance()) hold_->stop();
    FormButton::mouseMoveEvent(event);
}

void FormCell::mouseReleaseEvent(QMouseEvent* event) {
    // A release before the time is up makes this a tap, so the menu must not follow it.
    hold_->stop();
    // The release that ends a hold is kept from the button, so showing the menu does not also run
    // the tap.
    if (held_) {
        held_ = false;
        event->accept();
        return;
    }
    FormButton::mouseReleaseEvent(event);
}

void FormCell::setError(bool error) {
    if (error == error_) return;
    error_ = error;
    update();
}

void FormCell::setBold(bool bold) {
    if (font().bold() == bold) return;
    QFont changed = font();
    changed.setBold(bold);
    setFont(changed);
}

QRectF FormCell::textBox() const {
    // One form unit is left free on either side.
    const double inset = canvasScale(this);
    return QRectF(rect()).adjusted(inset, 0, -inset, 0);
}

QFont FormCell::shownFont() const {
    // The pixel size is the form's size rounded to whole pixels: a text
    // measured to fit its box may be up to half a pixel too large for it.
    const int room = static_cast<int>(textBox().width());
    QFont shown = font();
    // A text that is slightly too wide is tried one pixel smaller, and no further. With room for
    // 50, a text 52 wide at 12 pixels and 48 at 11 is shown at 11. If it were still 51 at 11, it
    // would stay at 12 and `shownText` would shorten it.
    if (fontMetrics().horizontalAdvance(text()) <= room || shown.pixelSize() <= 1) return shown;
    QFont smaller = shown;
    smaller.setPixelSize(shown.pixelSize() - 1);
    return QFontMetrics(smaller).horizontalAdvance(text()) <= room ? smaller : shown;
}

QString FormCell::shownText() const {
    // Measured with the font that is painted; measuring with `font()` could cut a text that fits
    // at the smaller size.
    return QFontMetrics(shownFont()).elidedText(text(), Qt::ElideRight, static_cast<int>(textBox().width()));
}

void FormCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (hasFocus()) painter.fillRect(rect(), QColor(0, 103, 192, 40));
    painter.setPen(error_ ? QColor(0xBE, 0, 0) : QColor(Qt::black));
    painter.setFont(shownFont());
    painter.drawText(textBox(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// The image is loaded once here; `imageOrGlyph` is a file for the SVG and bitmap sources and the
// text to draw for a glyph. An `iconUnits` of zero or less lets the icon fill the shorter side.
FormIcon::FormIcon(Source source, const QString& imageOrGlyph, QColor colour, double iconUnits, QWidget* parent)
    : FormButton(parent), source_(source), colour_(colour), iconUnits_(iconUnits) {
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

// Defined here, where QSvgRenderer is a complete type, as the owning pointer needs that to delete
// it.
FormIcon::~FormIcon() = default;

void FormIcon::setColour(QColor colour) {
    if (colour == colour_) return;
    colour_ = colour;
    // The drawn icon has its colour baked in and is checked only by size, so it must be thrown
    // away to be coloured anew.
    shown_ = QImage();
    update();
}

void FormIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (hasFocus()) painter.fillRect(rect(), QColor(0, 103, 192, 40));
    const double units = iconUnits_ > 0 ? iconUnits_ : std::min(width(), height()) / canvasScale(this);
    // An icon of 10 units at a scale of 1.5 is 15 pixels square; in a 40 by 30 button it is drawn
    // at 12, 7.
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
    // The icon is drawn once for each size and then copied. An image that could not be loaded
    // leaves it transparent.
    if (shown_.size() != target.size()) {
        shown_ = QImage(target.size(), QImage::Format_ARGB32_Premultiplied);
        shown_.fill(Qt::transparent);
        QPainter icon(&shown_);
        icon.setRenderHint(QPainter::SmoothPixmapTransform);
        if (svg_ && svg_->isValid()) svg_->render(&icon, QRectF(QPointF(0, 0), QSizeF(target.size())));
        else if (!bitmap_.isNull()) icon.drawImage(QRect(QPoint(0, 0), target.size()), bitmap_);
        // SourceIn replaces the colour of what is drawn and keeps its transparency, so the shape
        // takes one colour. An invalid colour leaves the image as it is.
        if (colour_.isValid()) {
            icon.setCompositionMode(QPainter::CompositionMode_SourceIn);
            icon.fillRect(shown_.rect(), colour_);
        }
    }
    painter.drawImage(target.topLeft(), shown_);
}

FormPicture::FormPicture(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
    // Taps go through to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FormPicture::setImage(QImage image) {
    if (image.cacheKey() == image_.cacheKey()) return;
    image_ = std::move(image);
    update();
}

void FormPicture::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fits the image inside the element without distortion and centres it: 200 by 100 in a 50
    // square becomes 50 by 25, starting at 12.5 down.
    QSizeF size = QSizeF(image_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), image_);
}

FormRing::FormRing(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FormRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a form unit thick, but at least one pixel, so the ring does not fade on a small form.
    const double pen = std::max(1.0, 0.5 * canvasScale(this));
    painter.setPen(QPen(Qt::black, pen));
    // The pen is centred on the outline; moving it in by half its width keeps the whole stroke
    // inside the widget.
    painter.drawEllipse(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
}

FormText::FormText(const QString& text, bool bold, QWidget* parent) : QWidget(parent), text_(text) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text);
    setBold(bold);
}

void FormText::setBold(bool bold) {
    if (font().bold() == bold) return;
    QFont changed = font();
    changed.setBold(bold);
    setFont(changed);
}

void FormText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The text is painted, not held by a label, so assistive technology learns of a change only
    // through this name.
    setAccessibleName(text);
    update();
}

void FormText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    // One line at the top of the box; what does not fit the width ends in an ellipsis.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, fontMetrics().elidedText(text_, Qt::ElideRight, width()));
}

FormPatch::FormPatch(QColor colour, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // There is no paint code for a patch: Qt fills it with the Window colour of its palette, so
    // changing that colour is all `setColour` has to do.
    setAutoFillBackground(true);
    QPalette own = palette();
    own.setColor(QPalette::Window, colour);
    setPalette(own);
}

void FormPatch::setColour(QColor colour) {
    if (palette().color(QPalette::Window) == colour) return;
    QPalette changed = palette();
    changed.setColor(QPalette::Window, colour);
    setPalette(changed);
}

}  // namespace pole::ui
