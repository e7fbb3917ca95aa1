#include "UI/Detached.h"

#include "Configuration/Diagnostics.h"

#include <cstdint>
#include <system_error>
#include <utility>

namespace pole::ui {
namespace {

FailureReporter& failureReporter() {
    static FailureReporter reporter;
    return reporter;
}

std::uint32_t failureCode(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::system_error& error) {
        return static_cast<std::uint32_t>(error.code().value());
    } catch (...) {
        return 0;
    }
}

}  // namespace

void Detached::promise_type::unhandled_exception() const noexcept {
    reportUnhandledException(std::current_exception());
}

void setFailureReporter(FailureReporter reporter) {
    failureReporter() = std::move(reporter);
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

void reportUnhandledException(std::exception_ptr failure) noexcept {
    std::string text;
    try {
        text = exceptionText(failure);
    } catch (...) {
        text = "Unknown error.";
    }
    diagnostics::logFailure("UI unhandled exception", failureCode(failure), text);
    try {
        if (failureReporter()) failureReporter()(text);
    } catch (...) {
        diagnostics::log("Failure report could not be shown.");
    }
}

}  // namespace pole::ui
