#include "Configuration/DeviceSettings.h"
#include "Devices/ui/DeferredCloseDialog.h"
#include "Devices/ui/GpsCaptureView.h"
#include "Platform/ComPorts.h"
#include "Platform/TermiosSerialPort.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
#include "UI/Detached.h"

#include <QFrame>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace pole::ui {
namespace {

bool gpsAllowed(const DeviceSettings& settings) {
    return settings.gpsEnabled && (settings.mode == "Handheld" || settings.mode == "Tablet");
}

// Stops the panel, then lets the dialog close, also when stopping fails.
Detached closeThen(std::shared_ptr<GpsCaptureView> view, std::function<void()> complete) {
    try {
        co_await view->close();
    } catch (...) {
        // The dialog closes whatever the panel's stop reported.
    }
    complete();
}

}  // namespace

QCoro::Task<> NativeTabletWorkspace::State::gpsDialog() {
    const auto self = shared_from_this();
    if (!gpsAllowed(context.settings)) co_return;
    QPointer<DeferredCloseDialog> box = new DeferredCloseDialog(context.window);
    box->setTitle(QStringLiteral("GPS"));
    const QSize available = context.window ? context.window->size() : QSize(1280, 800);
    const int width = std::clamp(available.width() - 64, 240, 850);
    box->setMaximumWidth(width);

    const std::weak_ptr<State> weak = weak_from_this();
    const auto onReading = [weak](GpsReading reading) {
        const auto state = weak.lock();
        if (!state || !gpsAllowed(state->context.settings)) throw std::runtime_error("GPS is disabled.");
        state->model.record().gps = std::move(reading);
    };
    const auto onDismiss = [box] {
        if (box) box->hideDialog();
    };
    // The device folder's ports, made on the first capture.
    std::shared_ptr<platform::SerialPorts>& serialPorts = context.services.serialPorts;
    if (!serialPorts) serialPorts = std::make_shared<platform::TermiosSerialPorts>(serialDeviceFolder());
    const std::shared_ptr<GpsCaptureView> view = GpsCaptureView::create(
        context.settings, model.record().gps, onReading, onDismiss, {}, {serialPorts, context.services.locationSource});
    view->root()->setFixedSize(width - 48, std::clamp(available.height() - 170, 180, 600));
    box->setContent(view->root());
    box->setClosingHandler([view](std::function<void()> complete) { closeThen(view, std::move(complete)); });
    view->start();
    co_await context.showDialog(*box);
    co_await view->close();
    if (box) box->deleteLater();
}

}  // namespace pole::ui
