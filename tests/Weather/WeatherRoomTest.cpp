#include "GpsReadings.h"
#include "TestSupport.h"
#include "WeatherPlaces.h"
#include "Weather/ObservationCache.h"
#include "Weather/ui/WeatherRoom.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fmt/chrono.h>

#include <future>
#include <limits>

namespace {

using namespace pole::weather;
using norv::test::gpsAt;
using nlohmann::json;
namespace fs = std::filesystem;

using norv::test::here;

// A service in memory that holds every answer until the test lets it go.
class HeldTransport final : public pole::platform::HttpsTransport {
public:
    HeldTransport(std::shared_future<void> released, std::string condition)
        : released_(std::move(released)), condition_(std::move(condition)) {}

    void post(const pole::platform::HttpsRequest& request, const pole::platform::HttpsAnswer& answer) override {
        released_.wait();
        const std::string body = reply(request.target).dump();
        answer.head(200, {});
        answer.body({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
    }

private:
    json reply(const std::string& target) const {
        if (target.find("/points/") != std::string::npos)
            return {{"properties", {{"observationStations", "https://nws.test/stations"}}}};
        if (target.ends_with("/stations"))
            return {{"features", json::array({{{"properties", {{"stationIdentifier", "KONE"}}},
                                               {"geometry", {{"coordinates", {here.longitude, here.latitude}}}}}})}};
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
};

class HeldService {
public:
    HeldService() : released_(release_.get_future().share()) {}
    ~HeldService() { letGo(); }

    void letGo() {
        if (!letGo_) release_.set_value();
        letGo_ = true;
    }

    std::shared_ptr<Nws> client(const char* condition) {
        return std::make_shared<Nws>("NORV/1.0.0.14 ()", std::make_shared<HeldTransport>(released_, condition),
                                     NwsOptions{"https://nws.test", {}, nowTicks});
    }

private:
    std::promise<void> release_;
    std::shared_future<void> released_;
    bool letGo_ = false;
};

class WeatherRoomTest : public ::testing::Test {
protected:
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

    // A fetch is under way: nothing is due, however late.
    static bool fetching(const WeatherRoom& room) {
        return !room.schedule().fetchDue(here, std::numeric_limits<std::int64_t>::max());
    }

    bool waitForFetch(WeatherRoom& room) {
        QSignalSpy ended(&room, &WeatherRoom::fetchEnded);
        return ended.wait(60000);
    }

    void SetUp() override {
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
    ASSERT_TRUE(fetching(room));
    room.reset();
    service.letGo();
    ASSERT_TRUE(waitForFetch(room));
    EXPECT_FALSE(room.observation());
    EXPECT_FALSE(fs::exists(dir / observationCacheName));
    EXPECT_TRUE(room.schedule().fetchDue(here, 0)) << "the dropped answer left no wait";

    // The next refresh fetches at once, and this answer is kept. The service
    // answers at once now: the fetch may have ended before refresh returns.
    QSignalSpy ended(&room, &WeatherRoom::fetchEnded);
    room.refresh();
    ASSERT_TRUE(fetching(room) || ended.count() == 1);
    ASSERT_TRUE(ended.count() == 1 || ended.wait(60000));
    ASSERT_TRUE(room.observation());
    EXPECT_EQ(room.observation()->condition, "Light Rain");
    const std::optional<Observation> cached = readObservationCache(dir / observationCacheName);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->condition, "Light Rain");
    EXPECT_EQ(statusShown, 0) << "the handheld record is not touched in the tablet layout";

    // The tablet advisory: once, then not again for the same disagreement.
    room.refresh();
    room.refresh();
    EXPECT_EQ(advisories, std::vector<std::string>{"Online weather services indicate review of current weather "
                                                   "selection (Sunny) maybe warranted."});
    EXPECT_FALSE(fetching(room)) << "not due again within the hour";
}

TEST_F(WeatherRoomTest, NothingIsKeptOnceTheWeatherIsSwitchedOff) {
    handheld = true;
    WeatherRoom room;
    room.start(context(), service.client("Rain"));
    room.setWindowActive(true);
    ASSERT_TRUE(fetching(room));
    enabled = false;
    service.letGo();
    ASSERT_TRUE(waitForFetch(room));
    EXPECT_FALSE(room.observation());
    EXPECT_EQ(statusShown, 0);
    room.refresh();
    EXPECT_FALSE(fetching(room)) << "nothing while switched off";
}

TEST_F(WeatherRoomTest, TheCachedObservationIsUsedAndStillRefreshed) {
    handheld = true;
    Observation cached;
    cached.stationId = "KONE";
    cached.location = here;
    cached.station = here;
    cached.observedAt = nowTicks() - 600 * ticksPerSecond;
    cached.condition = "Fog";
    writeObservationCache(dir / observationCacheName, cached);
    WeatherRoom room;
    room.start(context(), service.client("Rain"));
    ASSERT_TRUE(room.observation());
    EXPECT_EQ(room.observation()->condition, "Fog");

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
    EXPECT_TRUE(fetching(room)) << "and the first refresh still fetches";
    EXPECT_TRUE(advisories.empty()) << "never an advisory in the handheld layout";
    service.letGo();
    ASSERT_TRUE(waitForFetch(room));
    EXPECT_EQ(room.observation()->condition, "Rain");
    EXPECT_EQ(statusShown, 2);
}

}  // namespace
