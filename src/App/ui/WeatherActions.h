#pragma once

#include "App/ui/RecordFlowState.h"
#include "Records/Inspection.h"
#include "Weather/ui/WeatherRoom.h"

#include <functional>
#include <optional>

namespace pole {

struct AppServices;
class BusyCount;
class Dialogs;
class HandheldRecord;
class OpenDatabase;
class ScreenHost;
class SettingsInForce;
class SyncRun;

// What the weather reads of the record screens and of the tablet layout.
struct WeatherSources {
    // The tablet layout's open or selected record; none without one.
    std::function<std::optional<Inspection>()> tabletRecord;
    // The tablet page is there and no record on it is being edited.
    std::function<bool()> tabletIdle;
    // The last position the GPS screen stored.
    std::function<const LastFix&()> lastFix;
};

// The application's weather (GPS and advanced weather data on): the weather
// room, started once with the start-up data and refreshed every 10 seconds,
// on window activation and when the header screen is built; the handheld
// record's weather and weather line; the tablet advisory.
class WeatherActions {
public:
    // The shared state the weather works with.
    struct Parts {
        const AppServices& services;
        Dialogs& dialogs;
        const ScreenHost& screens;
        const SettingsInForce& inForce;
        const OpenDatabase& database;
        HandheldRecord& record;
        const BusyCount& busy;
        const SyncRun& sync;
    };

    WeatherActions(Parts parts, WeatherSources sources);
    WeatherActions(const WeatherActions&) = delete;
    WeatherActions& operator=(const WeatherActions&) = delete;

    // Once, with the start-up data; nothing without a weather service.
    void start();
    void refresh();
    // Handheld: the observed weather into the open record (saved) and the
    // header screen's weather line. Writes nothing while busy or syncing.
    void showStatus();
    // Drops the fetch under way and lets the next one begin at once.
    void reset();
    // The window closed: no more refreshes.
    void windowClosed();

private:
    const Parts parts_;
    WeatherSources sources_;
    weather::WeatherRoom room_;
};

}  // namespace pole
