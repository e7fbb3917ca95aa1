#pragma once

#include "Platform/CameraFrameSource.h"
#include "Platform/DocumentOpener.h"
#include "Platform/FolderRemoval.h"
#include "Platform/LocationSource.h"
#include "UI/ui/FileChooser.h"

#include <memory>

namespace pole {

// The outside services the screens reach, handed to the application object
// when it is made: the desktop's by default, fakes in tests. Each later
// service (camera, location source, transport) joins as one member.
struct AppServices {
    std::shared_ptr<ui::FileChooser> fileChooser;
    // Opens reference documents in the desktop viewer.
    std::shared_ptr<platform::DocumentOpener> documentOpener;
    // The system's location service, for GPS capture without a serial receiver.
    std::shared_ptr<platform::LocationSource> locationSource;
    // The machine's cameras.
    std::shared_ptr<platform::CameraFrameSource> camera;
    // Removes the media folder when the records are cleared.
    std::shared_ptr<platform::FolderRemoval> folderRemoval = platform::systemFolderRemoval();

    // The desktop's services. Needs a running QApplication.
    static AppServices desktop();
};

}  // namespace pole
