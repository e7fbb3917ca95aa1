#pragma once

#include "AppFakes.h"
#include "AppOutside.h"
#include "Configuration/Folders.h"
#include "Platform/BackgroundJobs.h"
#include "ScreenTest.h"
#include "Weather/ObservationCache.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QWidget>

#include <cstddef>
#include <filesystem>
#include <memory>

namespace norv::test {

// The requests the weather service has had, once every fetch begun has run
// and its end is back on the UI thread.
inline std::size_t weatherRequests(const AppFakes& fakes) {
    pole::platform::backgroundJobs().waitForDone();
    QCoreApplication::processEvents();
    return std::static_pointer_cast<FakeHttpsTransport>(fakes.weather.transport)->requests.size();
}

// An observation of "Rain" (6.2 mph from SSW, 51.4 °F) made a minute ago
// at `at`, cached in the data folder before the weather starts.
inline void cacheRainAt(const pole::weather::Point& at) {
    using namespace pole::weather;
    Observation rain;
    rain.stationId = "KONE";
    rain.station = at;
    rain.location = at;
    rain.observedAt = nowTicks() - 60 * ticksPerSecond;
    rain.condition = "Rain";
    rain.windMph = 6.2;
    rain.windText = "SSW";
    rain.temperatureF = 51.4;
    std::filesystem::create_directories(pole::dataDirectory());
    writeObservationCache(pole::dataDirectory() / observationCacheName, rain);
}

// The crew turns to `elsewhere`: the program's window is no longer the
// active one, so its weather does not refresh.
inline void lookAway(QWidget& elsewhere) {
    elsewhere.show();
    elsewhere.activateWindow();
    EXPECT_TRUE(waitUntil([&] { return elsewhere.isActiveWindow(); }));
    settle();
}

// The crew turns to another window, then back to `window`.
inline void returnToWindow(QWidget* window) {
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    EXPECT_TRUE(waitUntil([&] { return elsewhere.isActiveWindow(); }));
    window->activateWindow();
    EXPECT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    QCoreApplication::processEvents();
}

}  // namespace norv::test
