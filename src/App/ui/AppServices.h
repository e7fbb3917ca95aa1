#pragma once

#include "Devices/GpsPortScan.h"
#include "Devices/GpsReceiver.h"
#include "Platform/AccessEngine.h"
#include "Platform/CameraFrameSource.h"
#include "Platform/DocumentOpener.h"
#include "Platform/FolderRemoval.h"
#include "Platform/HttpsTransport.h"
#include "Platform/SerialPort.h"
#include "UI/ui/FileChooser.h"
#include "Weather/Nws.h"

#include <filesystem>
#include <memory>

namespace pole {

// The folders of the configuration in force (the program folder and the
// data folder the file-in-force rule reads), when the application is given
// them instead of finding them at launch. The application puts them in
// force for its lifetime.
struct AppEnvironment {
    std::filesystem::path programFolder;
    std::filesystem::path dataFolder;
};

// The weather service: its exchanges and where it is (the public service
// unless a test points the client elsewhere).
struct WeatherServiceAccess {
    std::shared_ptr<platform::HttpsTransport> transport;
    weather::NwsOptions options;
};

// The outside services the application reaches, handed to it when it is
// made and never changed afterwards: the desktop's by default, fakes in
// tests. Each later service (transport, weather) joins as one member.
struct AppServices {
    std::shared_ptr<ui::FileChooser> fileChooser;
    // Opens reference documents in the desktop viewer.
    std::shared_ptr<platform::DocumentOpener> documentOpener;
    // The machine's cameras.
    std::shared_ptr<platform::CameraFrameSource> camera;
    // Removes the media folder when the records are cleared.
    std::shared_ptr<platform::FolderRemoval> folderRemoval = platform::systemFolderRemoval();
    // The Access database engine of the Access export.
    std::shared_ptr<platform::AccessEngine> accessEngine;
    // The serial ports of the GPS test and the port scan's choice.
    std::shared_ptr<platform::SerialPorts> serialPorts;
    // The sources of GPS captures, over those ports and the system's
    // location service; a capture takes the one its settings choose.
    std::shared_ptr<GpsReceivers> gpsReceivers;
    // The port scan's probe program, device folders and deadlines.
    GpsPortScanSetup portScan;
    // The HTTPS exchanges with the sync server (the login and the sync).
    std::shared_ptr<platform::HttpsTransport> transport;
    WeatherServiceAccess weather;
    AppEnvironment environment;

    // The desktop's services. Needs a running QApplication.
    static AppServices desktop();
};

}  // namespace pole
