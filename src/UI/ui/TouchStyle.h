#pragma once

#include <QProxyStyle>

namespace pole::ui {

// The application's style with items sized for a finger: menu items (also
// those of a choice list's drop-down) and list rows at least 48 px high,
// and check boxes and radio buttons that take a tap anywhere on them.
// With `literalMenuText`, menu items show their text as written: an "&" is
// not taken for a shortcut mark, while the actions keep their plain text
// (for menus of catalogue names such as "Sound & Bore").
class TouchStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit TouchStyle(bool literalMenuText = false);

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
    bool literalMenuText_;
};

}  // namespace pole::ui
