#pragma once

#include "Weather/Observation.h"

#include <numbers>

namespace norv::test {

// Miles along a meridian per degree of latitude.
inline constexpr double milesPerDegree = 3958.76 * std::numbers::pi / 180.0;

// Where the weather tests stand.
inline constexpr pole::weather::Point here{45.0, -93.0};

// The point `miles` due north of `here`.
inline pole::weather::Point north(double miles) {
    return {here.latitude + miles / milesPerDegree, here.longitude};
}

}  // namespace norv::test
