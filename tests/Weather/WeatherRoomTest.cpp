/*
 * Drives a WeatherRoom through whole fetches against a service in memory that holds back its
 * answers. A request is counted and then blocks on a shared future, away from the test's own
 * thread, until the test calls letGo(). In between, the test can reset the room or switch the
 * weather off, which makes races between a late answer and a change of state repeatable. The room
 * reads its surroundings through callbacks into the fixture's members, so changing a member takes
 * effect in the middle of a fetch.
 */
#include "GpsReadings.h"
#include "Platform/BackgroundJobs.h"
#include "TestSupport.h"
#include "WeatherPlaces.h"
#include "Weather/ObservationCache.h"
#include "Weather/ui/WeatherRoom.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <fmt/chrono.h>

#include <future>
#include <mutex>

namespace {

using namespace pole::weather;
using norv::test::gpsAt;
using nlohmann::json;
namespace fs = std::filesystem;

using norv::test::here;

// How many requests have reached the service.
class RequestCount {
public:
    // Called by whichever thread performs the request while the test thread polls value(), hence
    // the lock on both sides.
    void add() {
        const std::lock_guard lock(mutex_);
        ++count_;
    }
    std::size_t value() const {
        const std::lock_guard lock(mutex_);
        return count_;
    }

private:
    // Mutable so that the const value() can lock it.
    mutable std::mutex mutex_;
    std::size_t count_ = 0;
};

// A service in memory that holds every answer until the test lets it go.
class HeldTransport final : public pole::platform::HttpsTransport {
public:
    HeldTransport(std::shared_future<void> released, std::string condition, std::shared_ptr<RequestCount> asked)
        : released_(std::move(released)), condition_(std::move(condition)), asked_(std::move(asked)) {}

    void post(const pole::platform::HttpsRequest& request, const pole::platform::HttpsAnswer& answer) override {
        // Counted before the wait, so the test can see that a request is under way while its
        // answer is still held. The other way round, askedTimes() would run into its time limit.
        asked_->add();
        // Once released, the future stays ready, so later requests pass straight through.
        released_.wait();
        const std::string body = reply(request.target).dump();
        answer.head(200, {});
        // The bytes belong to the local string and are valid only until post() returns.
        answer.body({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
    }

private:
    // Follows the chain of a fetch: the point lookup names the station list, the list names one
    // station at `here`, and any other target gets that station's latest observation. The first
    // answer is held, so a fetch cannot get beyond one request before letGo().
    json reply(const std::string& target) const {
        if (target.find("/points/") != std::string::npos)
            return {{"properties", {{"observationStations", "https://nws.test/stations"}}}};
        // Coordinates are written longitude first, as GeoJSON has them.
        if (target.ends_with("/stations"))
            return {{"features", json::array({{{"properties", {{"stationIdentifier", "KONE"}}},
                                               {"geometry", {{"coordinates", {here.longitude, here.latitude}}}}}})}};
        // Five minutes old is well within the two hours an observation stays usable. The time is
        // floored to whole seconds because a timestamp with a fraction is refused.
        const auto when = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) - std::chrono::minutes(5);
        return {{"properties",
                 {{"timestamp", fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", when)},
                  {"textDescription", condition_},
                  {"temperature", {{"value", 10.8}, {"unitCode", "wmoUnit:degC"}}},
                  {"windSpeed", {{"value", 10.0}, {"unitCode", "wmoUnit:km_h-1"}}},
                  {"windDirection", {{"value", 200}, {"unitCode", "wmoUnit:degree_(angle)"}}}}}};
    }

    std::shared_future<void> released_;
    std::string condition_;
    std::shared_ptr<RequestCount> asked_;
};

// Owns the promise that the transports wait on, and the request count they share. Every client
// made here is released by the same letGo() and adds to the same count.
class HeldService {
public:
    HeldService() : released_(release_.get_future().share()) {}
    // A test that ends early at a failed assertion still releases any request that is waiting.
    ~HeldService() { letGo(); }

    // May be called repeatedly: a second set_value() on the promise would throw, and the
    // destructor calls this again after a test already has.
    void letGo() {
        if (!letGo_) release_.set_value();
        letGo_ = true;
    }

    std::shared_ptr<Nws> client(const char* condition) {
        return std::make_shared<Nws>("NORV/1.0.0.14 ()", std::make_shared<HeldTransport>(released_, condition, asked_),
                                     NwsOptions{"https://nws.test", {}, nowTicks});
    }

    std::size_t requests() const { return asked_->value(); }

    // True once the service has been asked `count` times in all.
    bool askedTimes(std::size_t count) const {
        // Waits for at least `count` requests and then demands exactly that many, so one too many
        // fails as well.
        return norv::test::pollUntil([&] { return requests() >= count; }, std::chrono::seconds(60)) &&
               requests() == count;
    }

private:
    std::shared_ptr<RequestCount> asked_ = std::make_shared<RequestCount>();
    // Must stay declared before released_, which the constructor initialises from this promise;
    // members are initialised in order of declaration.
    std::promise<void> release_;
    std::shared_future<void> released_;
    bool letGo_ = false;
};

class WeatherRoomTest : public ::testing::Test {
protected:
    // The lambdas capture the fixture and read its members at each call, not once here. The
    // fixture outlives the room, which is a local of the test body. There is no last fix, so the
    // position has to come from the record's gps.
    WeatherContext context() {
        WeatherContext c;
        c.enabled = [this] { return enabled; };
        c.handheld = [this] { return handheld; };
        c.currentRecord = [this] { return record; };
        c.lastFix = [] { return std::nullopt; };
        c.advisoryAllowed = [this] { return allowed; };
        c.showStatus = [this] { ++statusShown; };
        c.showAdvisory = [this](const std::string& text) { advisories.push_back(text); };
        c.cacheFile = dir / observationCacheName;
        return c;
    }

    // Whatever fetch was begun has run: the service has been asked all it
    // will be asked.
    static void settle() { pole::platform::backgroundJobs().waitForDone(); }

    // The spy sees only signals emitted after it was made. A fetch that could end sooner needs a
    // spy made before it starts, as the first test does for its second fetch. The result is false
    // if no signal comes within a minute.
    bool waitForFetch(WeatherRoom& room) {
        QSignalSpy ended(&room, &WeatherRoom::fetchEnded);
        return ended.wait(60000);
    }

    void SetUp() override {
        // "Sunny" disagrees with the rain the service reports, which is what an advisory needs.
        record.header.weather = "Sunny";
        record.gps = gpsAt(here.latitude, here.longitude);
    }

    norv::test::TempDir dir;
    HeldService service;
    bool enabled = true;
    bool handheld = false;
    bool allowed = true;
    pole::Inspection record;
    int statusShown = 0;
    std::vector<std::string> advisories;
};

TEST_F(WeatherRoomTest, AnAnswerFromBeforeAResetIsDropped) {
    WeatherRoom room;
    room.start(context(), service.client("Light Rain"));
    room.setWindowActive(true);
    ASSERT_TRUE(service.askedTimes(1)) << "a fetch is under way";
    // The request is still blocked here, so its answer is certain to arrive after the reset.
    room.reset();
    service.letGo();
    ASSERT_TRUE(waitForFetch(room));
    EXPECT_FALSE(room.observation());
    EXPECT_FALSE(fs::exists(dir / observationCacheName));

    // The dropped answer left no wait: the next refresh asks the service at
    // once, and this answer is kept. The service answers at once now: the
    // fetch may have ended before refresh returns.
    const std::size_t askedBefore = service.requests();
    QSignalSpy ended(&room, &WeatherRoom::fetchEnded);
    room.refresh();
    ASSERT_TRUE(norv::test::pollUntil([&] { return service.requests() > askedBefore; }, std::chrono::seconds(60)))
        << "the dropped answer left no wait";
    // The count covers a signal that came before this line; wait() would only notice a further
    // one.
    ASSERT_TRUE(ended.count() == 1 || ended.wait(60000));
    ASSERT_TRUE(room.observation());
    EXPECT_EQ(room.observation()->condition, "Light Rain");
    const std::optional<Observation> cached = readObservationCache(dir / observationCacheName);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->condition, "Light Rain");
    EXPECT_EQ(statusShown, 0) << "the handheld record is not touched in the tablet layout";

    // The tablet advisory: once, then not again for the same disagreement.
    const std::size_t asked = service.requests();
    room.refresh();
    room.refresh();
    EXPECT_EQ(advisories, std::vector<std::string>{"Online weather services indicate review of current weather "
                                                   "selection (Sunny) maybe warranted."});
    // Jobs are left to finish before counting, otherwise a request just about to be made would be
    // missed.
    settle();
    EXPECT_EQ(service.requests(), asked) << "not due again within the hour";
}

TEST_F(WeatherRoomTest, NothingIsKeptOnceTheWeatherIsSwitchedOff) {
    handheld = true;
    WeatherRoom room;
    room.start(context(), service.client("Rain"));
    room.setWindowActive(true);
    ASSERT_TRUE(service.askedTimes(1)) << "a fetch is under way";
    // Switched off while the answer is held: the setting has to be consulted again when the answer
    // arrives, not only when the fetch begins.
    enabled = false;
    service.letGo();
    ASSERT_TRUE(waitForFetch(room));
    EXPECT_FALSE(room.observation());
    EXPECT_EQ(statusShown, 0);
    const std::size_t asked = service.requests();
    room.refresh();
    settle();
    EXPECT_EQ(service.requests(), asked) << "nothing while switched off";
}

TEST_F(WeatherRoomTest, TheCachedObservationIsUsedAndStillRefreshed) {
    handheld = true;
    Observation cached;
    cached.stationId = "KONE";
    cached.location = here;
    cached.station = here;
    cached.observedAt = nowTicks() - 600 * ticksPerSecond;
    cached.condition = "Fog";
    // Written before start(), because the room has to have this observation as soon as start()
    // returns, before any request is made.
    writeObservationCache(dir / observationCacheName, cached);
    WeatherRoom room;
    room.start(context(), service.client("Rain"));
    ASSERT_TRUE(room.observation());
    EXPECT_EQ(room.observation()->condition, "Fog");

    // The observed condition is taken only for a new record with the current record's job number;
    // one for another job keeps the weather it came with.
    record.header.job_number = "JOB-1";
    pole::Header sameJob;
    sameJob.job_number = "JOB-1";
    sameJob.weather = "Sunny";
    EXPECT_EQ(room.newRecordWeather(sameJob), "Fog") << "the handheld layout takes the observed condition";
    pole::Header otherJob = sameJob;
    otherJob.job_number = "JOB-2";
    EXPECT_EQ(room.newRecordWeather(otherJob), "Sunny");

    room.setWindowActive(true);
    EXPECT_EQ(statusShown, 1) << "the handheld record gets the cached observation at once";
    // The cached observation is only ten minutes old, yet it does not count as a fetch and so does
    // not put off the first request.
    EXPECT_TRUE(service.askedTimes(1)) << "and the first refresh still fetches";
    EXPECT_TRUE(advisories.empty()) << "never an advisory in the handheld layout";
    service.letGo();
    ASSERT_TRUE(waitForFetch(room));
    EXPECT_EQ(room.observation()->condition, "Rain");
    // One display came from the cache and one from the fetched answer.
    EXPECT_EQ(statusShown, 2);
}

}  // namespace
