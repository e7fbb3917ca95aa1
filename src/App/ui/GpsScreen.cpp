#include "App/ui/GpsScreen.h"

#include "App/ui/App.h"
#include "App/ui/DocumentationScreen.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "Devices/ui/GpsCaptureView.h"
#include "Documentation/ui/RecordDrawing.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QScrollArea>

#include <algorithm>
#include <stdexcept>

namespace pole {
namespace {

// Stores an accepted reading in the record the screen was opened for.
void storeReading(ScreenContext& context, RecordFlowState& flow, std::int64_t recordId, const GpsReading& reading) {
    if (context.mode() != Mode::Handheld || !context.settings().gpsEnabled || context.current().id != recordId)
        throw std::runtime_error("The active record or GPS settings changed. Coordinates were not saved.");
    context.database()->setGpsPosition(recordId, reading);
    flow.lastFix = {true, reading.latitude, reading.longitude, context.current().header.job_number,
                    std::chrono::system_clock::now()};
    context.current().gps = reading;
}

// Closes the main window from the event loop: a close asked for while the
// window is already handling one would be dropped.
void closeWindowSoon(ScreenContext& context) {
    if (!context.window()) return;
    QMetaObject::invokeMethod(
        context.window(), [&context] { context.window()->close(); }, Qt::QueuedConnection);
}

void leaveGps(ScreenContext& context, RecordFlowState& flow, const GpsGuard& guard) {
    context.setBusy(false);
    flow.gpsView.reset();
    if (!guard.closeAfterGps) {
        context.navigator().showDocumentation();
        return;
    }
    context.screens().enter<GpsExitScreen>();
    closeWindowSoon(context);
}

ui::Detached closeFromGps(ScreenContext& context, RecordFlowState& flow, std::shared_ptr<ui::GpsCaptureView> view) {
    co_await view->close();
    if (context.screens().current() != ScreenId::Gps) co_return;  // the view's own dismiss got there first
    flow.gpsView.reset();
    context.setBusy(false);
    context.screens().enter<GpsExitScreen>();
    closeWindowSoon(context);
}

}  // namespace

GpsScreen::~GpsScreen() {
    if (!context_.view) return;
    context_.view.reset();
    context_.notBusy();
}

bool holdCloseForGps(ScreenContext& context, RecordFlowState& flow, GpsGuard& guard) {
    if (context.screens().current() != ScreenId::Gps || !flow.gpsView) return false;
    if (!guard.closeAfterGps) {
        guard.closeAfterGps = true;
        closeFromGps(context, flow, flow.gpsView);
    }
    return true;
}

void App::showGpsScreen() {
    if (busy() || dialogOpen()) return;
    if (mode() != Mode::Handheld || !settings().gpsEnabled || current().id == 0 || !database()) return;
    screens().enter<GpsScreen>(GpsContext{recordFlow.gpsView, [this] { setBusy(false); }});
    status().setVisible(false);
    if (recordFlow.drawing) recordFlow.drawing->close();
    gps.closeAfterGps = false;
    setBusy(true);
    try {
        const std::int64_t recordId = current().id;
        // The handheld takes its positions from its serial receiver, whatever
        // the tablet's source setting says.
        DeviceSettings serial = settings();
        serial.gpsAdvancedMode = true;
        auto view = ui::GpsCaptureView::create(
            serial, current().gps,
            [this, recordId](GpsReading reading) { storeReading(context(), recordFlow, recordId, reading); },
            [this] { leaveGps(context(), recordFlow, gps); }, assetsDirectory(),
            services().gpsReceivers->receiverFor(serial));
        recordFlow.gpsView = view;
        const int available = screens().scroller() ? screens().scroller()->viewport()->height() - 12 : 0;
        view->root()->setMinimumHeight(std::max(200, available));
        ui::append(screens().content(), view->root());
        view->start();
    } catch (const std::exception& error) {
        recordFlow.gpsView.reset();
        setBusy(false);
        showDocumentation();
        notify(QStringLiteral("GPS unavailable"), ui::toQString(error.what()));
    }
}

}  // namespace pole
