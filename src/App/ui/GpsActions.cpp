/*
 * Runs the two GPS actions of the settings, the port scan and the GPS test, each as a coroutine
 * around one dialog. Both refuse to start while the application is busy or a dialog is open, and
 * hold the busy count while they work. The scan may change the port and baud rate in force; the
 * test changes no settings. Errors go to the status line.
 */
#include "App/ui/SettingsRoom.h"

#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenParts.h"
#include "Configuration/Folders.h"
#include "Devices/ui/GpsScanDialog.h"
#include "Devices/ui/GpsTestDialog.h"
#include "Platform/ComPorts.h"
#include "UI/BusyHold.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

namespace pole {
namespace {

// The handheld icons give the dialogs their image buttons; none, the plain look.
std::filesystem::path gpsDialogIcons(Mode mode) {
    if (mode != Mode::Handheld) return {};
    return assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized";
}

}  // namespace

QCoro::Task<> SettingsRoom::gpsPortScan() {
    if (parts_.busy.busy() || parts_.dialogs.dialogOpen() || !parts_.inForce.settings().gpsEnabled) co_return;
    {
        // The inner block ends this hold before the settings screen is rebuilt below.
        const BusyHold busy = parts_.busy.hold();
        try {
            auto scan = std::make_shared<ui::GpsScanDialog>(
                parts_.dialogs.window(), gpsDialogIcons(parts_.inForce.mode()), parts_.services.portScan);
            scan->initialize(parts_.inForce.settings().gpsBaudRate);
            const ui::ContentDialogResult result = co_await parts_.dialogs.showDialog(scan->dialog());
            // The scan is finished before its selection is read and before the dialog object is
            // let go.
            co_await scan->finish();
            if (result == ui::ContentDialogResult::Primary || scan->useSelected()) {
                if (const auto chosen = scan->selectedPort()) {
                    // Starts from a copy of the settings in force, so that only the port and the
                    // baud rate differ when it is applied.
                    DeviceSettings changed = parts_.inForce.settings();
                    changed.gpsComPort = chosen->port;
                    changed.gpsBaudRate = chosen->baud;
                    applySettings(std::move(changed));
                }
            }
        } catch (const std::exception& error) {
            parts_.status.write(ui::toQString(error.what()));
        }
    }
    // Reached after a choice, a cancelled dialog and an error alike.
    if (parts_.inForce.mode() == Mode::Handheld) showSettings(false);
}

QCoro::Task<> SettingsRoom::gpsTest() {
    if (parts_.busy.busy() || parts_.dialogs.dialogOpen()) {
        co_await parts_.dialogs.showMessage("GPS test", "Wait for the current operation to finish.");
        co_return;
    }
    const DeviceSettings& live = parts_.inForce.settings();
    if (!live.gpsEnabled) co_return;
    const BusyHold busy = parts_.busy.hold();
    // Declared outside the try block so that finish can be awaited after a failure too: co_await
    // is not allowed inside a catch handler. It stays null when the constructor throws.
    std::shared_ptr<ui::GpsTestDialog> test;
    try {
        test = std::make_shared<ui::GpsTestDialog>(parts_.dialogs.window(), live.gpsComPort, live.gpsBaudRate,
                                                   gpsDialogIcons(parts_.inForce.mode()), parts_.services.serialPorts);
        test->initialize();
        co_await parts_.dialogs.showDialog(test->dialog());
    } catch (const std::system_error& error) {
        // std::system_error derives from std::exception, so this handler has to come first to add
        // its prefix.
        parts_.status.write(QStringLiteral("GPS test unavailable: ") + ui::toQString(error.what()));
    } catch (const std::exception& error) {
        parts_.status.write(ui::toQString(error.what()));
    }
    if (test) co_await test->finish();
}

}  // namespace pole
