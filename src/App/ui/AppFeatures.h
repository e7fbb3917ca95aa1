#pragma once

#include "App/DrawingState.h"
#include "App/GpsGuard.h"
#include "App/ReferenceWarnings.h"
#include "App/ui/GpsSettingsActions.h"
#include "App/ui/IntegrityIndicator.h"
#include "App/ui/RecordFlowState.h"
#include "App/ui/SettingsWindowState.h"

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
    GpsGuard gps;
    DrawingState drawing;
    SettingsWindowState settingsWindow;
    // The tablet layout's page, kept across screens while in the tablet mode.
    std::shared_ptr<ui::TabletWorkspace> tabletWorkspace;
    GpsSettingsActions gpsActions;
    // The NOTES drawing, the GPS screen's view and the last fix taken.
    RecordFlowState recordFlow;
};

}  // namespace pole
