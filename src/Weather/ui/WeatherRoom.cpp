/*
 * Keeps the weather observation current and applies it to records. A timer tick or window
 * activation runs refresh, which uses the observation held and, when the schedule finds it due,
 * starts a fetch whose outcome comes back through finish. The ticket made at the start goes back
 * to the schedule at the end, so a result that outlived a reset is not kept. start has to come
 * first, because refresh does nothing without a client.
 */
#include "Weather/ui/WeatherRoom.h"

#include "Configuration/Diagnostics.h"
#include "Configuration/WeatherText.h"
#include "Platform/BackgroundJobs.h"
#include "Platform/CryptoThreadScope.h"
#include "Weather/ObservationCache.h"
#include "Weather/ObservationText.h"

#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

namespace pole::weather {

// The fetch on a pool thread; back on the UI thread it hands the outcome to
// the room, when the room is still there. Nobody awaits it; nothing in it
// throws.
struct FetchRun {
    static QCoro::Task<> run(QPointer<WeatherRoom> room, FetchTicket ticket, std::shared_ptr<Nws> client) {
        // The job holds its own copies of the client and the ticket, so both outlive a room
        // destroyed meanwhile.
        QFuture<WeatherRoom::Outcome> work = QtConcurrent::run(&platform::backgroundJobs(), [client, ticket] {
            const platform::CryptoThreadScope crypto;
            WeatherRoom::Outcome outcome;
            try {
                outcome.result = client->fetchLatestObservation(ticket.location, ticket.cancel.get());
            } catch (const RateLimited& limited) {
                // A shorter delay is raised to 300: 120 becomes 300, while 900 stays 900. failed
                // stays false, so finish logs nothing for it.
                outcome.retryDelay = std::max<std::int64_t>(300, limited.retryAfter());
            } catch (...) {
                outcome.failed = true;
            }
            return outcome;
        });
        WeatherRoom::Outcome outcome = co_await work;
        if (room) room->finish(ticket, std::move(outcome));
    }
};

WeatherRoom::WeatherRoom() {
    timer_.setInterval(10000);
    connect(&timer_, &QTimer::timeout, this, &WeatherRoom::refresh);
}

WeatherRoom::~WeatherRoom() {
    // The flag is null until the schedule has one. The fetch is told to stop but not waited for.
    if (const auto& cancel = schedule_.cancelFlag()) cancel->store(true);
}

void WeatherRoom::start(WeatherContext context, std::shared_ptr<Nws> client) {
    context_ = std::move(context);
    client_ = std::move(client);
    try {
        observation_ = readObservationCache(context_.cacheFile);
    } catch (const std::exception&) {
        observation_.reset();
    }
    timer_.start();
}

void WeatherRoom::setWindowActive(bool active) {
    windowActive_ = active;
    if (active) refresh();
}

void WeatherRoom::windowClosed() {
    windowActive_ = false;
    reset();
    timer_.stop();
}

std::optional<Point> WeatherRoom::location(const Inspection& record) const {
    return weatherLocation(record, context_.lastFix ? context_.lastFix() : std::nullopt, nowTicks());
}

void WeatherRoom::refresh() {
    // The client is tested first: before start the context's functions are empty, and calling one
    // would throw.
    if (!client_ || !windowActive_ || !context_.enabled()) return;
    const Inspection record = context_.currentRecord();
    const std::optional<Point> at = location(record);
    if (!at) return;
    const std::int64_t now = nowTicks();
    if (observation_ && observation_->isUsable(*at, now)) {
        const bool handheld = context_.handheld();
        if (handheld) context_.showStatus();
        const bool mayShow = !handheld && context_.advisoryAllowed();
        if (schedule_.advisoryDue(record.header.weather, observation_->condition, mayShow))
            context_.showAdvisory(advisoryText(record.header.weather));
    }
    if (!schedule_.fetchDue(*at, now)) return;
    FetchRun::run(this, schedule_.beginFetch(*at), client_);
}

void WeatherRoom::finish(const FetchTicket& ticket, Outcome outcome) {
    if (outcome.failed) diagnostics::log("Advanced weather observation unavailable");
    // Called for failures too, since it also ends the fetch in the schedule. enabled is asked
    // again because the setting may have changed during the fetch.
    const bool kept = schedule_.finishFetch(ticket, context_.enabled(), outcome.result.has_value(), outcome.retryDelay,
                                            nowTicks());
    if (kept && outcome.result) {
        // Replaced before showStatus, so whatever reads observation() from there gets the new one.
        observation_ = std::move(outcome.result);
        if (context_.handheld()) context_.showStatus();
        try {
            writeObservationCache(context_.cacheFile, *observation_);
        } catch (const std::exception&) {
            diagnostics::log("Advanced weather cache could not be saved");
        }
    }
    emit fetchEnded();
}

void WeatherRoom::reset() { schedule_.reset(); }

std::string WeatherRoom::newRecordWeather(const Header& header) const {
    if (!client_ || !context_.enabled() || !observation_) return header.weather;
    const Inspection record = context_.currentRecord();
    const std::optional<Point> at = location(record);
    // The location comes from the current record, so it serves only a header of the same job. Two
    // empty job numbers would compare equal, hence the separate test.
    if (!at || header.job_number.empty() || header.job_number != record.header.job_number ||
        !observation_->isUsable(*at, nowTicks()))
        return header.weather;
    const bool observed = context_.handheld() && !observation_->condition.empty();
    return composeText(observed ? observation_->condition : header.weather, &*observation_);
}

}  // namespace pole::weather
