// Stands in for the program in port-scan tests.
//
//   --gps-scan-probe PORT BAUD
//       Acts as told by the file PORT in $NORV_DEVICE_DIR ("exit N",
//       "sleep MS exit N" or "hang"), after writing PORT.log there: its pid,
//       its descriptors, where its standard streams go and how many probes
//       of the same parent run (itself included).
//   --scan FOLDER BAUD DEADLINE_MS PORT...
//       Scans the ports with this program as the probe and prints progress.
#include "Devices/GpsPortScan.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int number(const std::string& text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Descriptors open in this process, but the one that lists them.
std::string descriptors() {
    DIR* folder = ::opendir("/proc/self/fd");
    std::vector<int> found;
    while (dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && number(name) != ::dirfd(folder)) found.push_back(number(name));
    }
    ::closedir(folder);
    std::sort(found.begin(), found.end());
    std::string text;
    for (int fd : found) text += (text.empty() ? "" : " ") + std::to_string(fd);
    return text;
}

// Probes started by the same parent that are alive now.
int siblings() {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    int count = 0;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;  // "self" and the like
        std::ifstream stat(it->path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        std::error_code ignored;
        if (state != "Z" && parent == ::getppid() && fs::read_symlink(it->path() / "exe", ignored) == self) ++count;
    }
    return count;
}

int probe(const std::string& port) {
    const char* folder = std::getenv("NORV_DEVICE_DIR");
    if (!folder) return 1;
    const std::string fds = descriptors();
    std::error_code error;
    std::ofstream(fs::path(folder) / (port + ".log"))
        << "pid " << ::getpid() << "\nfds " << fds << "\nstdio " << fs::read_symlink("/proc/self/fd/0", error).string()
        << " " << fs::read_symlink("/proc/self/fd/1", error).string() << " "
        << fs::read_symlink("/proc/self/fd/2", error).string() << "\nsiblings " << siblings() << "\n";
    std::ifstream orders(fs::path(folder) / port);
    std::string word;
    while (orders >> word) {
        if (word == "hang") {
            for (;;) ::pause();
        }
        std::string value;
        orders >> value;
        if (word == "sleep") std::this_thread::sleep_for(std::chrono::milliseconds(number(value)));
        if (word == "exit") return number(value);
    }
    return 1;
}

int scan(char** argv, int argc) {
    pole::GpsPortScanSetup setup;
    setup.folders.devices = argv[2];
    setup.deadline = std::chrono::milliseconds(number(argv[4]));
    setup.ports = std::vector<std::string>(argv + 5, argv + argc);
    const auto results = pole::scanGpsPorts(
        static_cast<unsigned>(number(argv[3])), [] { return false; },
        [](const std::string& text) { std::cout << text << std::endl; }, setup);
    for (const auto& result : results) std::cout << result.port << " " << result.baud << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--gps-scan-probe" && argc >= 4) return probe(argv[2]);
    if (mode == "--scan" && argc >= 5) return scan(argv, argc);
    return 2;
}
