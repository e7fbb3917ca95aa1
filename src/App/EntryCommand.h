#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// What the process was started to do, read from its arguments (program
// name first).
struct EntryCommand {
    enum class Branch { Application, PortProbe };
    Branch branch = Branch::Application;

    // Port probe: set only when the port and baud rate could be read and the
    // port name is ASCII; otherwise the probe exits with 1 at once.
    std::optional<std::string> probePort;
    std::uint32_t probeBaudRate = 0;

    // Application: the absolute form of the folder after "--data-dir", taken
    // only from exactly three arguments.
    std::optional<std::filesystem::path> dataDirectoryOverride;
};

inline constexpr const char* portProbeSwitch = "--gps-scan-probe";
inline constexpr const char* dataDirectorySwitch = "--data-dir";

EntryCommand parseEntryCommand(const std::vector<std::string>& arguments);

}  // namespace pole
