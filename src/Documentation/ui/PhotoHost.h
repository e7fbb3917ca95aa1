#pragma once

#include "Platform/CameraFrameSource.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/FileChooser.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace pole {
class Database;
struct Inspection;
}  // namespace pole

namespace pole::ui {

// What a record screen lends to the image chooser and the photo slot
// actions. The pointers outlive every action started with it.
struct PhotoHost {
    QWidget* window = nullptr;          // owner of the dialogs and the camera window
    Inspection* current = nullptr;      // the screen's current record, replaced as a whole
    Database* database = nullptr;
    bool* busy = nullptr;               // the application's busy flag
    std::filesystem::path dataFolder;   // the records' media files lie in its "media" folder
    std::filesystem::path assetsFolder;  // the program folder, for the handheld icons
    bool handheld = true;               // picture buttons; text buttons otherwise
    DialogPresenter presenter;
    std::function<bool()> dialogOpen;       // true while any dialog is open
    std::function<bool()> onImagesScreen;   // true while the IMAGES screen is shown
    std::function<void()> showImages;       // rebuilds the IMAGES screen
    std::function<void(const QString&)> status;
    std::function<void(const QString& title, const QString& text)> notify;
    std::shared_ptr<FileChooser> fileChooser;
    std::shared_ptr<platform::CameraFrameSource> camera;
};

}  // namespace pole::ui
