#pragma once

#include "Platform/CameraFrameSource.h"

#include <memory>

namespace pole::camera {

// The machine's cameras through Qt Multimedia. Cameras are opened and
// closed on the UI thread; samples arrive on the media framework's threads.
// Needs a running QGuiApplication.
std::shared_ptr<platform::CameraFrameSource> qtCameraSource();

}  // namespace pole::camera
