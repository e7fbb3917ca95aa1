#pragma once

#include "Records/FieldMap.h"
#include "Records/GpsReading.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

enum class InspectionStatus : std::int32_t { Draft = 0, Completed = 1 };

struct Header {
    std::string customer = "Wrenholt Electric Cooperative";
    std::string inspector;
    std::string weather;
    std::string map_number;
    std::string location;
    std::string job_number;
    std::optional<std::int32_t> township;
    std::optional<std::int32_t> range_number;
    std::optional<std::int32_t> section;
    std::string township_direction = "N";
    std::string range_direction = "W";
    std::string side;

    // Township and range 1-999, section 1-36, directions "N"/"S" and "E"/"W".
    bool hasCompletePlss() const;

    friend bool operator==(const Header&, const Header&) = default;
};

// One record image: the whole encoded file and its type.
struct Photo {
    std::string mime;  // "image/jpeg" or "image/png"
    std::vector<std::uint8_t> data;

    friend bool operator==(const Photo&, const Photo&) = default;
};

// Staged photos of slots 1 to 3.
using PhotoSlots = std::array<std::optional<Photo>, 3>;

struct Inspection {
    std::int64_t id = 0;
    std::string uuid;
    std::string created_local;
    InspectionStatus status = InspectionStatus::Draft;
    Header header;
    std::string pole_number;
    std::string notes;
    std::optional<GpsReading> gps;
    FieldMap fields;
    std::set<std::string> construction_codes;
    std::set<std::string> inspection_methods;
    std::array<std::optional<std::int64_t>, 5> ext_int{};
    std::array<std::optional<double>, 5> ext_float{};
    std::array<std::optional<std::string>, 5> ext_text{};
    std::array<std::optional<bool>, 5> ext_bool{};

    // Whether the value under `key` is written to its column; otherwise the
    // column is written NULL. The typed township/range/section texts are kept
    // only for drafts (keepHeaderFields).
    bool isFieldStored(const std::string& key, bool keepHeaderFields) const;

    friend bool operator==(const Inspection&, const Inspection&) = default;
};

// The 41 record field keys, in column order ("EDM" last).
std::span<const std::string_view> inspectionFieldKeys();

// True for exactly the 41 record field keys (case-sensitive).
bool isKnownFieldName(std::string_view key);

// The value under `key`, or the empty text when the key is absent.
std::string inspectionFieldText(const Inspection& record, const std::string& key);
std::string inspectionFieldText(const Inspection& record, const char* key);

}  // namespace pole
