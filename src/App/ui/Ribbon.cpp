#include "App/ui/Ribbon.h"

#include "App/ScreenFrame.h"
#include "App/TabletCommands.h"
#include "UI/ui/Widgets.h"

#include <QMenu>
#include <QMenuBar>

namespace pole::ui {

QMenuBar* tabletRibbon(std::function<void(std::string)> onAction) {
    auto* ribbon = new QMenuBar;
    ribbon->setObjectName("ribbon");
    ribbon->setAccessibleName("Ribbon");
    ribbon->setNativeMenuBar(false);
    // Titles and items are touch targets: 48 high.
    ribbon->setMinimumHeight(48);
    ribbon->setStyleSheet(
        "QMenuBar { background-color: #FFFFFF; padding: 0px; font-size: 12px; }"
        "QMenuBar::item { padding: 14px 10px; min-height: 20px; }"
        "QMenu { font-size: 12px; }"
        "QMenu::item { padding: 14px 24px 14px 16px; min-height: 20px; }");
    for (const RibbonMenu& table : ribbonMenus()) {
        QMenu* menu = ribbon->addMenu(toQString(std::string(table.title)));
        menu->setAccessibleName(menu->title());
        for (const RibbonItem& entry : table.items) {
            QAction* item = menu->addAction(toQString(std::string(entry.caption)));
            const std::string word(entry.word);
            item->setData(toQString(word));
            QObject::connect(item, &QAction::triggered, item, [onAction, word] {
                if (onAction) onAction(word);
            });
        }
    }
    return ribbon;
}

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
