/*
 * Connects the photo actions to the application: it gathers what they need in one host value and
 * turns their failures into messages.
 */
#include "App/ui/App.h"
#include "App/ui/ImagesScreen.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "Documentation/PhotoSlots.h"
#include "Documentation/ui/ImageChooser.h"
#include "Documentation/ui/PhotoSlotActions.h"
#include "UI/ui/Widgets.h"

#include <QLabel>

#include <exception>

namespace pole {

// The host points into `app`, which must outlive it. The folders and the handheld flag are fixed
// when it is built, while the open dialog and the current screen are asked for at each call, so
// the actions below build a new host each time.
ui::PhotoHost photoHost(App& app) {
    return ui::PhotoHost{
        app.window.get(),
        &app.current,
        app.database.get(),
        &app.busy,
        dataDirectory(),
        assetsDirectory(),
        app.mode == Mode::Handheld,
        app.presenter(),
        [&app] { return app.dialogOpen; },
        [&app] { return app.screens.current() == ScreenId::Images; },
        [&app] { app.showImages(); },
        [&app](const QString& text) {
            if (app.statusText) app.statusText->setText(text);
        },
        [&app](const QString& title, const QString& text) { app.notify(title, text); },
        app.services.fileChooser,
        app.services.camera,
    };
}

// Without an open database no slot has a photo.
bool App::hasPhoto(int slot) const { return database && pole::hasPhoto(*database, current, slot); }

void App::chooseImage(int slot) {
    if (!database) return;
    try {
        ui::chooseImage(photoHost(*this), slot);
    } catch (const std::exception& e) {  // the data folder cannot be found
        notify(QStringLiteral("Image unavailable"), ui::toQString(e.what()));
    }
}

void App::deletePhoto(int slot) {
    if (!database) return;
    // The host is built inside the try, so a data folder that cannot be found ends in this message
    // too.
    try {
        ui::deletePhoto(photoHost(*this), slot);
    } catch (const std::exception& e) {
        notify(QStringLiteral("Image deletion failed"), ui::toQString(e.what()));
    }
}

}  // namespace pole
