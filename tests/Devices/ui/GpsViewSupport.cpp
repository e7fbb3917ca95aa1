/*
 * Builds NMEA sentences stamped with the current time, so that a simulated receiver yields a fix
 * that counts as fresh.
 */
#include "GpsViewSupport.h"

#include "NmeaCapture.h"

#include <fmt/format.h>

namespace norv::test {

std::string receiverSecond(double accuracy) {
    using nmea::sentence;
    const std::int64_t now = nmea::nowSeconds();
    const std::string time = nmea::timeField(now);
    const std::string date = nmea::dateField(now);
    // The error is split evenly over latitude and longitude, whose root sum of squares gives it
    // back: 2.0 becomes 1.414 for each.
    const double sigma = accuracy / 1.41421356;
    return sentence("GPGGA," + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
           sentence("GPRMC," + time + ",A,4807.038,N,01131.000,E,000.0,000.0," + date + ",,,A") +
           sentence("GPGSA,A,3,12,05,,,,,,,,,,,1.8,0.9,1.5") +
           sentence("GPGSV,1,1,03,12,90,000,45,05,40,,30,20,00,090,") +
           sentence("GPGST," + time + fmt::format(",1.0,{0:.3f},{0:.3f},0.0,{0:.3f},{0:.3f},2.0", sigma));
}

}  // namespace norv::test
