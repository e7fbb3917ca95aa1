#include "Configuration/SyncSettings.h"

#include "Configuration/Text.h"
#include "Platform/Failure.h"

#include <algorithm>
#include <charconv>
#include <curl/curl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace pole {
namespace {

bool isHexKey(std::string_view key) {
    return key.size() == 64 && std::ranges::all_of(key, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// What a key must be and what is wrong with this one, never the key itself.
std::string apiKeyRule(std::string_view key) {
    const std::string rule = "The API key must be 64 hexadecimal characters (0-9, A-F); ";
    if (key.empty()) return rule + "this one is empty.";
    if (key.size() != 64) return rule + "this one has " + std::to_string(key.size()) + " characters.";
    return rule + "this one holds other characters.";
}

struct UrlParts {
    std::string host;
    std::string path;
    std::uint16_t port = 443;
};

// One part of a parsed URL; nullopt when the URL has none.
std::optional<std::string> urlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string result(text);
    curl_free(text);
    return result;
}

// An https URL with a host and nothing that carries credentials or extra
// information; nullopt otherwise.
std::optional<UrlParts> plainHttpsUrl(const std::string& endpoint) {
    // curl forgives a missing host ("https:///x"); an endpoint must name one.
    const std::size_t authority = endpoint.find("://");
    if (authority == std::string::npos || endpoint.size() == authority + 3 || endpoint[authority + 3] == '/' ||
        endpoint.find_first_of("?#") != std::string::npos) {
        return std::nullopt;
    }
    const std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, endpoint.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) {
        return std::nullopt;
    }
    const auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    if (!scheme || *scheme != "https") return std::nullopt;
    for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_QUERY,
                                 CURLUPART_FRAGMENT}) {
        if (urlPart(url.get(), part)) return std::nullopt;
    }
    UrlParts parts;
    const auto host = urlPart(url.get(), CURLUPART_HOST);
    const auto port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!host || host->empty() || !port) return std::nullopt;
    parts.host = *host;
    const char* end = port->data() + port->size();
    if (auto [ptr, ec] = std::from_chars(port->data(), end, parts.port); ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    // Without a path in the text the endpoint's path is empty, not "/".
    if (endpoint.find('/', authority + 3) != std::string::npos) parts.path = urlPart(url.get(), CURLUPART_PATH).value_or("");
    return parts;
}

}  // namespace

std::map<std::string, std::string> readKeyValueFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(std::string(syncNotConfigured));
    std::map<std::string, std::string> pairs;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        pairs[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return pairs;
}

SyncSettings readSyncIni(const std::filesystem::path& path) {
    const auto pairs = readKeyValueFile(path);
    const auto endpoint = pairs.find("Endpoint");
    if (endpoint == pairs.end()) fail("Missing sync field: Endpoint");
    const std::u16string wideEndpoint = toWide(endpoint->second);
    const auto key = pairs.find("ApiKey");
    if (key == pairs.end()) fail("Missing sync field: ApiKey");
    if (key->second.size() != 64) fail("Invalid sync API key. " + apiKeyRule(key->second));
    if (hexDecode(key->second).size() != 32) fail("Invalid sync API key. " + apiKeyRule(key->second));
    const std::optional<UrlParts> url = wideEndpoint.empty() ? std::nullopt : plainHttpsUrl(endpoint->second);
    if (!url) fail("Sync requires a plain HTTPS endpoint without credentials or query parameters.");
    SyncSettings settings;
    settings.host = toWide(url->host);
    settings.path = toWide(url->path);
    settings.port = url->port;
    settings.apiKey = key->second;
    return settings;
}

}  // namespace pole

namespace pole::config {

std::map<std::string, std::string> validateSyncIniText(std::string_view text) {
    if (text.size() > maxSyncIniBytes) fail("Sync configuration is too large.");
    std::map<std::string, std::string> pairs;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        const std::string key(line.substr(0, equals));
        if (equals == std::string_view::npos || (key != "Endpoint" && key != "ApiKey") ||
            !pairs.emplace(key, std::string(line.substr(equals + 1))).second) {
            fail("Sync configuration must contain Endpoint and ApiKey exactly once.");
        }
    }
    if (pairs.size() != 2 || pairs["Endpoint"].empty()) fail("Invalid or missing NORV Server configuration.");
    if (!isHexKey(pairs["ApiKey"]))
        fail("Invalid or missing NORV Server configuration. " + apiKeyRule(pairs["ApiKey"]));
    return pairs;
}

}  // namespace pole::config
