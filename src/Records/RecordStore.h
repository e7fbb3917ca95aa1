#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pole {

// The local time of the zone at `utc` as "YYYY-MM-DDTHH:MM:SS.mmm", the form
// of a record's created_local. Throws the time-zone messages.
std::string formatCreatedLocal(std::string_view timeZone, std::chrono::system_clock::time_point utc);

}  // namespace pole
