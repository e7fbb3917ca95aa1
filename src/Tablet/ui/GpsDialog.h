#pragma once

#include "Tablet/ui/EditorHost.h"

#include <functional>
#include <memory>

namespace pole {
struct DeviceSettings;
}

namespace pole::platform {
class LocationSource;
class SerialPorts;
}  // namespace pole::platform

namespace pole::ui {

class WorkspaceModel;

// The GPS capture of the open record, from a serial receiver or the
// system's location service, while GPS is on for this device mode.
class GpsDialog {
public:
    // `serialPorts` hands the ports once the capture starts.
    GpsDialog(EditorHost host, std::weak_ptr<WorkspaceModel> model, const DeviceSettings& settings,
              std::function<std::shared_ptr<platform::SerialPorts>()> serialPorts,
              std::shared_ptr<platform::LocationSource> locationSource);

    QCoro::Task<> run();

private:
    EditorHost host_;
    std::weak_ptr<WorkspaceModel> model_;
    const DeviceSettings& settings_;
    std::function<std::shared_ptr<platform::SerialPorts>()> serialPorts_;
    std::shared_ptr<platform::LocationSource> locationSource_;
};

}  // namespace pole::ui
