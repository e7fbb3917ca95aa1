#pragma once

#include "Records/GpsReading.h"

namespace norv::test {

// A fix at that point, the rest of the reading left at its defaults.
inline pole::GpsReading gpsAt(double latitude, double longitude) {
    pole::GpsReading reading;
    reading.latitude = latitude;
    reading.longitude = longitude;
    return reading;
}

}  // namespace norv::test
