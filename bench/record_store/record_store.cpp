// Times the record store on a database of 50,000 records beside bare
// prepared statements over the same columns with the same pragmas.
//
//   record_store [folder]   (default: a new folder under the temporary folder)

#include "Records/Database.h"
#include "Records/RecordColumns.h"
#include "Records/ColumnGroups.h"
#include "Records/Statement.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int recordCount = 50000;
constexpr int samples = 1000;
constexpr int searchSamples = 1000;

using Clock = std::chrono::steady_clock;

struct Timing {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

Timing measure(int count, const std::function<void(int)>& step) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        step(i);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))]; };
    return {at(0.5), at(0.99), times.back()};
}

pole::Inspection fill(pole::Inspection record, int n) {
    record.header.job_number = "J-1";
    record.header.weather = "Sunny";
    record.header.location = fmt::format("Line {}", n % 300);
    record.pole_number = fmt::format("P-{:06}", n);
    record.notes = "routine inspection";
    record.fields = {{"vintage", "1975"}, {"species", "SP"},   {"preservative", "CCA"}, {"class", "4"},
                     {"height", "40"},    {"original", "40"},  {"disposition", "OK"},   {"decay_this", "0"},
                     {"reading1", "12.5"}, {"ground_wire", "Y"}, {"EDM", "150"}};
    record.inspection_methods = {"Sound & Bore", "Visual"};
    record.construction_codes = {"A1", "C5"};
    record.ext_int[0] = n;
    record.ext_text[0] = "custom";
    pole::GpsReading gps;
    gps.latitude = 45.0 + n * 1e-5;
    gps.longitude = -93.0;
    gps.dateTimeUtc = "2024-05-01T12:00:00Z";
    record.gps = gps;
    return record;
}

// The columns a save writes, in one list.
std::string storedColumns() {
    return "customer,inspector,weather,map_number,location,township,township_direction,range_number,"
           "range_direction,section,side,job_number,pole_number,notes,status," +
           pole::fieldColumnList() + ",construction_codes,inspection_methods," + pole::customColumnList() + "," +
           pole::gpsColumnList();
}

int columnCount(const std::string& list) { return static_cast<int>(std::count(list.begin(), list.end(), ',')) + 1; }

void report(const char* name, const Timing& store, const Timing* bare) {
    if (bare)
        fmt::print("{:<9} median {:8.3f} ms  p99 {:8.3f} ms  max {:8.3f} ms   bare median {:8.3f} ms  p99 {:8.3f} ms   "
                   "ratio {:5.2f}x\n",
                   name, store.median, store.p99, store.max, bare->median, bare->p99, store.median / bare->median);
    else
        fmt::print("{:<9} median {:8.3f} ms  p99 {:8.3f} ms  max {:8.3f} ms\n", name, store.median, store.p99,
                   store.max);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    fs::path folder;
    if (argc > 1) {
        folder = argv[1];
        fs::create_directories(folder);
    } else {
        std::string pattern = (fs::temp_directory_path() / "norv-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 1;
        folder = pattern;
    }
    const auto file = folder / "inspections.sqlite3";
    fs::remove(file);
    pole::Database database(file, "Pat Lee", "Eastern Standard Time", false);
    sqlite3* connection = database.connection();

    const auto fillStart = Clock::now();
    {
        pole::SavepointGuard guard(connection);
        for (int n = 0; n < recordCount; ++n) database.saveInspection(fill(database.createInspection(), n));
        guard.release();
    }
    fmt::print("records   {} created and saved in {:.1f} s (one transaction)\n", recordCount,
               std::chrono::duration<double>(Clock::now() - fillStart).count());

    std::mt19937 random(17);
    std::uniform_int_distribution<int> anyId(1, recordCount);
    std::vector<pole::Inspection> records;
    for (int i = 0; i < samples; ++i) records.push_back(database.loadInspection(anyId(random)));

    const auto save = measure(samples, [&](int i) {
        auto record = records[static_cast<std::size_t>(i)];
        record.notes = fmt::format("save {}", i);
        database.saveInspection(record);
    });
    const auto complete = measure(samples, [&](int i) { database.completeInspection(records[static_cast<std::size_t>(i)]); });
    const auto load = measure(samples, [&](int) { database.loadInspection(anyId(random)); });
    const auto search = measure(searchSamples, [&](int i) {
        database.searchInspections(fmt::format("P-{:06}", anyId(random) + i % 2));
    });

    // Bare statements: the same columns, one prepared statement each.
    const std::string columns = storedColumns();
    pole::execSql(connection, "CREATE TABLE bare AS SELECT " + columns + " FROM inspections WHERE 0");
    std::string marks = "?";
    for (int i = 1; i < columnCount(columns); ++i) marks += ",?";
    pole::Statement insert(connection, "INSERT INTO bare(" + columns + ") VALUES(" + marks + ")");
    pole::Statement select(connection, "SELECT " + columns + " FROM inspections WHERE id=?");
    const int width = columnCount(columns);
    const auto bareInsert = measure(samples, [&](int i) {
        sqlite3_reset(insert.handle());
        for (int c = 1; c <= width; ++c) insert.bindText(c, c == 15 ? "Draft" : fmt::format("v{}", i + c));
        insert.stepDone();
    });
    const auto bareSelect = measure(samples, [&](int) {
        sqlite3_reset(select.handle());
        select.bindInt64(1, anyId(random));
        select.stepRow();
        for (int c = 0; c < width; ++c) (void)select.columnText(c);
    });

    fmt::print("columns   {} per record; {} samples (search {}); pragmas WAL, synchronous=FULL, foreign_keys=ON\n",
               width, samples, searchSamples);
    report("save", save, &bareInsert);
    report("complete", complete, &bareInsert);
    report("load", load, &bareSelect);
    report("search", search, nullptr);
    fmt::print("targets   save and load within 3x bare: {}; search under 100 ms: {}\n",
               save.median <= 3 * bareInsert.median && load.median <= 3 * bareSelect.median ? "met" : "NOT met",
               search.p99 < 100 ? "met" : "NOT met");
    if (argc <= 1) fs::remove_all(folder);
    return 0;
}
