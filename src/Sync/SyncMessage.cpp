/*
 * Converts between a field map and the text form of a sync message. Keys and values travel as hex,
 * so they may contain "=" or line feeds without disturbing the line structure. Parsing is strict
 * and throws at the first fault.
 */
#include "Sync/SyncMessage.h"

#include "Configuration/Text.h"

#include <span>
#include <stdexcept>
#include <vector>

namespace pole::sync {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string decoded(std::string_view hex) {
    const std::vector<std::uint8_t> bytes = hexDecode(hex);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

std::string formatSyncMessage(const Fields& fields) {
    std::string message(syncMessageHeader);
    for (const auto& [key, value] : fields) {
        // The field "id" with the value "7" becomes the line "6964=37".
        message += toHex(bytesOf(key));
        message += '=';
        message += toHex(bytesOf(value));
        message += '\n';
    }
    return message;
}

Fields parseSyncMessage(std::string_view message) {
    if (message.size() > maxSyncMessageBytes || !message.starts_with(syncMessageHeader)) {
        throw std::runtime_error("Invalid sync response.");
    }
    std::string_view rest = message.substr(syncMessageHeader.size());
    Fields fields;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // The last line may lack its line feed: find then gives npos, the line takes all that is
        // left, and the loop ends.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (line.empty() || equals == std::string_view::npos) throw std::runtime_error("Malformed sync message.");
        std::string key = decoded(line.substr(0, equals));
        std::string value = decoded(line.substr(equals + 1));
        // emplace leaves an existing key untouched and reports false, so a repeated field is
        // refused instead of silently dropped.
        if (!fields.emplace(std::move(key), std::move(value)).second) {
            throw std::runtime_error("Duplicate sync field.");
        }
    }
    return fields;
}

std::string requireField(const Fields& fields, const std::string& name) {
    const auto found = fields.find(name);
    // The message names the field but not its value.
    if (found == fields.end()) throw std::runtime_error("Missing sync field: " + name);
    return found->second;
}

}  // namespace pole::sync
