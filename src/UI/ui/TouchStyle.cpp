#include "UI/ui/TouchStyle.h"

#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QPainter>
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

namespace {

void paintKeyboardFrame(QPainter& painter, const QRect& rect, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.color(QPalette::Text), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(palette.color(QPalette::Base), 1));
    painter.drawRect(rect.adjusted(2, 2, -3, -3));
    painter.restore();
}

}  // namespace

void TouchStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    const bool focused = option->state & State_HasFocus;
    if (element == PE_FrameFocusRect && (option->state & State_Item)) {
        paintKeyboardFrame(*painter, option->rect, option->palette);
        return;
    }
    // A button under a style sheet is drawn by the sheet, and the base
    // style frames its focus only once a Tab has moved it in that window:
    // a dialog opened with Enter would show none on its first button.
    if (element == PE_FrameFocusRect && focused && qobject_cast<const QAbstractButton*>(widget)) {
        paintKeyboardFrame(*painter, widget->rect(), option->palette);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_PanelButtonCommand && focused) paintKeyboardFrame(*painter, option->rect, option->palette);
}

void TouchStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    const bool focused = option->state & State_HasFocus;
    // An empty view has no current row to show the focus on.
    if (element == CE_ShapedFrame && focused && qobject_cast<const QAbstractItemView*>(widget))
        paintKeyboardFrame(*painter, option->rect, option->palette);
    // A check box or radio button is framed along its whole row, not only
    // faintly around its text.
    if ((element == CE_CheckBox || element == CE_RadioButton) && focused)
        paintKeyboardFrame(*painter, option->rect, option->palette);
}

void TouchStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if ((control == CC_ComboBox || control == CC_ToolButton) && (option->state & State_HasFocus))
        paintKeyboardFrame(*painter, option->rect, option->palette);
}

void TouchStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QScrollArea*>(widget) && !scrollsByKeyboard(*widget)) widget->setFocusPolicy(Qt::NoFocus);
}

}  // namespace pole::ui
