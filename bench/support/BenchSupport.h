#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace norv::bench {

// Wall-clock seconds one call of `work` takes.
inline double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The folder named by the first argument (created), else a new private
// folder in the temporary folder.
inline std::filesystem::path workFolder(int argc, char** argv) {
    if (argc > 1) {
        std::filesystem::create_directories(argv[1]);
        return argv[1];
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "norv-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a work folder");
    return pattern;
}

// "photo-<n>.jpg" files of random bytes in `media`, the same on every run.
inline void writePhotoFiles(const std::filesystem::path& media, int count, std::size_t bytesEach) {
    std::filesystem::create_directories(media);
    std::mt19937 random(17);
    std::vector<char> bytes(bytesEach);
    for (int i = 0; i < count; ++i) {
        for (auto& byte : bytes) byte = static_cast<char>(random());
        std::ofstream(media / fmt::format("photo-{}.jpg", i), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// The processors this process may run on (two under "taskset -c 6,7").
inline int allowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
}

// The line bench/run-goals collects: a measure's ratio (or figure) against
// its goal. `atMost` says whether the figure must stay at or under `goal`
// (else reach at least it).
inline void printGoal(const std::string& measure, double figure, bool atMost, double goal) {
    const bool met = atMost ? figure <= goal : figure >= goal;
    fmt::print("GOAL {}: {:.2f} (goal {} {:g}) {}\n", measure, figure, atMost ? "<=" : ">=", goal,
               met ? "met" : "NOT met");
    std::fflush(stdout);
}

// The median of the runs.
inline double median(std::vector<double> runs) {
    std::nth_element(runs.begin(), runs.begin() + static_cast<long>(runs.size() / 2), runs.end());
    return runs[runs.size() / 2];
}

}  // namespace norv::bench
