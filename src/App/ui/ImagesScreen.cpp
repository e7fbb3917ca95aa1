/*
 * Builds the column of photo thumbnails and the button that adds the next photo. The constructor
 * packs the photos first, then walks the slots until it meets a free one. The click handlers keep
 * a copy of the context and ask it for the database again at each click, since it may have been
 * closed after the screen was built. Exceptions from packing, choosing or deleting become messages
 * to the user.
 */
#include "App/ui/ImagesScreen.h"

#include "App/ui/DocumentationScreen.h"
#include "Configuration/Folders.h"
#include "Documentation/PhotoSlots.h"
#include "Documentation/ui/ImageChooser.h"
#include "Documentation/ui/PhotoSlotActions.h"
#include "Records/RecordPhotos.h"
#include "UI/Detached.h"
#include "UI/ui/Widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <exception>
#include <string>

namespace pole {

namespace {

bool hasPhoto(const ImagesContext& context, int slot) {
    Database* database = context.database();
    return database && pole::hasPhoto(*database, context.record, slot);
}

void chooseImage(const ImagesContext& context, int slot) {
    if (!context.database()) return;
    try {
        ui::chooseImage(context.photos(), slot);
    } catch (const std::exception& e) {  // the data folder cannot be found
        context.notify(QStringLiteral("Image unavailable"), ui::toQString(e.what()));
    }
}

void deletePhoto(const ImagesContext& context, int slot) {
    if (!context.database()) return;
    try {
        ui::deletePhoto(context.photos(), slot);
    } catch (const std::exception& e) {
        context.notify(QStringLiteral("Image deletion failed"), ui::toQString(e.what()));
    }
}


// A picture that shrinks into the width it is given, keeping its
// proportion; it asks for its own size where there is room.
class FittedPicture : public QLabel {
public:
    // As high as the picture is at the width it has now.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }
    // Until a picture is set there is no proportion to keep, so the height does not depend on the
    // width.
    bool hasHeightForWidth() const override { return !pixmap().isNull(); }
    int heightForWidth(int width) const override {
        const QPixmap picture = pixmap();
        if (picture.isNull() || picture.width() <= 0) return 0;
        // A 400 x 300 picture gets height 150 at width 200, but stays at 300 when the width is
        // 800.
        return std::min(picture.height(), picture.height() * width / picture.width());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // minimumSizeHint depends on the current width, so the layout must be told when it
        // changes. Reacting to height changes too would ask for a new layout each time the layout
        // itself adjusts the height.
        if (event->size().width() != event->oldSize().width()) updateGeometry();
    }
    void paintEvent(QPaintEvent* event) override {
        const QPixmap picture = pixmap();
        if (picture.isNull()) {
            QLabel::paintEvent(event);
            return;
        }
        // Bounding the area by the picture's own size prevents enlarging. A 400 x 300 picture in a
        // 200 x 300 label is drawn 200 x 150, 75 pixels from the top.
        const QSize size = picture.size().scaled(rect().size().boundedTo(picture.size()), Qt::KeepAspectRatio);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), picture);
    }
};

// A thumbnail with a chrome-free delete button over its bottom right corner.
QWidget* thumbnail(const ImagesContext& context, int slot) {
    // The cell is returned without a parent; the layout the caller adds it to gives it one.
    auto* cell = new QWidget;
    auto* grid = new QGridLayout(cell);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* image = new FittedPicture;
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
    // The copied context still holds the record by reference, so that Inspection must outlive the
    // button.
    QObject::connect(remove, &QPushButton::clicked, remove,
                     reporting([context, slot] { deletePhoto(context, slot); }));
    // Shares the picture's grid cell; being added later, it is stacked above the picture and
    // receives the clicks.
    grid->addWidget(remove, 0, 0, Qt::AlignRight | Qt::AlignBottom);

    const std::string path = inspectionFieldText(context.record, "photo" + std::to_string(slot));
    ui::loadThumbnail(context.photos(), image, cell, context.record.id, slot, path);
    return cell;
}

}  // namespace

ImagesScreen::ImagesScreen(ImagesContext context) {
    QWidget* content = context.content;
    auto* space = new QWidget;
    space->setFixedHeight(20);
    ui::append(content, space);
    // BACK is added before the early returns below, so the user can leave the screen even without
    // a database or after packing fails.
    ui::append(content, noted("back_001.png", QStringLiteral("Back to Notes"), 80, QStringLiteral("BACK"),
                              context.showDocumentation));
    Database* database = context.database();
    if (!database) return;
    try {
        // Packing has to come before the loop, which stops at the first free slot: with photos in
        // slots 1 and 3 only, the third would otherwise not be shown.
        context.pack();
    } catch (const std::exception& error) {
        context.notify(QStringLiteral("Cannot organize images"), ui::toQString(error.what()));
        return;
    }
    // Two photos give two thumbnails and an add button for slot 3; three photos give no add
    // button.
    for (int slot = 1; slot <= 3; ++slot) {
        if (!hasPhoto(context, slot)) {
            QWidget* add = noted("camera.png", QStringLiteral("Image %1").arg(slot), 88, QStringLiteral("IMAGE %1").arg(slot),
                                 [context, slot] { chooseImage(context, slot); });
            // One button adds the next photo whatever its slot: the screen
            // built again after an addition keeps the focus on it.
            if (auto* button = add->findChild<QPushButton*>()) button->setObjectName(QStringLiteral("addImage"));
            ui::append(content, add);
            break;
        }
        QWidget* cell = thumbnail(context, slot);
        // The content panel must already have a layout here.
        content->layout()->addWidget(cell);
        content->layout()->setAlignment(cell, Qt::AlignHCenter);
    }
}

}  // namespace pole
