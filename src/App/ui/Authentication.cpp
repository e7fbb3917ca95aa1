#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "App/ui/ScreenContext.h"
#include "App/ui/SyncRoom.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Sync/ui/AuthenticationDialog.h"
#include "UI/ui/Widgets.h"

#include <exception>
#include <system_error>
#include <utility>

namespace pole {

QCoro::Task<> SyncRoom::authenticationDialog() {
    ScreenContext& context = context_;
    if (context.busy() || context.dialogOpen()) co_return;
    ui::AuthenticationContext login;
    login.owner = context.window();
    login.presenter = context.presenter();
    login.handheld = context.mode() == Mode::Handheld;
    login.iconsFolder = assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized";
    login.login = &login_;
    login.transport = context.services().transport;
    login.canBegin = [this] { return !context_.busy() && !context_.dialogOpen(); };
    login.holdBusy = [this] { return context_.holdBusy(); };
    login.showMessage = [this](QString title, QString text) {
        return context_.showMessage(std::move(title), std::move(text));
    };
    login.loginForgotten = [this] { updateRibbon(); };
    login.signedIn = [this](const std::string& inspector) {
        DeviceSettings changed = context_.settings();
        changed.inspector = inspector;
        followUps_.applySettings(std::move(changed));
        // The handheld settings page shows the inspector on a tile.
        followUps_.inspectorNamed();
    };
    // Nothing the login throws may end the program.
    QString failure;
    try {
        co_await ui::authenticate(std::move(login));
    } catch (const std::exception& error) {
        const auto* system = dynamic_cast<const std::system_error*>(&error);
        diagnostics::logFailure("Authentication could not finish:",
                                system ? static_cast<std::uint32_t>(system->code().value()) : 0U, error.what());
        failure = ui::toQString(error.what());
    }
    if (!failure.isEmpty()) co_await context.showMessage(QString::fromUtf8(ui::authenticationFailedTitle), failure);
}

}  // namespace pole
