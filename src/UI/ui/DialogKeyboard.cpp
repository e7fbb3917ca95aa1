#include "UI/ui/DialogKeyboard.h"

#include "UI/WidgetRules.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/VirtualKeyboard.h"

#include <QGridLayout>
#include <QScrollArea>

namespace pole::ui {

VirtualKeyboard* addDialogKeyboard(ContentDialog& dialog, int windowHeight, const std::filesystem::path& dismissIcon) {
    QWidget* former = dialog.takeContent();
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("keyboardHost"));
    host->setFixedHeight(dialogKeyboardHostHeight(windowHeight));
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setRowStretch(0, 1);

    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("keyboardHostContent"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    if (former) scroller->setWidget(former);
    grid->addWidget(scroller, 0, 0);

    auto* keyboard = new VirtualKeyboard(dismissIcon);
    grid->addWidget(keyboard->root(), 1, 0);
    keyboard->watch(scroller);
    dialog.setContent(host);
    return keyboard;
}

}  // namespace pole::ui
