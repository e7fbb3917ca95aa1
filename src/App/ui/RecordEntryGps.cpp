#include "App/ui/RecordEntry.h"

#include "App/ui/GpsScreen.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenContext.h"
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

// Closes the main window from the event loop: a close asked for while the
// window is already handling one would be dropped.
void closeWindowSoon(ScreenContext& context) {
    if (!context.window()) return;
    QMetaObject::invokeMethod(
        context.window(), [&context] { context.window()->close(); }, Qt::QueuedConnection);
}

}  // namespace

void RecordEntry::storeReading(std::int64_t recordId, const GpsReading& reading) {
    ScreenContext& context = context_;
    if (context.mode() != Mode::Handheld || !context.settings().gpsEnabled || context.current().id != recordId)
        throw std::runtime_error("The active record or GPS settings changed. Coordinates were not saved.");
    context.database()->setGpsPosition(recordId, reading);
    flow_.lastFix = {true, reading.latitude, reading.longitude, context.current().header.job_number,
                     std::chrono::system_clock::now()};
    context.record().prepare({"gps", [&reading](Inspection& record) { record.gps = reading; }});
}

void RecordEntry::leaveGps() {
    gps_.screenBusy.release();
    flow_.gpsView.reset();
    if (!gps_.closeAfterGps) {
        showDocumentation();
        return;
    }
    context_.screens().enter<GpsExitScreen>();
    closeWindowSoon(context_);
}

Detached RecordEntry::closeFromGps(std::shared_ptr<ui::GpsCaptureView> view) {
    co_await view->close();
    if (context_.screens().current() != ScreenId::Gps) co_return;  // the view's own dismiss got there first
    flow_.gpsView.reset();
    gps_.screenBusy.release();
    context_.screens().enter<GpsExitScreen>();
    closeWindowSoon(context_);
}

bool RecordEntry::holdCloseForGps() {
    if (context_.screens().current() != ScreenId::Gps || !flow_.gpsView) return false;
    if (!gps_.closeAfterGps) {
        gps_.closeAfterGps = true;
        closeFromGps(flow_.gpsView);
    }
    return true;
}

void RecordEntry::showGpsScreen() {
    ScreenContext& context = context_;
    if (context.busy() || context.dialogOpen()) return;
    if (context.mode() != Mode::Handheld || !context.settings().gpsEnabled || context.current().id == 0 ||
        !context.database())
        return;
    ScreenHost& screens = context.screens();
    screens.enter<GpsScreen>(GpsContext{flow_.gpsView, [this] { gps_.screenBusy.release(); }});
    context.status().setVisible(false);
    if (flow_.drawing) flow_.drawing->close();
    gps_.closeAfterGps = false;
    gps_.screenBusy = context.holdBusy();
    try {
        const std::int64_t recordId = context.current().id;
        // The handheld takes its positions from its serial receiver, whatever
        // the tablet's source setting says.
        DeviceSettings serial = context.settings();
        serial.gpsAdvancedMode = true;
        auto view = ui::GpsCaptureView::create(
            serial, context.current().gps, [this, recordId](GpsReading reading) { storeReading(recordId, reading); },
            [this] { leaveGps(); }, assetsDirectory(), context.services().gpsReceivers->receiverFor(serial));
        flow_.gpsView = view;
        const int available = screens.scroller() ? screens.scroller()->viewport()->height() - 12 : 0;
        view->root()->setMinimumHeight(std::max(200, available));
        ui::append(screens.content(), view->root());
        view->start();
    } catch (const std::exception& error) {
        flow_.gpsView.reset();
        gps_.screenBusy.release();
        showDocumentation();
        context.notify(QStringLiteral("GPS unavailable"), ui::toQString(error.what()));
    }
}

}  // namespace pole
