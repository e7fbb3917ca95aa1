/*
 * Carries a failure text in a Qt event whose type number is registered on first use.
 */
#include "UI/FailureEvent.h"

#include <utility>

namespace pole {

FailureEvent::FailureEvent(std::string message) : QEvent(eventType()), message_(std::move(message)) {}

QEvent::Type FailureEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace pole
