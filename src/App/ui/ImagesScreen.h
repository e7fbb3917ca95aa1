#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"

#include "Documentation/ui/PhotoHost.h"

#include <QString>

#include <functional>

class QWidget;

namespace pole {

class Database;
struct Inspection;

// What IMAGES needs of the application: the panel it builds into, the
// current record, the open database as it is at each use (null when none),
// the photo host for the chooser and the slot actions, a way to show a
// message, and BACK.
struct ImagesContext {
    QWidget* content = nullptr;
    const Inspection& record;
    // Packs the current record's photos into slots 1 to n, in the database
    // too; throws.
    std::function<void()> pack;
    std::function<Database*()> database;
    std::function<std::shared_ptr<ui::PhotoHost>()> photos;
    std::function<void(const QString& title, const QString& text)> notify;
    // BACK.
    std::function<void()> showDocumentation;
};

// IMAGES: the record's photos packed into slots 1 to n, each a thumbnail
// with its delete button, then one button that adds a photo to the first
// free slot (none when all three are taken).
class ImagesScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Images;
    static constexpr const char* label = "IMAGES";

    explicit ImagesScreen(ImagesContext context);
};

}  // namespace pole
