#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// The 41 field keys joined by ",", EDM last.
const std::string& fieldColumnList();

// latitude,longitude,GPSDateTimeUTC,... (the nine GPS columns).
const std::string& gpsColumnList();

// The codes in ascending byte order joined by "," without spaces.
std::string joinCodeList(const std::set<std::string>& codes);

// Split at ",", each piece trimmed of space, TAB, CR and LF, empty pieces dropped.
std::set<std::string> splitCodeList(const std::string& text);
// The same pieces as views into `text`, in ascending byte order, each once.
std::vector<std::string_view> splitCodeViews(std::string_view text);

// Sets both columns of photo slots 1 to 3 of the record to NULL.
void clearPhotoColumns(sqlite3* connection, std::int64_t recordId);

}  // namespace pole
