#include "App/ui/ActionNotice.h"

#include "App/TabletCommands.h"
#include "App/ui/App.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

namespace pole {

void showUnavailable(App& app, std::string_view action) {
    if (!app.statusText) return;
    app.statusText->setText(ui::toQString(unavailableText(action)));
    app.statusText->show();
}

}  // namespace pole
