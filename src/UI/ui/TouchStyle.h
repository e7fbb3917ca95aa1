#pragma once

#include <QProxyStyle>

class QApplication;

namespace pole::ui {

// The application's style with items sized for a finger: menu items (also
// those of a choice list's drop-down) and list rows at least 48 px high.
class TouchStyle : public QProxyStyle {
    Q_OBJECT

public:
    TouchStyle();

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
};

}  // namespace pole::ui
