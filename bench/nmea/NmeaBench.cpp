// Bytes per second through the serial reader's own fix parser and the GPS
// monitor's status parser, fed as the serial reader feeds them: a read asks
// for at least one byte and returns what has arrived, so on a fast line it
// returns a few bytes at a time (here 1 to 64, the most a full-speed USB
// serial adapter hands over per packet, drawn at random); a snapshot after
// each read. The capture is a multi-constellation receiver's full output
// (RMC, VTG, GGA, three GSA, seven GSV, GLL, GST, PUBX) over 30,000 epochs,
// about 30 MB. The goal is a hundred times the fastest serial line
// (921,600 baud, 92,160 bytes per second) on one core.
//
// usage: bench_nmea [epochs]

#include "BenchSupport.h"
#include "Devices/NmeaFixParser.h"
#include "Devices/NmeaStatusParser.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double lineCeiling = 921600.0 / 10;  // 8 data bits, start and stop bit
constexpr std::int64_t firstEpoch = 1704067200;  // 2024-01-01T00:00:00Z

std::string sentence(const std::string& body) {
    unsigned sum = 0;
    for (const char c : body) sum ^= static_cast<unsigned char>(c);
    return fmt::format("${}*{:02X}\r\n", body, sum);
}

struct Capture {
    std::string bytes;
    std::vector<std::size_t> epochStarts;  // offset of each epoch's first byte
};

Capture makeCapture(int epochs) {
    Capture capture;
    for (int e = 0; e < epochs; ++e) {
        using namespace std::chrono;
        const sys_seconds at{seconds{firstEpoch + e}};
        const auto day = floor<days>(at);
        const year_month_day date{day};
        const hh_mm_ss clock{at - day};
        const auto time = fmt::format("{:02}{:02}{:02}.00", clock.hours().count(), clock.minutes().count(),
                                      clock.seconds().count());
        const auto ddmmyy = fmt::format("{:02}{:02}{:02}", static_cast<unsigned>(date.day()),
                                        static_cast<unsigned>(date.month()), static_cast<int>(date.year()) % 100);
        const auto latitude = fmt::format("4717.{:05}", 11437 + e % 7);
        const auto longitude = fmt::format("00833.{:05}", 91522 + e % 5);

        capture.epochStarts.push_back(capture.bytes.size());
        auto& out = capture.bytes;
        out += sentence(fmt::format("GNRMC,{},A,{},N,{},E,0.004,77.52,{},,,A,V", time, latitude, longitude, ddmmyy));
        out += sentence("GNVTG,77.52,T,,M,0.004,N,0.008,K,A");
        out += sentence(fmt::format("GNGGA,{},{},N,{},E,1,12,0.92,499.6,M,48.0,M,,", time, latitude, longitude));
        out += sentence("GNGSA,A,3,23,29,07,08,09,18,26,28,,,,,1.61,0.92,1.32,1");
        out += sentence("GNGSA,A,3,65,67,80,81,82,88,,,,,,,1.61,0.92,1.32,2");
        out += sentence("GNGSA,A,3,01,03,05,,,,,,,,,,1.61,0.92,1.32,3");
        out += sentence("GPGSV,3,1,10,07,61,198,44,08,23,302,33,09,44,111,40,18,12,048,27,1");
        out += sentence("GPGSV,3,2,10,23,09,157,,26,70,286,46,28,31,220,41,29,38,064,36,1");
        out += sentence("GPGSV,3,3,10,30,05,012,,31,14,090,22,1");
        out += sentence("GLGSV,2,1,06,65,22,314,29,67,51,015,38,80,34,098,35,81,17,154,31,1");
        out += sentence("GLGSV,2,2,06,82,48,200,40,88,08,270,,1");
        out += sentence("GAGSV,1,1,03,01,18,077,30,03,42,271,39,05,64,140,45,7");
        out += sentence("GBGSV,1,1,02,19,33,140,40,20,58,080,43,1");
        out += sentence(fmt::format("GNGLL,{},N,{},E,{},A,A", latitude, longitude, time));
        out += sentence(fmt::format("GNGST,{},14,1.3,0.9,81.4,1.1,1.6,2.2", time));
        out += sentence(fmt::format("PUBX,00,{},{},N,{},E,546.589,G3,2.1,2.0,0.007,77.52,0.007,,0.92,1.19,0.77,12,0,0",
                                    time, latitude, longitude));
    }
    return capture;
}

}  // namespace

int main(int argc, char** argv) {
    const int epochs = argc > 1 ? std::stoi(argv[1]) : 30000;
    const Capture capture = makeCapture(epochs);
    // The sizes of the reads, drawn before timing.
    std::vector<std::size_t> reads;
    {
        std::mt19937 random(9);
        std::uniform_int_distribution<std::size_t> size(1, 64);
        for (std::size_t total = 0; total < capture.bytes.size(); total += reads.back()) reads.push_back(size(random));
    }

    int fixes = 0;
    const double elapsed = norv::bench::seconds([&] {
        pole::NmeaFixParser reader(0.0);
        pole::NmeaStatusParser parser(2.5);
        std::size_t epoch = 0;
        std::size_t at = 0;
        for (const std::size_t size : reads) {
            while (epoch + 1 < capture.epochStarts.size() && capture.epochStarts[epoch + 1] <= at) ++epoch;
            const std::int64_t now = firstEpoch + static_cast<std::int64_t>(epoch);
            const auto bytes = std::string_view(capture.bytes).substr(at, size);
            reader.feed(bytes, now);
            parser.feed(bytes, now);
            if (parser.snapshot(now).fix) ++fixes;
            at += size;
        }
    });

    const double rate = static_cast<double>(capture.bytes.size()) / elapsed;
    std::cout << fmt::format("capture: {} epochs, {:.1f} MB, {} reads of 1 to 64 bytes, {} with a current fix\n",
                             epochs, capture.bytes.size() / 1e6, reads.size(), fixes)
              << fmt::format("reader's fix parser + status parser + snapshot: {:.2f} s, {:.1f} MB/s\n", elapsed,
                             rate / 1e6)
              << std::flush;
    norv::bench::printGoal("NMEA rate / 921,600-baud line", rate / lineCeiling, false, 100);
    return 0;
}
