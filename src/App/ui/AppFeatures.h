#pragma once

#include "App/DrawingState.h"
#include "App/FileOperations.h"
#include "App/GpsGuard.h"
#include "App/ReferenceWarnings.h"
#include "App/ui/GpsSettingsActions.h"
#include "App/ui/RecordFlowState.h"
#include "App/ui/SettingsWindowState.h"
#include "Sync/SyncLogin.h"
#include "Weather/ui/WeatherRoom.h"

#include <memory>
#include <optional>

namespace pole {

// The App-lifetime state of the features, each in a type of its own with
// its behaviour; a screen of a feature is handed its part when made.
struct AppFeatures {
    ReferenceWarnings referenceWarnings;
    weather::WeatherRoom weather;
    GpsGuard gps;
    DrawingState drawing;
    SettingsWindowState settingsWindow;
    GpsSettingsActions gpsActions;
    FileOperationState fileOperations;
    // The NOTES drawing, the GPS screen's view and the last fix taken.
    RecordFlowState recordFlow;
    // The stored sync login; made once the data folder in force is known.
    std::optional<sync::StoredLogin> syncLogin;
};

}  // namespace pole
