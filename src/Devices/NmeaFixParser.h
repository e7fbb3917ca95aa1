#pragma once

#include "Devices/NmeaSentence.h"
#include "Records/GpsReading.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Keeps a receiver's current fix from its GGA, GNS, RMC and "PUBX,00"
// sentences, with the horizontal accuracy from "PUBX,00", a GST of the same
// fix time, or HDOP times UERE, in that order of preference. The talker is
// ignored. One thread only; `now` is always the system clock in whole Unix
// seconds.
class NmeaFixParser {
public:
    explicit NmeaFixParser(double uereMeters);

    // Frames the bytes (any chunking) and handles each complete sentence.
    void feed(std::string_view bytes, std::int64_t now);
    // The same for a sentence already split by nmea::splitSentence (no
    // fields: not a valid sentence).
    void handleFields(const std::vector<std::string_view>& fields, std::int64_t now);

    // The fix when it was set at most 4 s before `now` (and not after it).
    std::optional<GpsReading> currentFix(std::int64_t now) const;

    // True once any checksum-valid sentence with a five-character address,
    // or a "PUBX,00" message, has been handled.
    bool sawValidSentence() const { return sawValidSentence_; }

private:
    void handleSentence(std::string_view sentence, std::int64_t now);
    // Fills the current fix's accuracy by the order of preference.
    void deriveAccuracy();
    bool hasCurrentFix(std::int64_t now) const;
    void handleGst(const std::vector<std::string_view>& fields, std::int64_t now);
    void handleGsa(const std::vector<std::string_view>& fields, std::int64_t now);
    void handlePosition(const std::vector<std::string_view>& fields, std::int64_t now);
    const std::string& timestampText(std::int64_t second);

    nmea::SentenceFramer framer_;
    std::vector<std::string_view> fields_;  // of the sentence being handled
    std::optional<GpsReading> fix_;
    std::string gstTimeText_;
    std::string gstTimestamp_;
    std::optional<double> gstAccuracy_;
    std::optional<double> gsaHdop_;
    std::string fixTimeText_;
    std::int64_t fixSecond_ = 0;
    std::optional<std::int64_t> stampSecond_;  // of stampText_
    std::string stampText_;
    double uereMeters_;
    std::int32_t positionSource_ = static_cast<std::int32_t>(GpsPositionSource::SerialNmea);
    bool sawValidSentence_ = false;
};

}  // namespace pole
