/*
 * Checks one line against its two-digit checksum and cuts it into fields that are views into the
 * caller's text, so they can be used only while that text stays in place.
 */
#include "Devices/NmeaSentence.h"

namespace pole::nmea {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool splitSentence(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty() || line.front() != '$') return false;
    const std::size_t star = line.find('*');
    // Exactly two characters must follow the first star: "$A*41" has 5 characters and its star at
    // index 2, and 5 - 2 = 3.
    if (star == std::string_view::npos || line.size() - star != 3) return false;
    const int high = hexValue(line[star + 1]);
    const int low = hexValue(line[star + 2]);
    if (high < 0 || low < 0) return false;

    // One pass sums the body and cuts it at its commas.
    const std::string_view body = line.substr(1, star - 1);
    if (fields.capacity() < 24) fields.reserve(24);
    unsigned checksum = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        checksum ^= static_cast<unsigned char>(c);
        if (c == ',') {
            fields.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    }
    fields.push_back(body.substr(start));
    // The fields were cut before the sum was known, so a mismatch has to empty them again.
    if (checksum != static_cast<unsigned>(high * 16 + low)) {
        fields.clear();
        return false;
    }
    return true;
}

}  // namespace pole::nmea
