#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace pole::sync {

// The named fields of a "NORV-SYNC-1" message. std::string compares as
// unsigned bytes, a prefix first, which is the order the lines are written in.
using Fields = std::map<std::string, std::string>;

// The largest message read into memory: 8 MiB.
inline constexpr std::size_t maxSyncMessageBytes = 8388608;

// The header line every message begins with.
inline constexpr std::string_view syncMessageHeader = "NORV-SYNC-1\n";

// One line per field in key order: hex key, "=", hex value, line feed.
std::string formatSyncMessage(const Fields& fields);

// The fields of a message. Throws std::runtime_error, checking in this
// order: "Invalid sync response." (over 8 MiB, or no header line),
// "Malformed sync message." (an empty line, or one without "="),
// "Invalid hex data." and "Duplicate sync field.".
Fields parseSyncMessage(std::string_view message);

// A copy of a field's value; "Missing sync field: " + name when absent.
std::string requireField(const Fields& fields, const std::string& name);

}  // namespace pole::sync
