#include "App/ui/App.h"

#include "App/FlagScope.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "Devices/ui/GpsScanDialog.h"
#include "Devices/ui/GpsTestDialog.h"
#include "Platform/ComPorts.h"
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

QCoro::Task<> App::gpsPortScan() {
    if (busy() || dialogOpen() || !settings().gpsEnabled) co_return;
    {
        FlagScope scope(busy_);
        try {
            auto scan = std::make_shared<ui::GpsScanDialog>(window(), gpsDialogIcons(mode()), gpsActions.scanSetup);
            scan->initialize(settings().gpsBaudRate);
            const ui::ContentDialogResult result = co_await showDialog(scan->dialog());
            co_await scan->finish();
            if (result == ui::ContentDialogResult::Primary || scan->useSelected()) {
                if (const auto chosen = scan->selectedPort()) {
                    DeviceSettings changed = settings();
                    changed.gpsComPort = chosen->port;
                    changed.gpsBaudRate = chosen->baud;
                    if (gpsActions.applySettings) gpsActions.applySettings(std::move(changed));
                }
            }
        } catch (const std::exception& error) {
            status().write(ui::toQString(error.what()));
        }
    }
    if (mode() == Mode::Handheld && gpsActions.showSettings) gpsActions.showSettings();
}

QCoro::Task<> App::gpsTest() {
    if (busy() || dialogOpen()) {
        co_await showMessage("GPS test", "Wait for the current operation to finish.");
        co_return;
    }
    if (!settings().gpsEnabled) co_return;
    FlagScope scope(busy_);
    std::shared_ptr<ui::GpsTestDialog> test;
    try {
        test = std::make_shared<ui::GpsTestDialog>(window(), settings().gpsComPort, settings().gpsBaudRate,
                                                   gpsDialogIcons(mode()), gpsActions.serialPorts);
        test->initialize();
        co_await showDialog(test->dialog());
    } catch (const std::system_error& error) {
        status().write(QStringLiteral("GPS test unavailable: ") + ui::toQString(error.what()));
    } catch (const std::exception& error) {
        status().write(ui::toQString(error.what()));
    }
    if (test) co_await test->finish();
}

}  // namespace pole
