#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace pole {

// The sync server settings of "sync.ini". The API key is a credential: it is
// never logged or put into a message.
struct SyncSettings {
    std::u16string host;
    std::u16string path;  // may be empty
    std::uint16_t port = 443;
    std::string apiKey;   // 64 hexadecimal digits as written
    std::string session;  // empty when read; filled by the sync login
};

// What is said when there is no "sync.ini" to read.
inline constexpr std::string_view syncNotConfigured =
    "Sync is not configured. Install the server-generated sync.ini on this device.";

// The key=value lines of a text file (lenient: lines without "=" are
// skipped, a trailing CR is dropped, a later key replaces an earlier one).
std::map<std::string, std::string> readKeyValueFile(const std::filesystem::path& path);

// Reads and checks "sync.ini": an https endpoint without user, password,
// query or fragment (port 443 unless given) and a 64-digit hexadecimal key.
SyncSettings readSyncIni(const std::filesystem::path& path);

}  // namespace pole

namespace pole::config {

inline constexpr std::size_t maxSyncIniBytes = 4096;

// The strict form a "sync.ini" must have to enter a configuration set:
// exactly "Endpoint" and "ApiKey", each once, besides empty lines.
std::map<std::string, std::string> validateSyncIniText(std::string_view text);

}  // namespace pole::config
