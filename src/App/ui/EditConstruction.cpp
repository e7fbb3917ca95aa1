#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "Documentation/ui/ConstructionEdit.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

#include <exception>

namespace pole {

ui::Detached App::editConstruction() {
    if (dialogOpen()) co_return;
    const std::int64_t recordId = current().id;
    ui::ConstructionEditHost host;
    try {
        host.window = window();
        host.assetsFolder = assetsDirectory();
    } catch (const std::exception& error) {
        status().write(QStringLiteral("Construction picker unavailable: ") + ui::toQString(error.what()));
        co_return;
    }
    host.current = &current();
    host.presenter = presenter();
    host.saveCurrent = [this] { return saveCurrentInspection(); };
    host.status = [this](const QString& text) { status().write(text); };
    host.opener = services().documentOpener;
    const bool saved = co_await ui::editConstruction(std::move(host));
    if (saved && current().id == recordId && screens().current() == ScreenId::Pole) showPole();
}

}  // namespace pole
