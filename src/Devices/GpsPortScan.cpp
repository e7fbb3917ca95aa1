/*
 * Finds the serial ports where a GPS receiver talks by starting a probe child for each one and
 * reading the baud rate out of its exit status. A single loop starts children while slots are
 * free, polls the running ones, drops those that finished or ran late, then sleeps. Cancelling
 * leaves the loop, kills the children still running and returns what was found so far.
 */
#include "Devices/GpsPortScan.h"

#include "Devices/PortProbe.h"
#include "Platform/SystemError.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>

namespace pole {
namespace {

constexpr std::size_t maxChildren = 4;

// The name the children see as their program: this program's own path.
std::string helperName(const std::filesystem::path& helper) {
    if (helper != "/proc/self/exe") return helper.string();
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink(helper, error);
    if (error || self.empty()) throw std::runtime_error("Cannot locate GPS scan helper.");
    return self.string();
}

std::unique_ptr<PortProbeProcess> startProbe(const GpsPortScanSetup& setup, const std::string& name,
                                             const std::string& port, unsigned baud) {
    // A failure here ends the whole scan: the exception leaves scanGpsPorts, and destroying its
    // `running` list kills the children already started.
    try {
        // Braces evaluate in order: the deadline runs from the child's start.
        return std::unique_ptr<PortProbeProcess>(new PortProbeProcess{
            port,
            platform::ChildProcess(setup.helper, {name, "--gps-scan-probe", port, std::to_string(baud)},
                                   {std::string(deviceFolderVariable) + "=" + setup.folders.devices.string()}),
            std::chrono::steady_clock::now() + setup.deadline});
    } catch (const platform::ChildIsolationError&) {
        throw std::runtime_error("Cannot start isolated GPS port probe.");
    } catch (const std::system_error& error) {
        throw std::runtime_error("Cannot start isolated GPS scan helper" + platform::systemErrorSuffix(error));
    }
}

}  // namespace

std::vector<GpsPortScanResult> scanGpsPorts(unsigned baud, const std::function<bool()>& cancelled,
                                            const std::function<void(std::string)>& progress,
                                            const GpsPortScanSetup& setup) {
    const std::string name = helperName(setup.helper);
    const std::vector<std::string> ports = setup.ports ? *setup.ports : listComPorts(setup.folders);
    std::vector<GpsPortScanResult> results;
    std::vector<std::unique_ptr<PortProbeProcess>> running;
    std::size_t next = 0;
    for (;;) {
        if (next == ports.size() && running.empty()) break;
        if (cancelled()) break;
        // Cancellation is asked again before each start, so no further child is launched once it
        // is seen.
        while (next < ports.size() && running.size() < maxChildren && !cancelled()) {
            const std::string& port = ports[next++];
            // `next` has already moved on, so the count shown starts at one: the first of three
            // ports reads "(1/3)".
            progress("Scanning " + port + " (" + std::to_string(next) + "/" + std::to_string(ports.size()) + ")");
            running.push_back(startProbe(setup, name, port, baud));
        }
        for (auto it = running.begin(); it != running.end();) {
            PortProbeProcess& child = **it;
            std::optional<int> status;
            bool waitFailed = false;
            try {
                status = child.process.exitStatus();
            } catch (const std::system_error&) {
                waitFailed = true;
            }
            // The status is tested before the clock, so a child that answered just past its
            // deadline still counts.
            if (status) {
                if (const unsigned found = baudFromProbeExitStatus(*status); found != 0) {
                    results.push_back({child.port, found});
                    progress(child.port + ": NMEA detected at " + std::to_string(found) + " baud");
                }
            } else if (waitFailed || std::chrono::steady_clock::now() >= child.deadline) {
                // A failed wait is reported like a passed deadline. The erase below destroys the
                // entry, which kills the child.
                progress(child.port + ": driver timeout; skipped");
            } else {
                ++it;
                continue;
            }
            // Erasing yields the next element, so only the still-running branch advances the
            // iterator itself.
            it = running.erase(it);
        }
        if (!running.empty()) std::this_thread::sleep_for(setup.pollInterval);
    }
    // Kill them all before reaping any.
    for (const auto& child : running) child->process.kill();
    // Results arrive in the order the children finished, so they need sorting by port.
    std::stable_sort(results.begin(), results.end(),
                     [](const GpsPortScanResult& a, const GpsPortScanResult& b) { return compareComPorts(a.port, b.port); });
    return results;
}

}  // namespace pole
