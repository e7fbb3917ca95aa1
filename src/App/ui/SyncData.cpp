#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/SyncRoom.h"
#include "App/ui/TabletWorkspace.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Sync/ui/SyncFlow.h"
#include "UI/ui/Widgets.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace pole {

SyncRoom::SyncRoom(ScreenContext& context, SyncFollowUps followUps)
    : context_(context),
      followUps_(std::move(followUps)),
      login_(platform::ProtectedData(), sync::dataFolderLoginPlaces()) {}

bool SyncRoom::isSyncConfigured() const {
    return login_.isConfigured();
}

bool SyncRoom::hasSyncServer() const {
    return login_.hasServer();
}

bool SyncRoom::isSyncDisabled() const {
    return config::isSyncDisabled();
}

void SyncRoom::updateRibbon() {
    ui::updateRibbon(context_.screens().ribbon(), context_.screens().current(), isSyncConfigured(), isSyncDisabled());
}

Detached SyncRoom::syncData() {
    ScreenContext& context = context_;
    if (context.busy() || context.dialogOpen() || context.syncRunning() || !context.database()) co_return;
    std::optional<sync::Credentials> login = login_.load();
    if (!login) co_return;
    const bool fromFiles = context.screens().current() == ScreenId::File;

    BusyHold busy = context.holdBusy();
    context.setSyncRunning(true);
    std::string failure;
    try {
        ui::SyncFlow flow(
            context.window(), *context.database(), dataDirectory(), context.settings(), std::move(*login),
            [this] {
                login_.forget();
                updateRibbon();
            },
            [this](ui::ContentDialog& dialog) {
                if (context_.settings().mode == "Handheld" && dialog.closeButtonText() == QStringLiteral("Dismiss")) {
                    context_.graphicalDismiss(dialog);
                }
                return context_.showDialog(dialog);
            },
            context.services().transport);
        co_await flow.run();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    busy.release();
    context.setSyncRunning(false);

    if (!failure.empty()) {
        diagnostics::log("Sync did not finish: " + failure);
        if (fromFiles && !isSyncConfigured()) followUps_.showFiles();
        co_await context.showMessage(QStringLiteral("Sync did not finish"),
                                     ui::toQString(failure) +
                                         QStringLiteral("\nAny backup created for this upload is retained in the "
                                                        "sync-backup folder."));
        co_return;
    }

    // An upload may have cleared and a download replaced the records.
    followUps_.recordsReplaced();
    if (std::optional<Inspection> draft = context.database()->latestDraft()) {
        context.setCurrent(std::move(*draft));
    } else if (std::vector<Inspection> records = context.database()->searchInspections(""); !records.empty()) {
        context.setCurrent(std::move(records.front()));
    } else {
        context.setCurrent(Inspection());
    }
    if (fromFiles) {
        followUps_.showFiles();
    } else {
        followUps_.showHome();
    }
}

}  // namespace pole
