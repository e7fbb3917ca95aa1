#include "App/ui/ImagesScreen.h"

#include "App/ui/App.h"
#include "App/ui/DocumentationScreen.h"
#include "Configuration/Folders.h"
#include "Documentation/ui/PhotoSlotActions.h"
#include "Records/RecordPhotos.h"
#include "UI/ui/Widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <string>

namespace pole {
namespace {

// A thumbnail with a chrome-free delete button over its bottom right corner.
QWidget* thumbnail(App& app, int slot) {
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
    QObject::connect(remove, &QPushButton::clicked, remove, [&app, slot] { app.deletePhoto(slot); });
    grid->addWidget(remove, 0, 0, Qt::AlignRight | Qt::AlignBottom);

    const std::string path = inspectionFieldText(app.current, "photo" + std::to_string(slot));
    ui::loadThumbnail(photoHost(app), image, cell, app.current.id, slot, path);
    return cell;
}

}  // namespace

void App::showImages() { screens.enter<ImagesScreen>(*this); }

ImagesScreen::ImagesScreen(App& app) {
    QWidget* content = app.screens.content();
    auto* space = new QWidget;
    space->setFixedHeight(20);
    ui::append(content, space);
    ui::append(content, noted("back_001.png", QStringLiteral("Back to Notes"), 80, QStringLiteral("BACK"),
                              [&app] { app.showDocumentation(); }));
    if (!app.database) return;
    try {
        app.current = deletePhotoSlot(*app.database, app.current, std::nullopt);
    } catch (const std::exception& error) {
        app.notify(QStringLiteral("Cannot organize images"), ui::toQString(error.what()));
        return;
    }
    for (int slot = 1; slot <= 3; ++slot) {
        if (!app.hasPhoto(slot)) {
            ui::append(content, noted("camera.png", QStringLiteral("Image %1").arg(slot), 88,
                                      QStringLiteral("IMAGE %1").arg(slot), [&app, slot] { app.chooseImage(slot); }));
            break;
        }
        QWidget* cell = thumbnail(app, slot);
        content->layout()->addWidget(cell);
        content->layout()->setAlignment(cell, Qt::AlignHCenter);
    }
}

}  // namespace pole
