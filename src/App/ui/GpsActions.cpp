#include "App/ui/SettingsRoom.h"

#include "App/ui/MainWindow.h"
#include "App/ui/ScreenContext.h"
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

QCoro::Task<> SettingsRoom::gpsPortScan() {
    if (context_.busy() || context_.dialogOpen() || !context_.settings().gpsEnabled) co_return;
    {
        const BusyHold busy = context_.holdBusy();
        try {
            auto scan = std::make_shared<ui::GpsScanDialog>(context_.window(), gpsDialogIcons(context_.mode()),
                                                            context_.services().portScan);
            scan->initialize(context_.settings().gpsBaudRate);
            const ui::ContentDialogResult result = co_await context_.showDialog(scan->dialog());
            co_await scan->finish();
            if (result == ui::ContentDialogResult::Primary || scan->useSelected()) {
                if (const auto chosen = scan->selectedPort()) {
                    DeviceSettings changed = context_.settings();
                    changed.gpsComPort = chosen->port;
                    changed.gpsBaudRate = chosen->baud;
                    applySettings(std::move(changed));
                }
            }
        } catch (const std::exception& error) {
            context_.status().write(ui::toQString(error.what()));
        }
    }
    if (context_.mode() == Mode::Handheld) showSettings(false);
}

QCoro::Task<> SettingsRoom::gpsTest() {
    if (context_.busy() || context_.dialogOpen()) {
        co_await context_.showMessage("GPS test", "Wait for the current operation to finish.");
        co_return;
    }
    const DeviceSettings& live = context_.settings();
    if (!live.gpsEnabled) co_return;
    const BusyHold busy = context_.holdBusy();
    std::shared_ptr<ui::GpsTestDialog> test;
    try {
        test = std::make_shared<ui::GpsTestDialog>(context_.window(), live.gpsComPort, live.gpsBaudRate,
                                                   gpsDialogIcons(context_.mode()), context_.services().serialPorts);
        test->initialize();
        co_await context_.showDialog(test->dialog());
    } catch (const std::system_error& error) {
        context_.status().write(QStringLiteral("GPS test unavailable: ") + ui::toQString(error.what()));
    } catch (const std::exception& error) {
        context_.status().write(ui::toQString(error.what()));
    }
    if (test) co_await test->finish();
}

}  // namespace pole
