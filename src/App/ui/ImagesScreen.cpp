#include "App/ui/ImagesScreen.h"

#include "App/ui/App.h"
#include "App/ui/DocumentationScreen.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Folders.h"
#include "Documentation/PhotoSlots.h"
#include "Documentation/ui/ImageChooser.h"
#include "Documentation/ui/PhotoSlotActions.h"
#include "Records/RecordPhotos.h"
#include "UI/ui/Widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <exception>
#include <string>

namespace pole {

ui::PhotoHost photoHost(ScreenContext& context) {
    return ui::PhotoHost{
        context.window(),
        &context.current(),
        context.database(),
        &context.busy_,
        dataDirectory(),
        assetsDirectory(),
        context.mode() == Mode::Handheld,
        context.presenter(),
        [&context] { return context.dialogOpen(); },
        [&context] { return context.screens().current() == ScreenId::Images; },
        [&context] { context.navigator().showImages(); },
        [&context](const QString& text) { context.status().write(text); },
        [&context](const QString& title, const QString& text) { context.notify(title, text); },
        context.services().fileChooser,
        context.services().camera,
    };
}

namespace {

bool hasPhoto(const ScreenContext& context, int slot) {
    return context.database() && pole::hasPhoto(*context.database(), context.current(), slot);
}

void chooseImage(ScreenContext& context, int slot) {
    if (!context.database()) return;
    try {
        ui::chooseImage(photoHost(context), slot);
    } catch (const std::exception& e) {  // the data folder cannot be found
        context.notify(QStringLiteral("Image unavailable"), ui::toQString(e.what()));
    }
}

void deletePhoto(ScreenContext& context, int slot) {
    if (!context.database()) return;
    try {
        ui::deletePhoto(photoHost(context), slot);
    } catch (const std::exception& e) {
        context.notify(QStringLiteral("Image deletion failed"), ui::toQString(e.what()));
    }
}


// A thumbnail with a chrome-free delete button over its bottom right corner.
QWidget* thumbnail(ScreenContext& context, int slot) {
    auto* cell = new QWidget;
    auto* grid = new QGridLayout(cell);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* image = new QLabel;
    image->setObjectName(QStringLiteral("thumbnail%1").arg(slot));
    image->setAccessibleName(QStringLiteral("Image %1 thumbnail").arg(slot));
    image->setMaximumHeight(300);
    image->setScaledContents(false);
    image->setAlignment(Qt::AlignCenter);
    grid->addWidget(image, 0, 0);

    auto* remove = new ui::GraphicButton(assetsDirectory() / "trash_icon.svg",
                                         QStringLiteral("Delete image %1").arg(slot), 40);
    remove->setFixedSize(48, 48);
    remove->setStyleSheet(QStringLiteral("QPushButton, QPushButton:hover, QPushButton:pressed "
                                         "{ background: transparent; border: none; padding: 0; }"));
    QObject::connect(remove, &QPushButton::clicked, remove, [&context, slot] { deletePhoto(context, slot); });
    grid->addWidget(remove, 0, 0, Qt::AlignRight | Qt::AlignBottom);

    const std::string path = inspectionFieldText(context.current(), "photo" + std::to_string(slot));
    ui::loadThumbnail(photoHost(context), image, cell, context.current().id, slot, path);
    return cell;
}

}  // namespace

void App::showImages() {
    screens().enter<ImagesScreen>(context());
}

ImagesScreen::ImagesScreen(ScreenContext& context) {
    QWidget* content = context.screens().content();
    auto* space = new QWidget;
    space->setFixedHeight(20);
    ui::append(content, space);
    ui::append(content, noted("back_001.png", QStringLiteral("Back to Notes"), 80, QStringLiteral("BACK"),
                              [&context] { context.navigator().showDocumentation(); }));
    if (!context.database()) return;
    try {
        context.setCurrent(deletePhotoSlot(*context.database(), context.current(), std::nullopt));
    } catch (const std::exception& error) {
        context.notify(QStringLiteral("Cannot organize images"), ui::toQString(error.what()));
        return;
    }
    for (int slot = 1; slot <= 3; ++slot) {
        if (!hasPhoto(context, slot)) {
            ui::append(content, noted("camera.png", QStringLiteral("Image %1").arg(slot), 88,
                                      QStringLiteral("IMAGE %1").arg(slot), [&context, slot] { chooseImage(context, slot); }));
            break;
        }
        QWidget* cell = thumbnail(context, slot);
        content->layout()->addWidget(cell);
        content->layout()->setAlignment(cell, Qt::AlignHCenter);
    }
}

}  // namespace pole
