/*
 * Captures a GPS position for the open record in a modal dialog. run() checks that GPS is on,
 * builds a capture view on the chosen receiver, starts it and waits for the dialog. Readings pass
 * from the view through a callback into the workspace model, which is held weakly in between.
 * Closing goes through closeThen(), so the view is stopped before the dialog completes.
 */
#include "Tablet/ui/GpsDialog.h"

#include "Configuration/DeviceSettings.h"
#include "Devices/GpsReceiver.h"
#include "Devices/ui/DeferredCloseDialog.h"
#include "Devices/ui/GpsCaptureView.h"
#include "Tablet/WorkspaceModel.h"
#include "UI/Detached.h"
#include "UI/ui/ScopedDialog.h"

#include <QFrame>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace pole::ui {
namespace {

// Asked before the dialog opens and again for each reading, as the settings may change while it is
// open.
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

GpsDialog::GpsDialog(EditorHost host, std::weak_ptr<WorkspaceModel> model, const DeviceSettings& settings,
                     std::shared_ptr<GpsReceivers> receivers)
    : host_(std::move(host)), model_(std::move(model)), settings_(settings), receivers_(std::move(receivers)) {}

QCoro::Task<> GpsDialog::run() {
    const std::shared_ptr<WorkspaceModel> model = model_.lock();
    if (!model || !gpsAllowed(settings_) || !receivers_) co_return;
    ScopedDialog<DeferredCloseDialog> box(host_.window);
    box->setTitle(QStringLiteral("GPS"));
    const QSize available = host_.window ? host_.window->size() : QSize(1280, 800);
    // A window 1280 wide gives 1216, cut to 850, and one 800 wide gives 736.
    const int width = std::clamp(available.width() - 64, 240, 850);
    box->setMaximumWidth(width);

    const std::weak_ptr<WorkspaceModel> weak = model_;
    const DeviceSettings& settings = settings_;
    // The settings are held by reference and must outlive the view. The throw hands the refusal
    // back to the view.
    const auto onReading = [weak, &settings](GpsReading reading) {
        const auto model = weak.lock();
        if (!model || !gpsAllowed(settings)) throw std::runtime_error("GPS is disabled.");
        model->setGps(std::move(reading));
    };
    const auto onDismiss = [box = box.pointer()] {
        if (box) box->hideDialog();
    };
    const std::shared_ptr<GpsCaptureView> view = GpsCaptureView::create(
        settings_, model->record().gps, onReading, onDismiss, {}, receivers_->receiverFor(settings_));
    view->root()->setFixedSize(width - 48, std::clamp(available.height() - 170, 180, 600));
    box->setContent(view->root());
    box->setClosingHandler([view](std::function<void()> complete) { closeThen(view, std::move(complete)); });
    view->start();
    co_await host_.showDialog(*box);
    // Waits for the view's close here too, so run() does not end before it.
    co_await view->close();
}

}  // namespace pole::ui
