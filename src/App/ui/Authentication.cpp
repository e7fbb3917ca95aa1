#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "App/ui/Ribbon.h"
#include "App/ui/SettingsRoom.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Sync/ui/AuthenticationDialog.h"
#include "UI/ui/Widgets.h"

#include <exception>
#include <system_error>
#include <utility>

namespace pole {

QCoro::Task<> App::authenticationDialog() {
    if (!syncLogin || busy() || dialogOpen()) co_return;
    ui::AuthenticationContext login;
    login.owner = window();
    login.presenter = presenter();
    login.handheld = mode() == Mode::Handheld;
    login.iconsFolder = assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized";
    login.login = &*syncLogin;
    login.transport = services().transport;
    login.canBegin = [this] { return !busy() && !dialogOpen(); };
    login.setBusy = [this](bool now) { setBusy(now); };
    login.showMessage = [this](QString title, QString text) { return showMessage(std::move(title), std::move(text)); };
    login.loginForgotten = [this] {
        ui::updateRibbon(screens().ribbon(), screens().current(), isSyncConfigured(), isSyncDisabled());
    };
    login.signedIn = [this](const std::string& inspector) {
        DeviceSettings changed = settings();
        changed.inspector = inspector;
        applySettings(std::move(changed));
        // The handheld settings page shows the inspector on a tile.
        settingsRoom_->settingsAction("refresh");
    };
    // Nothing the login throws may end the program.
    QString failure;
    try {
        co_await ui::authenticate(std::move(login));
    } catch (const std::exception& error) {
        const auto* system = dynamic_cast<const std::system_error*>(&error);
        diagnostics::logFailure("Authentication could not finish:",
                                system ? static_cast<std::uint32_t>(system->code().value()) : 0U, error.what());
        setBusy(false);
        failure = ui::toQString(error.what());
    }
    if (!failure.isEmpty()) co_await showMessage(QString::fromUtf8(ui::authenticationFailedTitle), failure);
}

}  // namespace pole
