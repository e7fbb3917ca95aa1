/*
 * Turns an escaped exception into a log entry and a report. reportUnhandledException logs first,
 * on whichever thread failed, then hands the text to reportTo, directly or through the
 * application's event queue; reportTo picks the reporter or, without one, a FailureEvent.
 */
#include "UI/Detached.h"

#include "Configuration/Diagnostics.h"
#include "UI/FailureEvent.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdint>
#include <system_error>
#include <utility>

namespace pole {
namespace {

// Only std::system_error carries a number; its signed value is converted to unsigned, so -1 is
// logged as 4294967295, and other failures give 0.
std::uint32_t failureCode(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::system_error& error) {
        return static_cast<std::uint32_t>(error.code().value());
    } catch (...) {
        return 0;
    }
}

// Swallows what the reporter or the event handler throws, since an exception leaving a noexcept
// function would end the program.
void reportTo(const FailureReporter& reporter, const std::string& text) noexcept {
    try {
        if (reporter) {
            reporter(text);
        } else if (QCoreApplication* application = QCoreApplication::instance()) {
            FailureEvent event(text);
            QCoreApplication::sendEvent(application, &event);
        }
    } catch (...) {
        diagnostics::log("Failure report could not be shown.");
    }
}

}  // namespace

void Detached::promise_type::unhandled_exception() const noexcept {
    reportUnhandledException(std::current_exception(), reporter);
}

std::string exceptionText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error.";
    }
}

void reportUnhandledException(std::exception_ptr failure, const FailureReporter& reporter) noexcept {
    std::string text;
    try {
        text = exceptionText(failure);
    } catch (...) {
        text = "Unknown error.";
    }
    diagnostics::logFailure("UI unhandled exception", failureCode(failure), text);
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        reportTo(reporter, text);
        return;
    }
    try {
        // The lambda copies reporter and text because it runs after this function has returned.
        QMetaObject::invokeMethod(
            application, [reporter, text] { reportTo(reporter, text); }, Qt::QueuedConnection);
    } catch (...) {
        diagnostics::log("Failure report could not be shown.");
    }
}

}  // namespace pole
