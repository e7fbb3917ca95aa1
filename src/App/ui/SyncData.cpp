#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "App/ui/TabletMode.h"
#include "App/ui/TabletWorkspace.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Sync/ui/SyncFlow.h"
#include "UI/ui/Widgets.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace pole {

ui::Detached App::syncData() {
    if (busy() || dialogOpen() || syncRunning() || !database() || !syncLogin) co_return;
    std::optional<sync::Credentials> login = syncLogin->load();
    if (!login) co_return;
    const bool fromFiles = screens().current() == ScreenId::File;

    setBusy(true);
    setSyncRunning(true);
    std::string failure;
    try {
        ui::SyncFlow flow(
            window(), *database(), dataDirectory(), settings(), std::move(*login),
            [this] {
                syncLogin->forget();
                ui::updateRibbon(screens().ribbon(), screens().current(), isSyncConfigured(), isSyncDisabled());
            },
            [this](ui::ContentDialog& dialog) {
                if (settings().mode == "Handheld" && dialog.closeButtonText() == QStringLiteral("Dismiss")) {
                    graphicalDismiss(dialog);
                }
                return showDialog(dialog);
            },
            services().transport);
        co_await flow.run();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    setBusy(false);
    setSyncRunning(false);

    if (!failure.empty()) {
        diagnostics::log("Sync did not finish: " + failure);
        if (fromFiles && !isSyncConfigured()) showFiles();
        co_await showMessage(QStringLiteral("Sync did not finish"),
                             ui::toQString(failure) +
                                 QStringLiteral("\nAny backup created for this upload is retained in the sync-backup "
                                                "folder."));
        co_return;
    }

    // An upload may have cleared and a download replaced the records.
    recordFlow.drawing.reset();
    tablet_->releaseWorkspace();
    if (std::optional<Inspection> draft = database()->latestDraft()) {
        setCurrent(std::move(*draft));
    } else if (std::vector<Inspection> records = database()->searchInspections(""); !records.empty()) {
        setCurrent(std::move(records.front()));
    } else {
        setCurrent(Inspection());
    }
    if (fromFiles) {
        showFiles();
    } else {
        showHome();
    }
}

}  // namespace pole
