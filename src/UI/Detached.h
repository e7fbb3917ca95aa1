#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <string>

namespace pole::ui {

// Return type of a coroutine nobody awaits. It starts at once and frees
// itself when it ends. An exception that escapes it never reaches the event
// loop: it is logged under "UI unhandled exception" and handed to the
// failure reporter, after the coroutine's own locals have been destroyed
// (so guards that restore flags or enabled states have already run).
class Detached {
public:
    struct promise_type {
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept;
    };
};

// Shows the text of a failure that nobody else could report. Set once by
// the application; without one, failures are only logged.
using FailureReporter = std::function<void(const std::string& message)>;
void setFailureReporter(FailureReporter reporter);

// Logs the exception with the context "UI unhandled exception" and passes
// its text to the failure reporter. Never throws.
void reportUnhandledException(std::exception_ptr failure) noexcept;

// The exception's text, "Unknown error." for anything not derived from
// std::exception.
std::string exceptionText(std::exception_ptr failure);

}  // namespace pole::ui
