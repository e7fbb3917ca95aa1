#pragma once

#include <QProxyStyle>

namespace pole::ui {

// The application's style with items sized for a finger: menu items (also
// those of a choice list's drop-down) and list rows at least 48 px high.
// With `literalMenuText`, menu items show their text as written: an "&" is
// not taken for a shortcut mark, while the actions keep their plain text
// (for menus of catalogue names such as "Sound & Bore"). A scroll area is no
// stop of the tab order.
class TouchStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit TouchStyle(bool literalMenuText = false);

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    // A scroll area takes no focus: the controls inside it do, and it
    // scrolls to each as the focus reaches it.
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

private:
    bool literalMenuText_;
};

}  // namespace pole::ui
