/*
 * Drops a capture view still held at teardown, then clears the busy flag.
 */
#include "App/ui/GpsScreen.h"

#include "Devices/ui/GpsCaptureView.h"

namespace pole {

GpsScreen::~GpsScreen() {
    if (!context_.view) return;
    context_.view.reset();
    context_.notBusy();
}

}  // namespace pole
