/*
 * Fills the bundle of services that the application receives. Each call of services() hands out
 * the same shared fakes, so a test can still drive them afterwards, but makes new serial ports and
 * GPS receivers over the one device folder.
 */
#include "AppFakes.h"

#include "Platform/KnownFolders.h"
#include "Platform/TermiosSerialPort.h"

#include <utility>

namespace norv::test {
namespace {

// The terminals of a private device folder, which lives as long as they do.
class DeviceFolderPorts : public pole::platform::SerialPorts {
public:
    explicit DeviceFolderPorts(std::shared_ptr<TempDir> folder) : folder_(std::move(folder)), ports_(folder_->path()) {}
    std::unique_ptr<pole::platform::SerialPort> open(const std::string& port) override { return ports_.open(port); }

private:
    // Declared before ports_: members are built in this order, and ports_ takes its path from
    // folder_.
    std::shared_ptr<TempDir> folder_;
    pole::platform::TermiosSerialPorts ports_;
};

}  // namespace

AppFakes::AppFakes() {
    portScan.helper = pole::platform::programFolder() / "NORV";
    portScan.folders = {devices->path(), devices->path() / "class"};
}

pole::AppServices AppFakes::services() const {
    pole::AppServices bundle;
    bundle.fileChooser = fileChooser;
    bundle.documentOpener = documentOpener;
    bundle.camera = camera;
    bundle.folderRemoval = folderRemoval;
    bundle.accessEngine = accessEngine;
    bundle.serialPorts = std::make_shared<DeviceFolderPorts>(devices);
    // Needs bundle.serialPorts set above, so both use the same ports.
    bundle.gpsReceivers = std::make_shared<pole::GpsReceivers>(bundle.serialPorts, locationSource);
    bundle.portScan = portScan;
    bundle.transport = server ? server : transport;
    bundle.weather = weather;
    bundle.environment = environment;
    return bundle;
}

}  // namespace norv::test
