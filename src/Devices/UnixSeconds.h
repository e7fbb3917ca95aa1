#pragma once

#include <chrono>
#include <cstdint>

namespace pole {

// The system clock in whole seconds since the Unix epoch (floor), the `now`
// the NMEA parsers take.
inline std::int64_t unixSecondsNow() {
    using namespace std::chrono;
    return floor<seconds>(system_clock::now()).time_since_epoch().count();
}

}  // namespace pole
