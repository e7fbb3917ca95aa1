#include "App/ui/ActionNotice.h"

#include "App/TabletCommands.h"
#include "App/ui/App.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

namespace pole {

void showStatus(App& app, const QString& text) {
    if (!app.statusText) return;
    app.statusText->setText(text);
    app.statusText->show();
}

void showUnavailable(App& app, std::string_view action) {
    showStatus(app, ui::toQString(unavailableText(action)));
}

}  // namespace pole
