#include "App/ui/AppServices.h"

#include "Devices/QtCameraSource.h"

namespace pole {

AppServices AppServices::desktop() {
    return AppServices{ui::dialogFileChooser(), platform::desktopDocumentOpener(), platform::qtLocationSource(),
                       camera::qtCameraSource()};
}

}  // namespace pole
