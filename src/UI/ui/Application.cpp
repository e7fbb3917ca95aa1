#include "UI/ui/Application.h"

#include "Configuration/Diagnostics.h"
#include "UI/FailureEvent.h"
#include "UI/ui/TouchStyle.h"

#include <utility>

namespace pole::ui {

Application::Application(int& argc, char** argv, FailureReporter reporter)
    : QApplication(argc, argv), reporter_(std::move(reporter)) {
    setStyle(new TouchStyle);  // the application owns it
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUnhandledException(std::current_exception());
        return false;
    }
}

bool Application::event(QEvent* event) {
    if (event->type() != FailureEvent::eventType()) return QApplication::event(event);
    try {
        if (reporter_) reporter_(static_cast<FailureEvent*>(event)->message());
    } catch (...) {
        diagnostics::log("Failure report could not be shown.");
    }
    return true;
}

}  // namespace pole::ui
