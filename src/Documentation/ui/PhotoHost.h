#pragma once

#include "Platform/CameraFrameSource.h"
#include "UI/BusyHold.h"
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

// How the photo source dialog looks and where it shows.
struct ImageSourceLook {
    QWidget* window = nullptr;           // owner of the dialog
    DialogPresenter presenter;
    std::filesystem::path assetsFolder;  // the program folder, for the handheld icons
    bool handheld = true;                // picture buttons; text buttons otherwise
};

// What a record screen lends to the image chooser and the photo slot
// actions. It outlives every action started with it.
class PhotoHost {
public:
    virtual ~PhotoHost() = default;

    // Owner of the dialogs and the camera window.
    virtual QWidget* window() const = 0;
    virtual DialogPresenter presenter() const = 0;
    virtual ImageSourceLook sourceLook() const = 0;
    // The screen's current record.
    virtual const Inspection& current() const = 0;
    // Runs `write`, which stores part of the current record (a photo slot)
    // and gives the record as it then is, which becomes the current one;
    // what else the record holds unsaved is stored with it. Throws and
    // changes nothing on a failure.
    virtual void storeCurrent(const std::function<Inspection(Database&, const Inspection&)>& write) = 0;
    // For reading the records' photos.
    virtual const Database& database() const = 0;
    // The records' media files lie in its "media" folder.
    virtual std::filesystem::path dataFolder() const = 0;
    // True while the application is busy or a dialog is open.
    virtual bool blocked() const = 0;
    // The application is busy while the hold lives.
    virtual BusyHold holdBusy() = 0;
    // True while the IMAGES screen is shown; showImages rebuilds it.
    virtual bool onImagesScreen() const = 0;
    virtual void showImages() = 0;
    virtual void status(const QString& text) = 0;
    virtual void notify(const QString& title, const QString& text) = 0;
    virtual FileChooser& fileChooser() const = 0;
    // Null without a camera service.
    virtual std::shared_ptr<platform::CameraFrameSource> camera() const = 0;
};

}  // namespace pole::ui
