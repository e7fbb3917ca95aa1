/*
 * Tests the weather client against a local HTTPS peer, from station lookup to the converted
 * observation. A test builds a table of answers by path, gives it to the peer, fetches, and then
 * compares both the result and the ordered list of paths the peer was asked. The peer is shared by
 * the whole suite and keeps its table between tests, so each test sets its own routes before it
 * fetches. Time comes from a clock the fixture holds, which makes ages and delays exact. Addresses
 * that must not be contacted are tried on a fake transport instead.
 */
#include "FakeHttpsTransport.h"
#include "NwsPeer.h"
#include "WeatherPlaces.h"
#include "Platform/CurlHttpsTransport.h"
#include "Weather/Nws.h"

#include <fmt/chrono.h>
#include <gtest/gtest.h>

#include <future>

namespace {

using namespace pole::weather;
using nlohmann::json;
using norv::test::here;
using norv::test::north;
using norv::test::NwsPeer;
using std::optional;

constexpr std::int64_t startSeconds = 1781805600;  // 2026-06-18 18:00:00 UTC
constexpr const char* userAgent = "NORV/1.0.0.14 (https://crew.example; office@crew.example)";

// Four decimals are always written, so 45 and -93 give "/points/45.0000,-93.0000".
std::string pointsPath(const Point& p) { return fmt::format("/points/{:.4f},{:.4f}", p.latitude, p.longitude); }

// A station that lies the given miles north of the test's usual point, which sets its place in the
// order of asking. GeoJSON coordinates put the longitude first.
json feature(const std::string& id, double miles) {
    const Point at = north(miles);
    return {{"properties", {{"stationIdentifier", id}}}, {"geometry", {{"coordinates", {at.longitude, at.latitude}}}}};
}

// An absent value is sent as an explicit null beside its unit, not left out; a missing field is a
// case of its own in the tests below.
json quantity(optional<double> value, const char* unit) {
    return {{"value", value ? json(*value) : json(nullptr)}, {"unitCode", unit}};
}

// A latest-observation answer, observed `age` seconds before the start.
json observation(std::int64_t age, optional<double> celsius, optional<double> kmh, const char* description = "Light Rain") {
    // An age of 600 gives 2026-06-18T17:50:00+00:00, and a negative age would lie in the future.
    const auto when = std::chrono::sys_seconds(std::chrono::seconds(startSeconds - age));
    return {{"json",
             {{"properties",
               {{"timestamp", fmt::format("{:%Y-%m-%dT%H:%M:%S}+00:00", when)},
                {"textDescription", description},
                {"rawMessage", "KMSP 181753Z 20005KT"},
                {"temperature", quantity(celsius, "wmoUnit:degC")},
                {"windSpeed", quantity(kmh, "wmoUnit:km_h-1")},
                {"windDirection", quantity(200.0, "wmoUnit:degree_(angle)")},
                {"presentWeather", json::array()},
                {"cloudLayers", json::array({{{"amount", "BKN"}}})}}}}}};
}

const char* stationsPath = "/gridpoints/MPX/107,71/stations";

// The service for `points`: each point names the one station list, whose
// features are `features`; `answers` by station id.
json service(const std::vector<Point>& points, const std::vector<json>& features, const std::map<std::string, json>& answers) {
    json routes;
    // The address begins with {base} for the peer to fill in, so the table need not know its port;
    // the client refuses a station list outside its base address.
    for (const Point& p : points)
        routes[pointsPath(p)] = {{"json", {{"properties", {{"observationStations", std::string("{base}") + stationsPath}}}}}};
    routes[stationsPath] = {{"json", {{"features", features}}}};
    // A station in the list without an entry here gets no route; the client still asks it, and
    // passes over it.
    for (const auto& [id, answer] : answers) routes["/stations/" + id + "/observations/latest"] = answer;
    return routes;
}

// KONE 5 miles north has only a temperature; KTWO 10 and KTHREE 20 have
// both; KFOUR at 30 is never asked.
json usualService() {
    return service({here},
                   {feature("KONE", 5), feature("KTWO", 10), feature("KTHREE", 20), feature("KFOUR", 30)},
                   {{"KONE", observation(600, 19.0, std::nullopt)},
                    {"KTWO", observation(900, 20.0, 10.0)},
                    {"KTHREE", observation(300, 21.0, 12.0)},
                    {"KFOUR", observation(300, 22.0, 14.0)}});
}

std::string latest(const char* id) { return std::string("/stations/") + id + "/observations/latest"; }

// One peer serves all tests of the suite, since starting it for each would be slow. The clock
// belongs to the single test and starts at the same moment each time.
class NwsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer_ = new NwsPeer(); }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
    }

    // Each call gives a client that has no station list yet, so its first fetch begins with the
    // point lookup. The clock is read through the fixture, so moving clock_ later also moves the
    // time of a client already made.
    Nws client(std::chrono::milliseconds receive = std::chrono::milliseconds(6000)) {
        NwsOptions options;
        options.baseAddress = peer_->base();
        options.timeouts.receive = receive;
        options.clock = [this] { return clock_; };
        return Nws(userAgent, std::make_shared<pole::platform::CurlHttpsTransport>(NwsPeer::trust()), options);
    }

    static NwsPeer* peer_;
    // Counted in ticks, unlike the peer's answers and startSeconds, which are in seconds.
    std::int64_t clock_ = startSeconds * ticksPerSecond;
};

NwsPeer* NwsTest::peer_ = nullptr;

TEST_F(NwsTest, TheNearestStationWithTemperatureAndWindWins) {
    peer_->setRoutes(usualService());
    Nws nws = client();
    // Over-precise coordinates are asked with four decimals, which the
    // service would otherwise redirect.
    const optional<Observation> got = nws.fetchLatestObservation({45.00001, -93.00004}, nullptr);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->stationId, "KTWO");
    // KONE is nearer but has no wind, so KTWO's values are expected: 20 °C × 9 / 5 + 32 = 68 °F,
    // and 10 km/h / 1.609344 = 6.2137 mph.
    EXPECT_NEAR(*got->temperatureF, 68.0, 1e-9);
    EXPECT_NEAR(*got->windMph, 6.21371192237, 1e-9);
    // The wind comes from 200 degrees; on a 16-point compass 200 / 22.5 = 8.9, and point 9 is SSW.
    EXPECT_EQ(got->windText, "SSW");
    EXPECT_EQ(got->condition, "Light Rain");
    EXPECT_EQ(got->observedAt, (startSeconds - 900) * ticksPerSecond);
    EXPECT_EQ(got->fetchedAt, startSeconds * ticksPerSecond);
    EXPECT_NEAR(got->station.latitude, north(10).latitude, 1e-9);
    // The search ends at the first station with both values: KTHREE is not asked although its
    // observation is the most recent.
    EXPECT_EQ(peer_->paths(), (std::vector<std::string>{pointsPath(here), stationsPath, latest("KONE"), latest("KTWO")}));
    for (const json& request : peer_->requests()) {
        std::map<std::string, std::string> headers;
        // The peer records each header as a pair of name and value.
        for (const json& line : request["headers"]) headers[line[0]] = line[1];
        EXPECT_EQ(headers["Accept"], "application/geo+json");
        EXPECT_EQ(headers["User-Agent"], userAgent);
    }
}

TEST_F(NwsTest, StationsThatFailOrSayTooLittleArePassedOver) {
    struct Case {
        const char* name;
        std::map<std::string, json> answers;
        // Empty when the fetch should give no observation at all.
        optional<std::string> station;
        std::vector<std::string> asked;
    };
    const json onlyTemperature = observation(600, 19.0, std::nullopt);
    const json good = observation(600, 19.0, 8.0);
    // The first row shows the fallback: a station with only a temperature is used once all three
    // have been asked and none had both, and then the nearest wins. In the stale row the age of
    // 7201 seconds is one second past two hours. The redirect row points KONE at KTWO's path, so
    // following it would still give a good answer; the order of paths and the station id show that
    // KTWO was asked in its own turn.
    const std::vector<Case> cases = {
        {"none has both: the nearest usable",
         {{"KONE", onlyTemperature}, {"KTWO", onlyTemperature}, {"KTHREE", onlyTemperature}},
         "KONE",
         {latest("KONE"), latest("KTWO"), latest("KTHREE")}},
        {"missing fields, no properties, then a good one",
         {{"KONE", {{"json", {{"properties", json::object()}}}}}, {"KTWO", {{"json", json::object()}}}, {"KTHREE", good}},
         "KTHREE",
         {latest("KONE"), latest("KTWO"), latest("KTHREE")}},
        {"malformed JSON and a stale observation",
         {{"KONE", {{"raw", "{\"properties\": {"}}}, {"KTWO", observation(7201, 19.0, 8.0)}, {"KTHREE", good}},
         "KTHREE",
         {latest("KONE"), latest("KTWO"), latest("KTHREE")}},
        {"a redirect is not followed",
         {{"KONE", {{"status", 301}, {"headers", {{"Location", "{base}/stations/KTWO/observations/latest"}}}}},
          {"KTWO", good}},
         "KTWO",
         {latest("KONE"), latest("KTWO")}},
        {"an error status, then nothing usable", {{"KONE", {{"status", 500}}}}, std::nullopt,
         {latest("KONE"), latest("KTWO"), latest("KTHREE")}},
    };
    for (const Case& c : cases) {
        peer_->setRoutes(service({here}, {feature("KONE", 5), feature("KTWO", 10), feature("KTHREE", 20)}, c.answers));
        // A new client for each row: one that kept the list of the row before would not ask for
        // the point and the stations, and the two paths dropped below would be observations.
        Nws nws = client();
        const optional<Observation> got = nws.fetchLatestObservation(here, nullptr);
        ASSERT_EQ(got.has_value(), c.station.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->stationId, *c.station) << c.name;
        }
        std::vector<std::string> asked = peer_->paths();
        // Drops the point and the station list, which come first in each row, to leave the
        // stations alone.
        asked.erase(asked.begin(), asked.begin() + 2);
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

TEST_F(NwsTest, UnitsAsServedAreConvertedAndRangesChecked) {
    // KONE answers in the row's units; KTWO, farther, is the usual fallback
    // when KONE's values are out of range or unknown.
    struct Case {
        json temperature;
        json wind;
        const char* station;
        optional<double> fahrenheit;
        optional<double> mph;
    };
    // The first row is 293.15 K - 273.15 = 20 °C = 68 °F. A row that expects KTWO has one value of
    // KONE out of range or in an unknown unit, and its result is the fallback's: -9 °C = 15.8 °F
    // and 8 km/h = 4.97 mph. Unit names are matched with their case, so "DegC" is unknown, while
    // -128 °C and a calm of 0 are still accepted.
    const std::vector<Case> cases = {
        {quantity(293.15, "wmoUnit:K"), quantity(10.0, "wmoUnit:m_s-1"), "KONE", 68.0, 22.3693629205},
        {quantity(-40.0, "wmoUnit:degF"), quantity(10.0, "wmoUnit:kt"), "KONE", -40.0, 11.5077944802},
        {quantity(-128.0, "wmoUnit:degC"), quantity(0.0, "wmoUnit:km_h-1"), "KONE", -198.4, 0.0},
        {quantity(100.0, "wmoUnit:degC"), quantity(10.0, "wmoUnit:km_h-1"), "KTWO", 15.8, 4.97096953789},
        {quantity(20.0, "wmoUnit:degC"), quantity(200.0, "wmoUnit:m_s-1"), "KTWO", 15.8, 4.97096953789},
        {quantity(20.0, "wmoUnit:DegC"), quantity(10.0, "wmoUnit:km_h-1"), "KTWO", 15.8, 4.97096953789},
        {quantity(20.0, "wmoUnit:degC"), quantity(-1.0, "wmoUnit:km_h-1"), "KTWO", 15.8, 4.97096953789},
    };
    for (const Case& c : cases) {
        // Only the two quantities under test are replaced; the time and the other fields stay
        // those of a good observation, so nothing else can turn KONE down.
        json first = observation(600, 0.0, 0.0);
        first["json"]["properties"]["temperature"] = c.temperature;
        first["json"]["properties"]["windSpeed"] = c.wind;
        peer_->setRoutes(service({here}, {feature("KONE", 5), feature("KTWO", 10)},
                                 {{"KONE", first}, {"KTWO", observation(600, -9.0, 8.0)}}));
        const std::string label = c.temperature.dump() + " " + c.wind.dump();
        const optional<Observation> got = client().fetchLatestObservation(here, nullptr);
        ASSERT_TRUE(got) << label;
        EXPECT_EQ(got->stationId, c.station) << label;
        ASSERT_TRUE(got->temperatureF && got->windMph) << label;
        EXPECT_NEAR(*got->temperatureF, *c.fahrenheit, 1e-9) << label;
        EXPECT_NEAR(*got->windMph, *c.mph, 1e-9) << label;
    }
}

TEST_F(NwsTest, NoStationWithinRangeAsksNoObservation) {
    // KFAR lies just beyond the range. The next two are only a mile away, so it is their ids that
    // keep them from being asked.
    peer_->setRoutes(service({here}, {feature("KFAR", 60.01), feature("k-1", 1), feature("X", 1), {{"bad", 1}}},
                             {{"KFAR", observation(60, 20.0, 10.0)}}));
    Nws nws = client();
    EXPECT_FALSE(nws.fetchLatestObservation(here, nullptr));
    EXPECT_EQ(peer_->paths(), (std::vector<std::string>{pointsPath(here), stationsPath}));

    // The entry without properties or geometry is skipped and the rest are
    // kept: 9.9 miles on, the kept list brings KFAR within range.
    peer_->setRoutes(service({here}, {}, {{"KFAR", observation(60, 20.0, 10.0)}}));
    // Seen from here KFAR is 60.01 - 9.9 = 50.11 miles away. The new routes have an empty station
    // list and no answer for this point, so KFAR can only come from the list kept from the first
    // fetch.
    const optional<Observation> got = nws.fetchLatestObservation(north(9.9), nullptr);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->stationId, "KFAR");
    EXPECT_EQ(peer_->paths(), std::vector<std::string>{latest("KFAR")});
}

TEST_F(NwsTest, TheStationListIsKeptForADayWithinTenMiles) {
    // In ticks, so that the last step can go past the day by the smallest amount the clock knows.
    const std::int64_t day = 86400 * ticksPerSecond;
    const Point near = north(9.9);
    const Point moved = north(10.0);
    peer_->setRoutes(service({here, near, moved}, {feature("KONE", 5)}, {{"KONE", observation(60, 20.0, 10.0)}}));
    Nws nws = client();
    struct Step {
        const char* name;
        Point at;
        std::int64_t later;
        bool looksUp;
    };
    // The steps build on each other through the one client. After "10 miles" the kept list belongs
    // to the moved point, so "back" is again ten miles off and looks up anew. At exactly ten miles
    // the list is no longer used, at exactly one day it still is.
    const Step steps[] = {
        {"first", here, 0, true},     {"9.9 miles", near, 0, false},        {"10 miles", moved, 0, true},
        {"back", here, 0, true},      {"a day later", here, day, false},    {"a day and a tick", here, day + 1, true},
    };
    // The age of the list counts from the last lookup and not from the last fetch, so this moves
    // only on steps that look up.
    std::int64_t lookedUpAt = clock_;
    for (const Step& step : steps) {
        // The same routes again, only to forget the requests of the step before.
        peer_->setRoutes(service({here, near, moved}, {feature("KONE", 5)}, {{"KONE", observation(60, 20.0, 10.0)}}));
        clock_ = lookedUpAt + step.later;
        nws.fetchLatestObservation(step.at, nullptr);
        const std::vector<std::string> paths = peer_->paths();
        ASSERT_FALSE(paths.empty()) << step.name;
        // A fetch that looks up asks for the point first; one that uses the kept list begins with
        // a station.
        EXPECT_EQ(paths.front() == pointsPath(step.at), step.looksUp) << step.name;
        if (step.looksUp) lookedUpAt = clock_;
    }
}

TEST_F(NwsTest, FaultsOfTheService) {
    const json usual = usualService();
    // The usual service with a single answer replaced or added, so a row's failure comes from that
    // answer alone.
    const auto with = [&usual](const std::string& path, const json& answer) {
        json routes = usual;
        routes[path] = answer;
        return routes;
    };
    const json stationsElsewhere = {{"json", {{"properties", {{"observationStations", "https://elsewhere.invalid/stations"}}}}}};
    struct Case {
        const char* name;
        json routes;
        std::string failure;  // a RateLimited delay as "rate limited N"
        // How far the fetch got: 1 ends at the point, 2 at the station list, 3 at the first
        // station.
        std::size_t requests;
    };
    const std::string points = pointsPath(here);
    // A date in Retry-After is turned into a delay by the client's clock: 18:16:40 less 18:00:00
    // is 1000 seconds. Without the header the delay is 300. The nested text is 1 MiB of brackets,
    // below the size limit, so it reaches the parser and is refused there. The oversized body is a
    // valid answer padded to one byte over 2 MiB, so only its size is wrong.
    const std::vector<Case> cases = {
        {"429 with seconds", with(points, {{"status", 429}, {"headers", {{"Retry-After", "120"}}}}), "rate limited 120", 1},
        {"503 with a date", with(points, {{"status", 503}, {"headers", {{"Retry-After", "Thu, 18 Jun 2026 18:16:40 GMT"}}}}),
         "rate limited 1000", 1},
        {"503 with nothing", with(points, {{"status", 503}}), "rate limited 300", 1},
        {"a station's 429 ends the fetch", with(latest("KONE"), {{"status", 429}, {"headers", {{"Retry-After", "60"}}}}),
         "rate limited 60", 3},
        {"a redirected point", with(points, {{"status", 301}, {"headers", {{"Location", "{base}/points/45,-93"}}}}),
         "NWS observation unavailable", 1},
        {"malformed JSON", with(points, {{"raw", "{\"properties\": "}}), "Invalid NWS JSON: malformed text", 1},
        {"a JSON array", with(points, {{"raw", "[1]"}}), "Invalid NWS JSON: not an object", 1},
        {"deeply nested", with(points, {{"raw", std::string(1 << 20, '[')}}), "Invalid NWS JSON: malformed text", 1},
        {"no properties", with(points, {{"json", {{"type", "Feature"}}}}), "Invalid NWS JSON: properties", 1},
        {"an oversized body",
         with(points, {{"json", {{"properties", {{"observationStations", std::string("{base}") + stationsPath}}}}},
                       {"pad_to", 2097153}}),
         "Invalid NWS response size", 1},
        {"stations on another host", with(points, stationsElsewhere), "Invalid NWS URL", 1},
        {"a station list without features", with(stationsPath, {{"json", json::object()}}),
         "Invalid NWS JSON: features", 2},
    };
    for (const Case& c : cases) {
        peer_->setRoutes(c.routes);
        Nws nws = client();
        // Stays empty when nothing is thrown, which no row expects, so a fetch that wrongly
        // succeeds fails the comparison.
        std::string failure;
        try {
            nws.fetchLatestObservation(here, nullptr);
        } catch (const RateLimited& limited) {
            failure = "rate limited " + std::to_string(limited.retryAfter());
        } catch (const std::exception& error) {
            failure = error.what();
        }
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_EQ(peer_->paths().size(), c.requests) << c.name;
        // A failed lookup keeps no list: the next fetch looks the stations up again.
        peer_->setRoutes(usual);
        // The same client is asked again at once, with the clock unmoved: it does not hold back
        // after a rate limit by itself.
        nws.fetchLatestObservation(here, nullptr);
        const std::vector<std::string> next = peer_->paths();
        ASSERT_FALSE(next.empty()) << c.name;
        // Up to two requests mean that the lookup itself failed, so the point must be asked again.
        // With three, the list had already arrived before KONE's 429, and the next fetch starts at
        // a station.
        EXPECT_EQ(next.front() == points, c.requests <= 2) << c.name << ": a failed lookup keeps no list";
    }

    // Exactly 2 MiB is read.
    peer_->setRoutes(with(points, {{"json", {{"properties", {{"observationStations", std::string("{base}") + stationsPath}}}}},
                                   {"pad_to", 2097152}}));
    // A new client, so that the padded point answer is really fetched; a kept list would skip it.
    Nws nws = client();
    ASSERT_TRUE(nws.fetchLatestObservation(here, nullptr));
}

TEST_F(NwsTest, ASlowAnswerTimesOut) {
    peer_->setRoutes(json{{pointsPath(here), {{"hang", true}}}});
    // The peer never answers this point, so the short receive time-out is what ends the request.
    Nws nws = client(std::chrono::milliseconds(300));
    try {
        nws.fetchLatestObservation(here, nullptr);
        // Does not throw, so a fetch that returns is reported here and does not reach the handler
        // below.
        ADD_FAILURE() << "no time-out";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "NWS request failed");
    }
}

TEST_F(NwsTest, CancelStopsTheFetch) {
    peer_->setRoutes(usualService());
    std::atomic<bool> cancel{true};
    Nws nws = client();
    // With the flag set beforehand the fetch returns nothing, without an exception and without a
    // single request.
    EXPECT_FALSE(nws.fetchLatestObservation(here, &cancel));
    EXPECT_TRUE(peer_->paths().empty());

    // A request under way ends when the flag is set, long before its
    // time-out, which is far beyond the test's own.
    peer_->setRoutes(json{{pointsPath(here), {{"hang", true}}}});
    cancel = false;
    Nws waiting = client(std::chrono::hours(1));
    auto fetch = std::async(std::launch::async, [&] { return waiting.fetchLatestObservation(here, &cancel); });
    // The flag may be set only once the peer has recorded the request; set earlier, it would only
    // repeat the case above.
    ASSERT_TRUE(norv::test::pollUntil([] { return !peer_->paths().empty(); }, std::chrono::seconds(60)));
    cancel = true;
    // get() would rethrow an exception of the fetch, so this also shows that cancelling ends
    // quietly and is not reported as a failed request.
    EXPECT_FALSE(fetch.get());
}

TEST_F(NwsTest, TheServiceCertificateIsVerified) {
    // A second peer of its own, because the shared one has the good certificate. The routes would
    // give a usable observation, so only the certificate can make the fetch fail.
    NwsPeer untrusted("other-ca");
    untrusted.setRoutes(usualService());
    NwsOptions options;
    options.baseAddress = untrusted.base();
    Nws nws(userAgent, std::make_shared<pole::platform::CurlHttpsTransport>(NwsPeer::trust()), options);
    try {
        nws.fetchLatestObservation(here, nullptr);
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "NWS request failed");
    }
    // The handshake fails before any HTTP is sent, so the peer records no request.
    EXPECT_TRUE(untrusted.paths().empty());
}

TEST(Nws, OnlyAddressesUnderTheBaseAreAsked) {
    auto transport = std::make_shared<norv::test::FakeHttpsTransport>();
    // The station list's address is the one the service's answer names.
    const auto fetchWithStationsAt = [&](const std::string& stations) {
        transport->requests.clear();
        // One reply for the point and one for the station list. The list is empty, so an accepted
        // address ends in "none" after exactly two requests.
        transport->replies.assign(2, {});
        transport->replies[0].body = json{{"properties", {{"observationStations", stations}}}}.dump();
        transport->replies[1].body = json{{"features", json::array()}}.dump();
        Nws nws(userAgent, transport, NwsOptions{"https://nws.test", {}, nowTicks});
        try {
            return std::string(nws.fetchLatestObservation(here, nullptr) ? "an observation" : "none");
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
    };
    const std::string points = "https://nws.test/points/45.0000,-93.0000";
    struct Case {
        std::string stations;
        std::string outcome;
        std::vector<std::string> asked;
    };
    // The second address begins with the text of the base but names another host, so comparing
    // prefixes alone would let it pass. The third has no path, and the last has the right host
    // without TLS.
    const Case cases[] = {
        {"https://nws.test/stations", "none", {points, "https://nws.test/stations"}},
        {"https://nws.test.evil/x", "Invalid NWS URL", {points}},
        {"https://nws.test", "Invalid NWS URL", {points}},
        {"http://nws.test/stations", "Invalid NWS URL", {points}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fetchWithStationsAt(c.stations), c.outcome) << c.stations;
        std::vector<std::string> asked;
        for (const auto& request : transport->requests)
            asked.push_back("https://" + request.host + (request.port == 443 ? "" : ":" + std::to_string(request.port)) +
                            request.target);
        EXPECT_EQ(asked, c.asked) << c.stations;
    }
    // Refused in the constructor, before any request: no TLS, no host, a slash at the end, port 0,
    // and a user part.
    for (const char* bad : {"http://nws.test", "https://", "https://nws.test/", "https://nws.test:0", "https://a@b"})
        EXPECT_THROW(Nws(userAgent, transport, NwsOptions{bad, {}, nowTicks}), std::invalid_argument) << bad;
}

TEST(Json, BytesThatAreNotUtf8ReadAsReplacementCharacters) {
    // 0xFF never occurs in UTF-8. 0xC3 opens a two-byte character, but the y after it cannot
    // continue one, so each of the two bytes becomes U+FFFD (EF BF BD) and the y is kept.
    const pole::json::Value value = pole::json::parseObject("{\"a\":\"x\xff\xc3y\"}");
    EXPECT_EQ(pole::json::stringField(value, "a"), "x\xEF\xBF\xBD\xEF\xBF\xBDy");
}

}  // namespace
