#pragma once

#include "Tablet/FormGeometry.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSvgRenderer;

namespace pole::ui {

// The least height in pixels of a control of the form.
inline constexpr int touchHeight = 48;
// Screen pixels per form unit below which the form's 7-unit text would be
// under 8 pixels: a narrower panel scrolls the form sideways instead.
inline constexpr double legibleScale = 8.0 / 7.0;

// The form page on screen: children are placed by their rectangle in form
// units (and a font size in form units) and follow every size change.
//
// Each drawing of the page is a pass: its elements come through `element`
// in page order. While they match the last pass (the same kind at the same
// place) the last pass's widgets are handed back to be updated in place;
// from the first that differs on, the rest of the last pass goes and new
// widgets are made.
class FormCanvas : public QWidget {
    Q_OBJECT

public:
    explicit FormCanvas(QWidget* parent = nullptr);

    // A control a finger must hit: never less than `touchHeight` pixels high,
    // growing downwards from its top, or upwards from its bottom.
    enum class Grow { Down, Up };
    // Where an element lies and what it is. The kind names the widget type
    // and whatever of it is set only when it is made; an empty kind is
    // never reused.
    struct Slot {
        std::string kind;
        QRectF units;
        double fontSize = 0;
        bool control = false;
        Grow grow = Grow::Down;
    };

    void beginPass();
    // The widget of the last pass in this place, or a new one from `make`;
    // later elements lie above earlier ones.
    template <class T, class Make>
    T* element(const Slot& slot, Make&& make) {
        if (QWidget* kept = reuse(slot, T::staticMetaObject)) return static_cast<T*>(kept);
        T* made = make();
        adopt(made, slot);
        return made;
    }
    // Drops the elements of the last pass that this one did not reach.
    void endPass();

    // Above the page, kept through its passes (the typed cell's box).
    void placeOver(QWidget* element, const QRectF& units, double fontSize);
    // The picture drawn under everything over the units 0, 0 to 1008, 612.
    void setBackground(QImage background);
    // The size the form would like; it may be given less width, never forces
    // its panel wider.
    void setFormSize(const QSize& size);
    QSize formSize() const { return formSize_; }
    QSize sizeHint() const override { return formSize_; }
    QSize minimumSizeHint() const override { return {0, formSize_.height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> element;
        Slot slot;
    };
    // Screen pixels per form unit.
    double scale() const { return width() / formWidth; }
    QRectF toScreen(const QRectF& units) const;
    QWidget* reuse(const Slot& slot, const QMetaObject& type);
    void adopt(QWidget* element, const Slot& slot);
    // Drops the elements from `first` on; one holding the window's focus
    // hands it to the element the pass makes in its place.
    void dropFrom(std::size_t first);
    void layOut(const Item& item) const;
    int pixelSize(double fontSize) const;

    std::vector<Item> items_;
    // Where the dropped element that held the focus lay, until the pass
    // makes one there.
    std::optional<Slot> focusedPlace_;
    std::size_t next_ = 0;    // the pass's place in `items_`
    std::size_t reused_ = 0;  // elements the pass took over
    Item over_;
    QSize formSize_{1008, 592};
    QImage background_;
};

// A button of the form whose tap a later pass of the page may change.
class FormButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit FormButton(QWidget* parent = nullptr);
    void setTap(std::function<void()> tap) { tap_ = std::move(tap); }

private:
    std::function<void()> tap_;
};

// A tappable cell: its text over the printed form, one form unit in from
// each side, no frame of its own. Its actions, when it has any, are a menu
// that a long press or the context menu opens.
class FormCell : public FormButton {
    Q_OBJECT

public:
    explicit FormCell(const QString& text, QWidget* parent = nullptr);
    void setError(bool error);
    void setBold(bool bold);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showActions(const QPoint& globalPosition);
    QRectF textBox() const;
    QFont shownFont() const;
    // The text as painted: whole, or cut short with an ellipsis.
    QString shownText() const;

    bool error_ = false;
    QTimer* hold_;
    QPoint pressedAt_;
    bool held_ = false;  // the press became a long press: its release is no tap
};

// A button that shows an icon over the printed form: an SVG or bitmap
// drawn in one colour (tinted), or a text glyph. The icon is `iconUnits`
// form units square, centred; 0 fills the button.
class FormIcon : public FormButton {
    Q_OBJECT

public:
    enum class Source { Svg, Bitmap, Glyph };
    // `colour` tints the image; an invalid colour keeps the image's own.
    FormIcon(Source source, const QString& imageOrGlyph, QColor colour, double iconUnits, QWidget* parent = nullptr);
    ~FormIcon() override;
    void setColour(QColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Source source_;
    QString glyph_;
    QImage bitmap_;
    std::unique_ptr<QSvgRenderer> svg_;
    QColor colour_;
    double iconUnits_;
    QImage shown_;  // the icon as last painted, at its pixel size
};

// A picture scaled uniformly into its box; takes no taps.
class FormPicture : public QWidget {
    Q_OBJECT

public:
    explicit FormPicture(QImage image, QWidget* parent = nullptr);
    void setImage(QImage image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

// A black ring inside its box (the estimated vintage); takes no taps.
class FormRing : public QWidget {
    Q_OBJECT

public:
    explicit FormRing(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One line of text cut short with an ellipsis when it does not fit; takes
// no taps. Its text is its accessible name.
class FormText : public QWidget {
    Q_OBJECT

public:
    FormText(const QString& text, bool bold, QWidget* parent = nullptr);
    void setText(const QString& text);
    void setBold(bool bold);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// A patch of one colour over printed parts of the form; takes no taps.
class FormPatch : public QWidget {
    Q_OBJECT

public:
    explicit FormPatch(QColor colour = Qt::white, QWidget* parent = nullptr);
    void setColour(QColor colour);
};

}  // namespace pole::ui
