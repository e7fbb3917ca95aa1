#pragma once

#include <QProxyStyle>

namespace pole::ui {

// The application's style with items sized for a finger: menu items (also
// those of a choice list's drop-down) and list rows at least 48 px high,
// and check boxes and radio buttons that take a tap anywhere on them. A
// scroll area is no stop of the tab order; the keyboard focus shows.
class TouchStyle : public QProxyStyle {
    Q_OBJECT

public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    // A scroll area takes no focus: the controls inside it do, and it
    // scrolls to each as the focus reaches it.
    void polish(QWidget* widget) override;
    // The keyboard focus of a push button, a choice list, an item view and
    // a view's current row is a dark frame with a light line inside it,
    // which neither a default button's outline nor a selected row's
    // highlight looks like.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    using QProxyStyle::polish;
};

}  // namespace pole::ui
