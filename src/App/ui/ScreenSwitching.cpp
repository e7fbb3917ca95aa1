#include "App/ScreenFrame.h"
#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace pole {

namespace ui {

void updateRibbon(QMenuBar* ribbon, const std::string& screen, bool syncConfigured, bool syncDisabled) {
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

}  // namespace ui

void App::screenFrame(const QString& label) {
    const std::string text = ui::toUtf8(label);
    if (window) window->setWindowTitle(ui::toQString(frameWindowTitle(text)));
    ui::updateRibbon(ribbon, screen, isSyncConfigured(), isSyncDisabled());
    if (statusText) statusText->setVisible(statusLineVisible(text));
}

void App::beginScreen() {
    if (page && scroller && pageHost && (screen == "tablet" || (content && content->parentWidget()))) applyChrome();
    if (screen != "documentation") largerBrush = false;
    if (keyboard) keyboard->hide();
    headerContinue = nullptr;
    homeFill = nullptr;
    if (integrityTimer) {
        integrityTimer->stop();
        integrityTimer->deleteLater();
    }
    if (integrityFlyout) {
        integrityFlyout->hide();
        integrityFlyout->deleteLater();
    }
    integrityTimer = nullptr;
    integrityFlyout = nullptr;
    if (content) {
        content->setContentsMargins(0, 0, 0, 0);
        QLayout* layout = content->layout();
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* child = item->widget()) {
                child->hide();
                child->deleteLater();
            }
            delete item;
        }
    }
    if (scroller) scroller->verticalScrollBar()->setValue(0);
}

void App::addText(const QString& text) {
    if (content) ui::append(content, ui::wrappedText(text));
}

}  // namespace pole
