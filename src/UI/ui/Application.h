#pragma once

#include "UI/Detached.h"

#include <QApplication>

namespace pole::ui {

// The Qt application of a program. It shows the failures that no owner
// reports: an exception that escapes an event handler (logged and reported
// instead of ending the process), a failing dialog button handler, or a
// fire-and-forget coroutine whose owner has no reporter. No accessible
// object it keeps for an item view's rows outlives the rows' model. A
// control reached with Tab is scrolled into view, and a focused control
// stays in sight when its page gets smaller. It waits for the background
// jobs as it ends.
class Application : public QApplication {
public:
    // Without a reporter such failures are only logged.
    Application(int& argc, char** argv, FailureReporter reporter);
    ~Application() override;

    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

private:
    FailureReporter reporter_;
};

}  // namespace pole::ui
