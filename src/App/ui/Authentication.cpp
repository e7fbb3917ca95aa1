/*
 * Runs the sync login: it fills a context with the window, the stored login, the transport and
 * callbacks into the sync room, then waits for the login dialog to finish. A successful login
 * reaches the settings through the room's follow-ups.
 */
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "App/ui/ScreenParts.h"
#include "App/ui/SyncRoom.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Sync/ui/AuthenticationDialog.h"
#include "UI/BusyHold.h"
#include "UI/ui/Widgets.h"

#include <exception>
#include <system_error>
#include <utility>

namespace pole {

QCoro::Task<> SyncRoom::authenticationDialog() {
    // Copied into the coroutine, which still needs the parts after it has been suspended.
    const Parts parts = parts_;
    // A second request while something is running or a dialog is open is dropped silently.
    if (parts.busy.busy() || parts.dialogs.dialogOpen()) co_return;
    ui::AuthenticationContext login;
    login.owner = parts.dialogs.window();
    login.presenter = parts.dialogs.presenter();
    login.handheld = parts.inForce.mode() == Mode::Handheld;
    login.iconsFolder = assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized";
    login.login = &login_;
    login.transport = parts.services.transport;
    // Asked again later by the login, because the state may have changed since the check above.
    login.canBegin = [this] { return !parts_.busy.busy() && !parts_.dialogs.dialogOpen(); };
    login.holdBusy = [this] { return parts_.busy.hold(); };
    login.showMessage = [this](QString title, QString text) {
        return parts_.dialogs.showMessage(std::move(title), std::move(text));
    };
    login.loginForgotten = [this] { updateRibbon(); };
    login.signedIn = [this](const std::string& inspector) {
        // Works on a copy of the settings with just the inspector changed. It is applied before
        // the page is refreshed, or the tile would still show the former name.
        DeviceSettings changed = parts_.inForce.settings();
        changed.inspector = inspector;
        followUps_.applySettings(std::move(changed));
        // The handheld settings page shows the inspector on a tile.
        followUps_.inspectorNamed();
    };
    // Nothing the login throws may end the program.
    QString failure;
    // A catch block cannot co_await, so the text is carried out in `failure` and shown afterwards.
    try {
        co_await ui::authenticate(std::move(login));
    } catch (const std::exception& error) {
        // Only a system error carries a code; anything else is logged with 0.
        const auto* system = dynamic_cast<const std::system_error*>(&error);
        diagnostics::logFailure("Authentication could not finish:",
                                system ? static_cast<std::uint32_t>(system->code().value()) : 0U, error.what());
        failure = ui::toQString(error.what());
    }
    if (!failure.isEmpty())
        co_await parts.dialogs.showMessage(QString::fromUtf8(ui::authenticationFailedTitle), failure);
}

}  // namespace pole
