#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"

#include "Documentation/ui/PhotoHost.h"

namespace pole {

class ScreenContext;

// What the image chooser and the photo slot actions work with.
ui::PhotoHost photoHost(ScreenContext& context);

// IMAGES: the record's photos packed into slots 1 to n, each a thumbnail
// with its delete button, then one button that adds a photo to the first
// free slot (none when all three are taken).
class ImagesScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Images;
    static constexpr const char* label = "IMAGES";

    explicit ImagesScreen(ScreenContext& context);
};

}  // namespace pole
