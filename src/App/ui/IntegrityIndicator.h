#pragma once

#include <QFutureWatcher>
#include <QPointer>

#include <functional>
#include <string>

class QLabel;
class QTimer;
class QWidget;

namespace pole {

namespace ui {
class IntegrityMark;
}

// The database integrity indicator: the start-up check's result, and while
// a screen shows the indicator, its mark, flyout and timer.
class IntegrityIndicator {
public:
    IntegrityIndicator();
    IntegrityIndicator(const IntegrityIndicator&) = delete;
    IntegrityIndicator& operator=(const IntegrityIndicator&) = delete;

    // Runs `check` on a pool thread. Until it ends the mark reads
    // "Checking"; then it shows the result ("ok" for a sound database) or
    // the text of the check's failure.
    void check(std::function<std::string()> check);

    // A new mark for the text, green only for "ok". A click shows the text
    // in a flyout over `window`, which hides itself 7 seconds after the
    // last click. Releases any earlier flyout and timer.
    QWidget* mark(QWidget* window);
    // Stops the timer and hides the flyout, then releases both.
    void release();

private:
    struct Outcome {
        std::string text;
        bool failed = false;
    };
    void finish();
    void paint();  // the shown mark and flyout take the text

    std::string text_ = "Unavailable";
    bool checking_ = false;
    QFutureWatcher<Outcome> watcher_;
    QPointer<ui::IntegrityMark> mark_;
    QPointer<QLabel> flyout_;
    QPointer<QTimer> timer_;
};

}  // namespace pole
