#pragma once

#include <QPointer>

#include <future>
#include <string>

class QLabel;
class QTimer;
class QWidget;

namespace pole {

// The database integrity indicator: the start-up check's result, and while
// a screen shows the indicator, its flyout and timer.
class IntegrityIndicator {
public:
    // Result of the integrity check; "ok" for a sound database.
    std::string text = "Unavailable";

    // A check still running: its result becomes `text` when first needed.
    void await(std::future<std::string> result) { pending_ = std::move(result); }
    // Takes the result of a check still running into `text` (a failed check
    // throws its error); nothing when none runs.
    void settle();

    // A new mark for the text, green only for "ok". A click shows the text
    // in a flyout over `window`, which hides itself 7 seconds after the
    // last click. Releases any earlier flyout and timer.
    QWidget* mark(QWidget* window);
    // Stops the timer and hides the flyout, then releases both.
    void release();

private:
    std::future<std::string> pending_;
    QPointer<QLabel> flyout_;
    QPointer<QTimer> timer_;
};

}  // namespace pole
