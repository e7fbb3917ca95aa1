#pragma once

#include <QProxyStyle>

namespace pole::ui {

// The application's style with items sized for a finger: menu items (also
// those of a choice list's drop-down) and list rows at least 48 px high,
// and check boxes and radio buttons that take a tap anywhere on them. A
// scroll area is no stop of the tab order.
class TouchStyle : public QProxyStyle {
    Q_OBJECT

public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    // A scroll area takes no focus: the controls inside it do, and it
    // scrolls to each as the focus reaches it.
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

}  // namespace pole::ui
