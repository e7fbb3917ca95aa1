#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pole {

// Throws std::runtime_error with `message`: how readers and writers refuse
// what they are given.
[[noreturn]] inline void fail(std::string_view message) { throw std::runtime_error(std::string(message)); }

}  // namespace pole
