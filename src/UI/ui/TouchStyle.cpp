#include "UI/ui/TouchStyle.h"

#include "UI/WidgetRules.h"

#include <QScrollArea>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace pole::ui {

QSize TouchStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator) return result;
        result.setHeight(std::max(result.height(), formControlMinimumHeight));
    } else if (type == CT_ItemViewItem) {
        result.setHeight(std::max(result.height(), formControlMinimumHeight));
    }
    return result;
}

QRect TouchStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    // The whole check box or radio button takes the tap (a row a finger
    // high), and assistive technology reports that area as the control.
    if (element == SE_CheckBoxClickRect || element == SE_RadioButtonClickRect) return option->rect;
    return QProxyStyle::subElementRect(element, option, widget);
}

void TouchStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QScrollArea*>(widget)) widget->setFocusPolicy(Qt::NoFocus);
}

}  // namespace pole::ui
