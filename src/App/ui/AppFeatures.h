#pragma once

#include "App/DrawingState.h"
#include "App/FileOperations.h"
#include "App/GpsGuard.h"
#include "App/ReferenceWarnings.h"
#include "App/ui/IntegrityIndicator.h"
#include "App/ui/RecordFlowState.h"
#include "Sync/SyncLogin.h"
#include "Weather/ui/WeatherRoom.h"

#include <memory>
#include <optional>

namespace pole {

namespace ui {
class TabletWorkspace;
}

// The App-lifetime state of the features, each in a type of its own with
// its behaviour; a screen of a feature is handed its part when made.
struct AppFeatures {
    IntegrityIndicator integrity;
    ReferenceWarnings referenceWarnings;
    weather::WeatherRoom weather;
    GpsGuard gps;
    DrawingState drawing;
    // The tablet layout's page, kept across screens while in the tablet mode.
    std::shared_ptr<ui::TabletWorkspace> tabletWorkspace;
    FileOperationState fileOperations;
    // The NOTES drawing, the GPS screen's view and the last fix taken.
    RecordFlowState recordFlow;
    // The stored sync login; made once the data folder in force is known.
    std::optional<sync::StoredLogin> syncLogin;
};

}  // namespace pole
