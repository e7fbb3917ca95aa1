#include "App/ui/Ribbon.h"

#include "App/ScreenFrame.h"
#include "UI/ui/Widgets.h"

#include <QMenu>
#include <QMenuBar>

namespace pole::ui {

void updateRibbon(QMenuBar* ribbon, ScreenId screen, bool syncConfigured, bool syncDisabled) {
    if (!ribbon) return;
    for (QAction* menuAction : ribbon->actions()) {
        QMenu* menu = menuAction->menu();
        if (!menu) continue;
        for (QAction* item : menu->actions()) {
            if (item->menu() || item->isSeparator()) continue;
            const QVariant tag = item->data();
            if (tag.typeId() != QMetaType::QString) continue;
            const RibbonItemState state = ribbonItemState(toUtf8(tag.toString()), screen, syncConfigured, syncDisabled);
            if (state.visible) item->setVisible(*state.visible);
            item->setEnabled(state.enabled);
        }
    }
}

}  // namespace pole::ui
