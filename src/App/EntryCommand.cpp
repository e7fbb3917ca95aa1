#include "App/EntryCommand.h"

#include <algorithm>
#include <charconv>

namespace pole {
namespace {

std::optional<std::uint32_t> parseBaudRate(const std::string& text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 127; });
}

}  // namespace

EntryCommand parseEntryCommand(const std::vector<std::string>& arguments) {
    EntryCommand command;
    if (arguments.size() >= 2 && arguments[1] == portProbeSwitch) {
        command.branch = EntryCommand::Branch::PortProbe;
        if (arguments.size() < 4) return command;
        const auto baud = parseBaudRate(arguments[3]);
        if (!baud || !isAscii(arguments[2])) return command;
        command.probePort = arguments[2];
        command.probeBaudRate = *baud;
        return command;
    }
    if (arguments.size() == 3 && arguments[1] == dataDirectorySwitch && !arguments[2].empty()) {
        command.dataDirectoryOverride = std::filesystem::absolute(arguments[2]);
    }
    return command;
}

}  // namespace pole
