/*
 * Runs one sync with the stored login and then renews the current record and screen. syncData()
 * starts only when nothing else is going on, marks the application busy and the sync running,
 * awaits the flow and lifts both marks before it shows a result. The ribbon depends on the same
 * stored login and on the configuration's switch, so it is updated when the login is forgotten.
 */
#include "App/HandheldRecord.h"
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "App/ui/SyncRoom.h"
#include "App/ui/TabletWorkspace.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Sync/ui/SyncFlow.h"
#include "UI/BusyHold.h"
#include "UI/ui/Widgets.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace pole {

SyncRoom::SyncRoom(Parts parts, SyncFollowUps followUps)
    : parts_(parts),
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
    ui::updateRibbon(parts_.screens.ribbon(), parts_.screens.current(), isSyncConfigured(), isSyncDisabled());
}

Detached SyncRoom::syncData() {
    const Parts parts = parts_;
    if (parts.busy.busy() || parts.dialogs.dialogOpen() || parts.sync.running() || !parts.database.get()) co_return;
    std::optional<sync::Credentials> login = login_.load();
    if (!login) co_return;
    // Read before the flow starts, since another screen may be shown by the time it ends.
    const bool fromFiles = parts.screens.current() == ScreenId::File;

    BusyHold busy = parts.busy.hold();
    parts.sync.set(true);
    // co_await is not allowed inside a catch handler, so the text is kept here and the message is
    // awaited further down. Left empty, it means success.
    std::string failure;
    try {
        ui::SyncFlow flow(
            parts.dialogs.window(), *parts.database.get(), dataDirectory(), parts.inForce.settings(), std::move(*login),
            [this] {
                login_.forget();
                updateRibbon();
            },
            [this](ui::ContentDialog& dialog) {
                if (parts_.inForce.settings().mode == "Handheld" &&
                    dialog.closeButtonText() == QStringLiteral("Dismiss")) {
                    parts_.dialogs.graphicalDismiss(dialog);
                }
                return parts_.dialogs.showDialog(dialog);
            },
            parts.services.transport);
        co_await flow.run();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Released by hand, because waiting for the end of the scope would keep the application busy
    // for as long as the failure message is open.
    busy.release();
    parts.sync.set(false);

    if (!failure.empty()) {
        diagnostics::log("Sync did not finish: " + failure);
        // The flow may have forgotten the login through the callback above; only then is the FILE
        // screen shown anew after a failure.
        if (fromFiles && !isSyncConfigured()) followUps_.showFiles();
        co_await parts.dialogs.showMessage(QStringLiteral("Sync did not finish"),
                                     ui::toQString(failure) +
                                         QStringLiteral("\nAny backup created for this upload is retained in the "
                                                        "sync-backup folder."));
        co_return;
    }

    // An upload may have cleared and a download replaced the records.
    followUps_.recordsReplaced();
    // The record held so far may be gone from the database, so a new one is picked: the latest
    // draft, else the first result of an unfiltered search, else a blank one. With no draft and
    // three stored records, the front one of the three becomes current.
    if (std::optional<Inspection> draft = parts.database.get()->latestDraft()) {
        parts.record.replace(std::move(*draft));
    } else if (std::vector<Inspection> records = parts.database.get()->searchInspections(""); !records.empty()) {
        parts.record.replace(std::move(records.front()));
    } else {
        parts.record.replace(Inspection());
    }
    if (fromFiles) {
        followUps_.showFiles();
    } else {
        followUps_.showHome();
    }
}

}  // namespace pole
