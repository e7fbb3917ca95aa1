#pragma once

#include "App/ReferenceWarnings.h"
#include "App/ui/IntegrityIndicator.h"

#include <memory>

namespace pole {

namespace ui {
class TabletWorkspace;
}

// The App-lifetime state of the features, each in a type of its own with
// its behaviour; a screen of a feature is handed its part when made.
struct AppFeatures {
    IntegrityIndicator integrity;
    ReferenceWarnings referenceWarnings;
    // The tablet layout's page, kept across screens while in the tablet mode.
    std::shared_ptr<ui::TabletWorkspace> tabletWorkspace;
};

}  // namespace pole
