#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <vector>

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

    std::vector<Item> items_;
    QSize formSize_{1008, 592};
    QImage background_;
};

// A tappable cell: its text over the printed form, no frame of its own.
class FormCell : public QAbstractButton {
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

}  // namespace pole::ui
