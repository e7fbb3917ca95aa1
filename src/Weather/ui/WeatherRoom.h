#pragma once

#include "Records/Inspection.h"
#include "Weather/Nws.h"
#include "Weather/Observation.h"
#include "Weather/WeatherSchedule.h"

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pole::weather {

// What the weather room reads of the application and asks of it.
struct WeatherContext {
    // The database is open and GPS and advanced weather data are on.
    std::function<bool()> enabled;
    std::function<bool()> handheld;
    // The record the weather applies to (a copy).
    std::function<Inspection()> currentRecord;
    std::function<std::optional<GpsFix>()> lastFix;
    // The tablet advisory may be shown now: no dialog open, nothing busy,
    // and the screen is one where the crew is not in the middle of a record.
    std::function<bool()> advisoryAllowed;
    // Puts the observation into the handheld record and its weather line.
    std::function<void()> showStatus;
    std::function<void(const std::string& text)> showAdvisory;
    std::filesystem::path cacheFile;
};

// The application's weather: the client, the last usable observation (also
// kept in the cache file), the refresh every 10 seconds and on window
// activation, and the tablet advisory. Everything runs on the UI thread but
// the fetch, which runs on a pool thread with copies of what it needs.
class WeatherRoom : public QObject {
    Q_OBJECT

public:
    WeatherRoom();
    ~WeatherRoom() override;

    // Once, with the start-up data loaded: reads the cache and starts the timer.
    void start(WeatherContext context, std::shared_ptr<Nws> client);
    bool started() const { return client_ != nullptr; }

    // Re-checks the record against the observation and begins a fetch when due.
    void refresh();
    // Drops the fetch under way and lets the next one begin at once.
    void reset();
    void setWindowActive(bool active);
    // The window closed: no more refreshes.
    void windowClosed();

    std::optional<Point> location(const Inspection& record) const;
    // The weather text of a new record with this header (the database's
    // weather provider).
    std::string newRecordWeather(const Header& header) const;

    const std::optional<Observation>& observation() const { return observation_; }

signals:
    // A fetch ended, whether its result was kept or not.
    void fetchEnded();

private:
    struct Outcome {
        std::optional<Observation> result;
        std::int64_t retryDelay = 300;
        bool failed = false;
    };
    friend struct FetchRun;
    void finish(const FetchTicket& ticket, Outcome outcome);

    WeatherContext context_;
    std::shared_ptr<Nws> client_;
    QTimer timer_;
    bool windowActive_ = false;
    WeatherSchedule schedule_;
    std::optional<Observation> observation_;
};

}  // namespace pole::weather
