#pragma once

#include <QEvent>

#include <string>

namespace pole {

// A failure that no owner reports, sent to the application object, which
// shows it (see ui::Application).
class FailureEvent : public QEvent {
public:
    explicit FailureEvent(std::string message);

    static QEvent::Type eventType();
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

}  // namespace pole
