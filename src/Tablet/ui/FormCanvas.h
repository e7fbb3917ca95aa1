#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

class QSvgRenderer;

namespace pole::ui {

// Form units: the page is 1008 wide and 636 high; the screen shows the
// band from y 23 to 615, scaled uniformly to the canvas width.
inline constexpr double formWidth = 1008.0;
inline constexpr double formTop = 23.0;
inline constexpr double formShownHeight = 592.0;
// The least height in pixels of a control of the form.
inline constexpr int touchHeight = 48;

// The form page on screen: children are placed by their rectangle in form
// units (and a font size in form units) and follow every size change.
class FormCanvas : public QWidget {
    Q_OBJECT

public:
    explicit FormCanvas(QWidget* parent = nullptr);

    // Takes `element` as a child; later elements lie above earlier ones.
    void place(QWidget* element, const QRectF& units, double fontSize = 0);
    // A control a finger must hit: never less than `touchHeight` pixels high,
    // growing downwards from its top, or upwards from its bottom.
    enum class Grow { Down, Up };
    void placeControl(QWidget* element, const QRectF& units, double fontSize, Grow grow);
    // The picture drawn under everything over the units 0, 0 to 1008, 612.
    void setBackground(QImage background) { background_ = std::move(background); }
    // The size the form would like; it may be given less width, never forces
    // its panel wider.
    void setFormSize(const QSize& size);
    QSize formSize() const { return formSize_; }
    QSize sizeHint() const override { return formSize_; }
    QSize minimumSizeHint() const override { return {0, formSize_.height()}; }
    // Screen pixels per form unit.
    double scale() const { return width() / formWidth; }
    QRectF toScreen(const QRectF& units) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> element;
        QRectF units;
        double fontSize = 0;
        bool control = false;
        Grow grow = Grow::Down;
    };
    void layOut(const Item& item) const;
    int pixelSize(double fontSize) const;

    std::vector<Item> items_;
    QSize formSize_{1008, 592};
    QImage background_;
};

// A tappable cell: its text over the printed form, no frame of its own.
class FormCell : public QAbstractButton {
    Q_OBJECT

public:
    explicit FormCell(const QString& text, QWidget* parent = nullptr);
    void setError(bool error);
    bool error() const { return error_; }
    void setBold(bool bold);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool error_ = false;
};

// A button that shows an icon over the printed form: an SVG or bitmap
// drawn in one colour (tinted), or a text glyph. The icon is `iconUnits`
// form units square, centred; 0 fills the button.
class FormIcon : public QAbstractButton {
    Q_OBJECT

public:
    enum class Source { Svg, Bitmap, Glyph };
    // `colour` tints the image; an invalid colour keeps the image's own.
    FormIcon(Source source, const QString& imageOrGlyph, QColor colour, double iconUnits, QWidget* parent = nullptr);
    ~FormIcon() override;
    QColor colour() const { return colour_; }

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
    const QImage& image() const { return image_; }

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
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// A white patch over printed parts of the form; takes no taps.
QWidget* formPatch();

}  // namespace pole::ui
