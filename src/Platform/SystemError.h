#pragma once

#include <string>
#include <system_error>

namespace pole::platform {

// " (system error N)." with the error's number, the ending of every message
// about a failed system call.
inline std::string systemErrorSuffix(const std::system_error& error) {
    return " (system error " + std::to_string(error.code().value()) + ").";
}

// Throws std::system_error for `error` with `what` as its text.
[[noreturn]] inline void throwSystemError(int error, const char* what) {
    throw std::system_error(error, std::system_category(), what);
}

}  // namespace pole::platform
