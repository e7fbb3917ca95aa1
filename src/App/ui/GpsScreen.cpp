#include "App/ui/GpsScreen.h"

#include "App/ui/App.h"
#include "App/ui/DocumentationScreen.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "Devices/ui/GpsCaptureView.h"
#include "Documentation/ui/RecordDrawing.h"
#include "Platform/TermiosSerialPort.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QScrollArea>

#include <algorithm>
#include <stdexcept>

namespace pole {
namespace {

ui::GpsCaptureView::Sources gpsSources(const App& app) {
    auto ports = app.gpsActions.serialPorts;
    if (!ports) ports = std::make_shared<platform::TermiosSerialPorts>(serialDeviceFolder());
    return {std::move(ports), app.services.locationSource};
}

// Stores an accepted reading in the record the screen was opened for.
void storeReading(App& app, std::int64_t recordId, const GpsReading& reading) {
    if (app.mode != Mode::Handheld || !app.settings.gpsEnabled || app.current.id != recordId)
        throw std::runtime_error("The active record or GPS settings changed. Coordinates were not saved.");
    app.database->setGpsPosition(recordId, reading);
    app.recordFlow.lastFix = {true, reading.latitude, reading.longitude, app.current.header.job_number,
                              std::chrono::system_clock::now()};
    app.current.gps = reading;
}

// Closes the main window from the event loop: a close asked for while the
// window is already handling one would be dropped.
void closeWindowSoon(App& app) {
    if (!app.window) return;
    QMetaObject::invokeMethod(
        app.window.get(), [&app] { app.window->close(); }, Qt::QueuedConnection);
}

void leaveGps(App& app) {
    app.busy = false;
    app.recordFlow.gpsView.reset();
    if (!app.gps.closeAfterGps) {
        app.showDocumentation();
        return;
    }
    app.screens.enter<GpsExitScreen>();
    closeWindowSoon(app);
}

ui::Detached closeFromGps(App& app, std::shared_ptr<ui::GpsCaptureView> view) {
    co_await view->close();
    if (app.screens.current() != ScreenId::Gps) co_return;  // the view's own dismiss got there first
    app.recordFlow.gpsView.reset();
    app.busy = false;
    app.screens.enter<GpsExitScreen>();
    closeWindowSoon(app);
}

}  // namespace

GpsScreen::~GpsScreen() {
    if (!app_.recordFlow.gpsView) return;
    app_.recordFlow.gpsView.reset();
    app_.busy = false;
}

bool holdCloseForGps(App& app) {
    if (app.screens.current() != ScreenId::Gps || !app.recordFlow.gpsView) return false;
    if (!app.gps.closeAfterGps) {
        app.gps.closeAfterGps = true;
        closeFromGps(app, app.recordFlow.gpsView);
    }
    return true;
}

void App::showGpsScreen() {
    if (busy || dialogOpen) return;
    if (mode != Mode::Handheld || !settings.gpsEnabled || current.id == 0 || !database) return;
    screens.enter<GpsScreen>(*this);
    if (statusText) statusText->hide();
    if (recordFlow.drawing) recordFlow.drawing->close();
    gps.closeAfterGps = false;
    busy = true;
    try {
        const std::int64_t recordId = current.id;
        DeviceSettings advanced = settings;
        advanced.gpsAdvancedMode = true;
        auto view = ui::GpsCaptureView::create(
            std::move(advanced), current.gps,
            [this, recordId](GpsReading reading) { storeReading(*this, recordId, reading); },
            [this] { leaveGps(*this); }, assetsDirectory(), gpsSources(*this));
        recordFlow.gpsView = view;
        const int available = screens.scroller() ? screens.scroller()->viewport()->height() - 12 : 0;
        view->root()->setMinimumHeight(std::max(200, available));
        ui::append(screens.content(), view->root());
        view->start();
    } catch (const std::exception& error) {
        recordFlow.gpsView.reset();
        busy = false;
        showDocumentation();
        notify(QStringLiteral("GPS unavailable"), ui::toQString(error.what()));
    }
}

}  // namespace pole
