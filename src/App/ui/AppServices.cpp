/*
 * Puts together the real devices, engine and network transport that the application uses on a
 * desktop. Members not set here keep their defaults.
 */
#include "App/ui/AppServices.h"

#include "Devices/QtCameraSource.h"
#include "Platform/CurlHttpsTransport.h"
#include "Platform/TermiosSerialPort.h"

namespace pole {

AppServices AppServices::desktop() {
    AppServices services;
    services.fileChooser = ui::dialogFileChooser();
    services.documentOpener = platform::desktopDocumentOpener();
    services.serialPorts = platform::systemSerialPorts();
    // Shares the port object set just above, so `serialPorts` must be filled first.
    services.gpsReceivers = std::make_shared<GpsReceivers>(services.serialPorts, platform::qtLocationSource());
    services.camera = camera::qtCameraSource();
    // The process-wide engine outlives every application object.
    services.accessEngine = std::shared_ptr<platform::AccessEngine>(&platform::systemAccessEngine(), [](auto*) {});
    services.transport = std::make_shared<platform::CurlHttpsTransport>(platform::CurlHttpsTrust{});
    // Weather and sync use one and the same transport object.
    services.weather.transport = services.transport;
    return services;
}

}  // namespace pole
