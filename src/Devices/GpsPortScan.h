#pragma once

#include "Platform/ChildProcess.h"
#include "Platform/ComPorts.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pole {

struct GpsPortScanResult {
    std::string port;
    unsigned baud = 0;

    friend bool operator==(const GpsPortScanResult&, const GpsPortScanResult&) = default;
};

// What a scan runs and where: the program started with "--gps-scan-probe"
// (this program itself unless a test says otherwise), the ports (the
// present ones unless given) and the device folder the probes use.
struct GpsPortScanSetup {
    std::filesystem::path helper = "/proc/self/exe";
    std::optional<std::vector<std::string>> ports;
    ComPortFolders folders{serialDeviceFolder()};
    std::chrono::milliseconds deadline{15000};  // per child
    std::chrono::milliseconds pollInterval{50};
};

// One running probe child. Destroying it kills the child if it still runs.
struct PortProbeProcess {
    std::string port;
    platform::ChildProcess process;
    std::chrono::steady_clock::time_point deadline;
};

// Probes every port in a child process of its own, at most 4 at a time,
// and returns the ports where NMEA was heard, by port number. Blocks until
// every child has answered, run out of time or the scan was cancelled;
// cancelled() and progress() are called on the calling thread, which must
// live until the call returns (the children die with it). Throws
// std::runtime_error with the user's sentence.
std::vector<GpsPortScanResult> scanGpsPorts(unsigned baud, const std::function<bool()>& cancelled,
                                            const std::function<void(std::string)>& progress,
                                            const GpsPortScanSetup& setup = {});

}  // namespace pole
