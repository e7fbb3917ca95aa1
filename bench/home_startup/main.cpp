// Measures the field program's start-up from process launch to the home
// screen shown: the "Window activated" log line of a real NORV process
// (offscreen platform) against the moment it was launched, with the
// process's peak memory. The goals: the worst of the launches under 1 s and
// the highest peak under 100 MB. Then times the parts of the store that
// start-up calls, in this process.
//
//   norv_home_startup_bench [--records N] [--runs K] [--data-dir DIR]
//
// Without --data-dir a temporary folder is used and removed. A folder
// without "inspections.sqlite3" is first filled with N records (every
// fifth a draft); --runs 0 only fills it.
#include "BenchSupport.h"
#include "Records/Database.h"
#include "Records/RecordList.h"

#include <fmt/format.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

// Builds each record from its number alone, so the same count gives the same field values in every
// new store. The remainders have different periods, which spreads the combinations without a
// random generator.
void fill(const fs::path& file, int count) {
    pole::Database database(file, "Pat Lee", "Eastern Standard Time", false);
    // Holds the writes in one transaction until the COMMIT below, so SQLite does not have to
    // commit for each record separately. With 50,000 records that would dominate the filling time.
    sqlite3_exec(database.connection(), "BEGIN", nullptr, nullptr, nullptr);
    const char* methods[] = {"Sound & Bore", "Excavate", "Visual"};
    for (int i = 1; i <= count; ++i) {
        pole::Inspection record = database.createInspection();
        record.header.job_number = "J-2024-07";
        record.header.inspector = "Pat Lee";
        record.header.weather = "Sunny";
        record.header.location = fmt::format("County Rd {}", 100 + i % 37);
        record.header.map_number = fmt::format("M-{}", 1000 + i);
        // Township runs from 10 to 29, range from 30 to 38 and section from 1 to 36; the added
        // constants keep zero out.
        record.header.township = 10 + i % 20;
        record.header.range_number = 30 + i % 9;
        record.header.section = 1 + i % 36;
        record.header.side = i % 2 ? "NE" : "W";
        record.pole_number = fmt::format("P-{}", 50000 + i);
        record.notes = i % 3 ? "Woodpecker holes near the top; shell sound." : "";
        // Original and effective share the remainder i % 6, so effective is 5 below original in
        // every record: record 8 gets 40 and 35.
        record.fields = {{"vintage", fmt::format("{}", 1960 + i % 50)},
                         {"species", "SP"},
                         {"preservative", "CCA"},
                         {"class", fmt::format("{}", 2 + i % 4)},
                         {"height", fmt::format("{}", 35 + 5 * (i % 4))},
                         {"original", fmt::format("{}", 38 + i % 6)},
                         {"effective", fmt::format("{}", 33 + i % 6)},
                         {"disposition", i % 7 == 0 ? "REJECT" : "GOOD"}};
        record.inspection_methods = {methods[i % 3]};
        // The neighbouring index differs from i % 3, so every fourth record really gets two
        // methods: record 4 has "Excavate" and "Visual".
        if (i % 4 == 0) record.inspection_methods.insert(methods[(i + 1) % 3]);
        if (i % 5 == 0) database.saveInspection(record);
        else database.completeInspection(record);
    }
    sqlite3_exec(database.connection(), "COMMIT", nullptr, nullptr, nullptr);
}

// The floating-point period keeps the fraction, which the store timings print to a tenth of a
// millisecond.
double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The time stamp of the first "Window activated" line in the log folder.
std::optional<WallClock::time_point> windowActivatedAt(const fs::path& logs) {
    // A folder that NORV has not created yet sets this error and gives an empty iteration instead
    // of an exception, so the caller can start polling before the first log exists.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(logs, error)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            // The searched text stands after the time stamp. A line that matches while NORV is
            // still writing it therefore already holds the columns cut out below.
            if (line.find("] Window activated") == std::string::npos) continue;
            // "YYYY-MM-DDTHH:MM:SS.mmmZ [..."
            std::tm utc{};
            int milliseconds = 0;
            // std::tm counts years from 1900 and months from 0, so month "07" is stored as 6.
            utc.tm_year = std::stoi(line.substr(0, 4)) - 1900;
            utc.tm_mon = std::stoi(line.substr(5, 2)) - 1;
            utc.tm_mday = std::stoi(line.substr(8, 2));
            utc.tm_hour = std::stoi(line.substr(11, 2));
            utc.tm_min = std::stoi(line.substr(14, 2));
            utc.tm_sec = std::stoi(line.substr(17, 2));
            milliseconds = std::stoi(line.substr(20, 3));
            // timegm takes the fields as UTC, matching the "Z" of the stamp; mktime would shift
            // them by the local zone. A time_t holds whole seconds here, so the milliseconds are
            // added afterwards.
            return WallClock::from_time_t(timegm(&utc)) + std::chrono::milliseconds(milliseconds);
        }
    }
    return std::nullopt;
}

// What one launch yields. Both figures concern the started process, not this one.
struct Launch {
    double milliseconds = 0;  // launch to "Window activated"
    long peakKilobytes = 0;   // peak resident memory of the process
};

// Starts NORV, polls its log until the window line appears, then stops it and collects its memory
// use. Throws if the process cannot be started, ends early or stays silent for 60 s.
Launch launchToHome(const fs::path& program, const fs::path& folder) {
    const fs::path logs = folder / "logs";
    // A log left by an earlier run would match at once and give a time before this launch.
    fs::remove_all(logs);
    // The wall clock is needed because the log stamps are wall-clock times; a steady clock has no
    // common zero with them. Reading it before fork counts process creation as start-up.
    const auto launched = WallClock::now();
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("cannot start NORV");
    if (child == 0) {
        // execl returns only when it fails. _exit then ends the child without flushing the output
        // buffers copied from the parent, and the parent reports an early end.
        execl(program.c_str(), program.c_str(), "--data-dir", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::optional<WallClock::time_point> activated;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // The log is looked at before the child's state, so a window line counts even if the process
    // has ended since. The 2 ms pause does not enter the result, which uses the logged stamp. The
    // deadline uses the steady clock, so setting the system time cannot stretch it.
    while (!(activated = windowActivatedAt(logs)) && Clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns 0 while the child runs. Once it returns the child's id the process is
        // reaped, so the throw must skip the kill and wait4 below.
        if (waitpid(child, &status, WNOHANG) == child) throw std::runtime_error("NORV ended before its window showed");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Also done after a timeout, so that no process stays behind for the next run.
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    // Waits for the end and reports this one child's usage. RUSAGE_CHILDREN would give the largest
    // of the launches so far. The peak covers the whole life of the process, including its
    // shutdown.
    wait4(child, &status, 0, &usage);
    if (!activated) throw std::runtime_error("no \"Window activated\" line within 60 s");
    return {std::chrono::duration<double, std::milli>(*activated - launched).count(), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
    int records = 50000;
    int runs = 5;
    fs::path folder;
    // Options are read in pairs of name and value. A last name without a value is ignored, and so
    // is an unknown name with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--records") records = std::atoi(argv[i + 1]);
        else if (name == "--runs") runs = std::atoi(argv[i + 1]);
        else if (name == "--data-dir") folder = fs::absolute(argv[i + 1]);
    }
    const bool temporary = folder.empty();
    // The process id keeps benchmarks that run at the same time in separate folders.
    if (temporary) folder = fs::temp_directory_path() / fmt::format("norv-home-bench-{}", ::getpid());
    fs::create_directories(folder);
    // The 0 leaves a platform that is already set in the environment alone. The child inherits the
    // variable through fork and execl.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Linux links this path to the running binary, so NORV is found beside the benchmark whatever
    // the current folder is.
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "NORV";

    try {
        const fs::path file = folder / "inspections.sqlite3";
        // An existing store is used as it is, and --records then has no effect.
        if (!fs::exists(file)) {
            const auto start = Clock::now();
            fill(file, records);
            fmt::print("filled {} records in {:.0f} ms\n", records, milliseconds(Clock::now() - start));
        }

        std::vector<double> totals;
        double peakMebibytes = 0;
        for (int run = 0; run < runs; ++run) {
            const Launch launch = launchToHome(program, folder);
            totals.push_back(launch.milliseconds);
            peakMebibytes = std::max(peakMebibytes, static_cast<double>(launch.peakKilobytes) / 1024.0);
            fmt::print("run {}: launch to home screen shown {:.0f} ms, peak memory {:.1f} MiB\n", run + 1,
                       launch.milliseconds, static_cast<double>(launch.peakKilobytes) / 1024.0);
        }
        // With --runs 0 the list is empty, and back() and front() would be undefined.
        if (!totals.empty()) {
            std::sort(totals.begin(), totals.end());
            // The median is the middle of the sorted times; for an even count it is the upper one
            // of the two, the third of four. The goal of 100 MB prints as 95.4 MiB.
            fmt::print("worst {:.0f} ms over {} runs (median {:.0f} ms, best {:.0f} ms); peak memory {:.1f} MiB "
                       "(goal: worst under 1000 ms, under 100 MB = {:.1f} MiB)\n",
                       totals.back(), totals.size(), totals[totals.size() / 2], totals.front(), peakMebibytes,
                       100e6 / (1024.0 * 1024.0));
            std::fflush(stdout);
            norv::bench::printGoal("start-up worst launch, s", totals.back() / 1000, true, 1.0);
            // Converts binary to decimal megabytes, the unit of the goal: 90 MiB becomes 94.4 MB.
            norv::bench::printGoal("start-up highest peak memory, MB", peakMebibytes * 1024.0 * 1024.0 / 1e6, true,
                                   100);
        }
        if (runs > 0) {
            // Where the time goes: the parts of the store that start-up calls.
            pole::Database database(file, "Pat Lee", "Eastern Standard Time", false);
            std::vector<double> reads;
            std::size_t count = 0;
            for (int run = 0; run < 5; ++run) {
                const auto start = Clock::now();
                // The returned list is built and destroyed inside the timed span; just its size is
                // kept.
                count = database.searchInspections("").size();
                reads.push_back(milliseconds(Clock::now() - start));
            }
            std::sort(reads.begin(), reads.end());
            fmt::print("  searchInspections of {} records: median {:.1f} ms, best {:.1f} ms of 5\n", count, reads[2],
                       reads.front());
            // Without this the second median would mix in the times of searchInspections.
            reads.clear();
            for (int run = 0; run < 5; ++run) {
                const auto start = Clock::now();
                count = pole::listRecords(database.connection()).size();
                reads.push_back(milliseconds(Clock::now() - start));
            }
            std::sort(reads.begin(), reads.end());
            fmt::print("  listRecords (ids and statuses) of {} records: median {:.1f} ms, best {:.1f} ms of 5\n",
                       count, reads[2], reads.front());
            const auto start = Clock::now();
            const std::string integrity = database.integrityCheck();
            fmt::print("  integrityCheck (\"{}\"): {:.1f} ms\n", integrity, milliseconds(Clock::now() - start));
        }
    } catch (const std::exception& error) {
        fmt::print(stderr, "{}\n", error.what());
        return 1;
    }
    // A folder named with --data-dir is kept, so its filled store can serve later runs.
    if (temporary) fs::remove_all(folder);
    return 0;
}
