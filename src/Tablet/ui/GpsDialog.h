#pragma once

#include "Tablet/ui/EditorHost.h"

#include <functional>
#include <memory>

namespace pole {
struct DeviceSettings;
class GpsReceivers;
class WorkspaceModel;
}  // namespace pole

namespace pole::ui {

// The GPS capture of the open record, from the receiver the settings
// choose, while GPS is on for this device mode.
class GpsDialog {
public:
    GpsDialog(EditorHost host, std::weak_ptr<WorkspaceModel> model, const DeviceSettings& settings,
              std::shared_ptr<GpsReceivers> receivers);

    QCoro::Task<> run();

private:
    EditorHost host_;
    std::weak_ptr<WorkspaceModel> model_;
    const DeviceSettings& settings_;
    std::shared_ptr<GpsReceivers> receivers_;
};

}  // namespace pole::ui
