#include "UI/ui/TouchStyle.h"

#include "UI/WidgetRules.h"

#include <QScrollArea>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace pole::ui {
namespace {

// The item with each "&" of its text doubled, so that it shows as written;
// the shortcut after a tab stays as it is.
QStyleOptionMenuItem literalItem(const QStyleOptionMenuItem& item) {
    QStyleOptionMenuItem literal = item;
    const qsizetype tab = literal.text.indexOf(u'\t');
    QString shown = literal.text.left(tab);
    shown.replace(u'&', QStringLiteral("&&"));
    literal.text = tab < 0 ? shown : shown + literal.text.mid(tab);
    return literal;
}

}  // namespace

TouchStyle::TouchStyle(bool literalMenuText) : QProxyStyle(), literalMenuText_(literalMenuText) {}

QSize TouchStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    QSize result;
    if (type == CT_MenuItem && item && literalMenuText_) {
        // The menu measured its text with "&" as a mark; measure it as shown.
        const QStyleOptionMenuItem literal = literalItem(*item);
        const QFontMetrics& metrics = item->fontMetrics;
        const int wider = metrics.size(Qt::TextShowMnemonic, literal.text).width() -
                          metrics.size(Qt::TextShowMnemonic, item->text).width();
        result = QProxyStyle::sizeFromContents(type, &literal, size + QSize(wider, 0), widget);
    } else {
        result = QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    if (type == CT_MenuItem) {
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator) return result;
        result.setHeight(std::max(result.height(), formControlMinimumHeight));
    } else if (type == CT_ItemViewItem) {
        result.setHeight(std::max(result.height(), formControlMinimumHeight));
    }
    return result;
}

void TouchStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuItem && item && literalMenuText_) {
        const QStyleOptionMenuItem literal = literalItem(*item);
        QProxyStyle::drawControl(element, &literal, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void TouchStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QScrollArea*>(widget)) widget->setFocusPolicy(Qt::NoFocus);
}

}  // namespace pole::ui
