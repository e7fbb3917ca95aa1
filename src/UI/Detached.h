#pragma once

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace pole {

// Shows the text of a failure that nobody else could report.
using FailureReporter = std::function<void(const std::string& message)>;

// An object that reports the failures of its fire-and-forget coroutines.
template <class Owner>
concept ReportsFailures = requires(Owner& owner) {
    { owner.failureReporter() } -> std::convertible_to<FailureReporter>;
};

// Return type of a coroutine nobody awaits. It starts at once and frees
// itself when it ends. An exception that escapes it never reaches the event
// loop: it is logged under "UI unhandled exception" and reported on the UI
// thread, after the coroutine's own locals have been destroyed (so guards
// that restore flags or enabled states have already run). The report goes
// to the coroutine's owner when it reports failures: the object of a member
// coroutine, or the first argument of a free one. Otherwise it goes to the
// application object (see ui::Application).
class Detached {
public:
    struct promise_type {
        promise_type() = default;
        template <class Owner, class... Rest>
        explicit promise_type(Owner& owner, Rest&...) {
            if constexpr (ReportsFailures<Owner>) reporter = owner.failureReporter();
        }

        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept;

        FailureReporter reporter;
    };
};

// Logs the exception with the context "UI unhandled exception" and passes
// its text to the reporter on the UI thread; without a reporter, to the
// application object. Never throws.
void reportUnhandledException(std::exception_ptr failure, const FailureReporter& reporter = {}) noexcept;

// The exception's text, "Unknown error." for anything not derived from
// std::exception.
std::string exceptionText(std::exception_ptr failure);

// A handler to connect to a signal: what it throws is logged and reported
// as a Detached coroutine's failure is (to `reporter`, else the application
// object), once the handler's own guards have restored what it changed, and
// never reaches the event loop.
template <std::invocable Handler>
auto reporting(Handler handler, FailureReporter reporter = {}) {
    return [handler = std::move(handler), reporter = std::move(reporter)]() mutable {
        try {
            handler();
        } catch (...) {
            reportUnhandledException(std::current_exception(), reporter);
        }
    };
}

}  // namespace pole
