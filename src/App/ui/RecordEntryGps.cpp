#include "App/ui/RecordEntry.h"

#include "App/HandheldRecord.h"
#include "App/ui/AppServices.h"
#include "App/ui/Dialogs.h"
#include "App/ui/GpsScreen.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"
#include "App/ui/UnsavedRecord.h"
#include "Configuration/Folders.h"
#include "Devices/ui/GpsCaptureView.h"
#include "Documentation/ui/RecordDrawing.h"
#include "Records/Database.h"
#include "UI/BusyHold.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QScrollArea>

#include <algorithm>
#include <stdexcept>

namespace pole {
namespace {

// Closes the main window from the event loop: a close asked for while the
// window is already handling one would be dropped.
void closeWindowSoon(const Dialogs& dialogs) {
    if (!dialogs.window()) return;
    QMetaObject::invokeMethod(
        dialogs.window(), [&dialogs] { dialogs.window()->close(); }, Qt::QueuedConnection);
}

}  // namespace

void RecordEntry::storeReading(std::int64_t recordId, const GpsReading& reading) {
    if (parts_.inForce.mode() != Mode::Handheld || !parts_.inForce.settings().gpsEnabled ||
        parts_.record.record().id != recordId)
        throw std::runtime_error("The active record or GPS settings changed. Coordinates were not saved.");
    parts_.record.storePart("gps", [&reading](Database& database, const Inspection& current) {
        database.setGpsPosition(current.id, reading);
        Inspection located = current;
        located.gps = reading;
        return located;
    });
    flow_.lastFix = {true, reading.latitude, reading.longitude, parts_.record.record().header.job_number,
                     std::chrono::system_clock::now()};
}

void RecordEntry::leaveGps() {
    gps_.screenBusy.release();
    flow_.gpsView.reset();
    if (!gps_.closeAfterGps) {
        showDocumentation();
        return;
    }
    parts_.screens.enter<GpsExitScreen>();
    closeWindowSoon(parts_.dialogs);
}

Detached RecordEntry::closeFromGps(std::shared_ptr<ui::GpsCaptureView> view) {
    co_await view->close();
    if (parts_.screens.current() != ScreenId::Gps) co_return;  // the view's own dismiss got there first
    flow_.gpsView.reset();
    gps_.screenBusy.release();
    parts_.screens.enter<GpsExitScreen>();
    closeWindowSoon(parts_.dialogs);
}

bool RecordEntry::holdCloseForGps() {
    if (parts_.screens.current() != ScreenId::Gps || !flow_.gpsView) return false;
    if (!gps_.closeAfterGps) {
        gps_.closeAfterGps = true;
        closeFromGps(flow_.gpsView);
    }
    return true;
}

bool RecordEntry::holdCloseForUnsaved() {
    HandheldRecord& owner = parts_.record;
    if (owner.stored() || closeReleased_) return false;
    try {
        owner.store({});
        return false;
    } catch (const std::exception&) {
        // Asked about below, with the reason.
    }
    if (!parts_.dialogs.dialogOpen()) closeOnceReleased();
    return true;
}

Detached RecordEntry::closeOnceReleased() {
    // Awaited outside the condition: g++ 12 mishandles a task awaited inside one.
    const bool released = co_await releaseUnsaved(parts_.record, parts_.dialogs);
    if (!released) co_return;
    closeReleased_ = true;
    closeWindowSoon(parts_.dialogs);
}

void RecordEntry::showGpsScreen() {
    if (parts_.busy.busy() || parts_.dialogs.dialogOpen()) return;
    if (parts_.inForce.mode() != Mode::Handheld || !parts_.inForce.settings().gpsEnabled ||
        parts_.record.record().id == 0 || !parts_.database.get())
        return;
    ScreenHost& screens = parts_.screens;
    screens.enter<GpsScreen>(GpsContext{flow_.gpsView, [this] { gps_.screenBusy.release(); }});
    parts_.status.setVisible(false);
    if (flow_.drawing) flow_.drawing->close();
    gps_.closeAfterGps = false;
    gps_.screenBusy = parts_.busy.hold();
    try {
        const std::int64_t recordId = parts_.record.record().id;
        // The handheld takes its positions from its serial receiver, whatever
        // the tablet's source setting says.
        DeviceSettings serial = parts_.inForce.settings();
        serial.gpsAdvancedMode = true;
        auto view = ui::GpsCaptureView::create(
            serial, parts_.record.record().gps,
            [this, recordId](GpsReading reading) { storeReading(recordId, reading); }, [this] { leaveGps(); },
            assetsDirectory(), parts_.services.gpsReceivers->receiverFor(serial));
        flow_.gpsView = view;
        const int available = screens.scroller() ? screens.scroller()->viewport()->height() - 12 : 0;
        view->root()->setMinimumHeight(std::max(200, available));
        ui::append(screens.content(), view->root());
        view->start();
    } catch (const std::exception& error) {
        flow_.gpsView.reset();
        gps_.screenBusy.release();
        showDocumentation();
        parts_.dialogs.notify(QStringLiteral("GPS unavailable"), ui::toQString(error.what()));
    }
}

}  // namespace pole
