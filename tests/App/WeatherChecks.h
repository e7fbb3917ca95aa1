#pragma once

#include "AppFakes.h"
#include "ScreenTest.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QWidget>

#include <cstddef>
#include <memory>

namespace norv::test {

// The requests the weather service has had, once every fetch begun has run
// and its end is back on the UI thread.
inline std::size_t weatherRequests(const AppFakes& fakes) {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    return std::static_pointer_cast<FakeHttpsTransport>(fakes.weather.transport)->requests.size();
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
