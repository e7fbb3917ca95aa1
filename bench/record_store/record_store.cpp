// Times the record store on a database of 50,000 records beside bare
// prepared statements over the same columns with the same pragmas. Each
// sample runs the store's call and then its bare statement, so other work
// on the machine weighs on both alike. Searches are timed for a narrow term
// (one record) and for broad ones matching 10,000 and all 50,000 records:
// the first screenful of the incremental search (the 20 rows a page of the
// record list shows) and its whole list (every match read, not counting
// freeing it afterwards), beside the bare search, which runs the search's
// own SELECT and reads every column. The goals: save and load within 3
// times bare, the first screenful of every search under 100 ms p99, every
// whole list within 1.5 times the bare search (medians).
//
//   record_store [folder]   (default: a new folder under the temporary folder)

#include "BenchSupport.h"
#include "Records/Database.h"
#include "Records/RecordColumns.h"
#include "Records/RecordSearch.h"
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

// The search terms depend on this count: "P-01" matches 10,000 records only if the numbers reach
// at least P-019999.
constexpr int recordCount = 50000;
constexpr int samples = 1000;
constexpr int searchSamples = 1000;
// Far fewer than for the narrow search, because each broad sample reads 10,000 or 50,000 whole
// records twice, once through the store and once bare.
constexpr int broadSamples = 20;
constexpr std::size_t firstScreen = 20;

using Clock = std::chrono::steady_clock;

struct Timing {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

// Picks the value at index q times the count, cut to a whole number and kept within the list. For
// 1,000 times the median is index 500 and p99 index 990, leaving nine slower ones above it. For 20
// times p99 is index 19, the slowest, so it equals the maximum. Needs at least one time.
Timing summary(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))]; };
    return {at(0.5), at(0.99), times.back()};
}

double milliseconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The store's step and its bare step, in turns.
std::pair<Timing, Timing> measurePair(int count, const std::function<void(int)>& store,
                                      const std::function<void(int)>& bare) {
    // Both steps get the same index, and their times are kept apart so each side has its own
    // median and p99.
    std::vector<double> storeTimes, bareTimes;
    for (int i = 0; i < count; ++i) {
        storeTimes.push_back(milliseconds([&] { store(i); }));
        bareTimes.push_back(milliseconds([&] { bare(i); }));
    }
    return {summary(std::move(storeTimes)), summary(std::move(bareTimes))};
}

pole::Inspection fill(pole::Inspection record, int n) {
    record.header.job_number = "J-1";
    record.header.weather = "Sunny";
    record.header.location = fmt::format("Line {}", n % 300);
    // The padding to six digits is what makes "P-01" match exactly P-010000 to P-019999; the
    // search terms below are built in the same form.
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
    // The order matters: status must stay the 15th name, because the bare insert picks out that
    // column by its position.
    return "customer,inspector,weather,map_number,location,township,township_direction,range_number,"
           "range_direction,section,side,job_number,pole_number,notes,status," +
           pole::fieldColumnList() + ",construction_codes,inspection_methods," + pole::customColumnList() + "," +
           pole::gpsColumnList();
}

// Counts commas and adds one, so "a,b,c" gives 3. It relies on a list that is not empty and has no
// commas inside a name.
int columnCount(const std::string& list) { return static_cast<int>(std::count(list.begin(), list.end(), ',')) + 1; }

// With a null `bare` the line has no comparison; otherwise the ratio is taken from the two
// medians, which a few slow samples hardly move.
void report(const char* name, const Timing& store, const Timing* bare) {
    if (bare)
        fmt::print("{:<16} median {:8.3f} ms  p99 {:8.3f} ms  max {:8.3f} ms   bare median {:8.3f} ms  p99 {:8.3f} ms   "
                   "ratio {:5.2f}x\n",
                   name, store.median, store.p99, store.max, bare->median, bare->p99, store.median / bare->median);
    else
        fmt::print("{:<16} median {:8.3f} ms  p99 {:8.3f} ms  max {:8.3f} ms\n", name, store.median, store.p99,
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
        // mkdtemp() writes the name it chose over the X's in the string itself, so `pattern` holds
        // the real path afterwards. If it fails, the program ends before anything is created.
        if (!mkdtemp(pattern.data())) return 1;
        folder = pattern;
    }
    const auto file = folder / "inspections.sqlite3";
    // A database left in a given folder by an earlier run would change the ids and match counts;
    // removing a file that is not there is no error.
    fs::remove(file);
    pole::Database database(file, "Pat Lee", "Eastern Standard Time", false);
    sqlite3* connection = database.connection();

    const auto fillStart = Clock::now();
    {
        pole::SavepointGuard guard(connection);
        for (int n = 0; n < recordCount; ++n) database.saveInspection(fill(database.createInspection(), n));
        // In SQLite, releasing the outermost savepoint commits, so the whole fill is on record
        // before the first sample is timed.
        guard.release();
    }
    fmt::print("records   {} created and saved in {:.1f} s (one transaction)\n", recordCount,
               std::chrono::duration<double>(Clock::now() - fillStart).count());

    // The fixed seed repeats the same draws on each run. Loads, bare selects and narrow search
    // terms all draw from this one generator, so changing the order or number of samples changes
    // the later draws.
    std::mt19937 random(17);
    std::uniform_int_distribution<int> anyId(1, recordCount);
    std::vector<pole::Inspection> records;
    // Loaded ahead of time so the save and complete samples do not include a load. The same record
    // can be drawn more than once.
    for (int i = 0; i < samples; ++i) records.push_back(database.loadInspection(anyId(random)));

    // Bare statements: the same columns, one prepared statement each.
    const std::string columns = storedColumns();
    // `WHERE 0` copies the column names without any rows. A table made this way has no primary
    // key, constraints or indexes, so its inserts show the cost of little more than writing the
    // row.
    pole::execSql(connection, "CREATE TABLE bare AS SELECT " + columns + " FROM inspections WHERE 0");
    std::string marks = "?";
    for (int i = 1; i < columnCount(columns); ++i) marks += ",?";
    pole::Statement insert(connection, "INSERT INTO bare(" + columns + ") VALUES(" + marks + ")");
    pole::Statement select(connection, "SELECT " + columns + " FROM inspections WHERE id=?");
    // The single parameter serves all three conditions: an empty term matches every record,
    // otherwise the term must occur somewhere in the pole number or equal the whole id. Newest
    // records come first.
    pole::Statement find(connection, "SELECT id," + columns +
                                         " FROM inspections WHERE ?1='' OR instr(pole_number,?1)>0 OR "
                                         "CAST(id AS TEXT)=?1 ORDER BY id DESC");
    const int width = columnCount(columns);
    const auto bareInsert = [&](int i) {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset, so
        // the reset comes first here and in the two lambdas below.
        sqlite3_reset(insert.handle());
        // Parameters count from 1, and the 15th is status, which gets a real status word. The
        // others vary with sample and column: sample 3, column 2 gets "v5".
        for (int c = 1; c <= width; ++c) insert.bindText(c, c == 15 ? "Draft" : fmt::format("v{}", i + c));
        // No transaction is open around the samples, so each insert commits on its own and bears
        // the cost of a commit.
        insert.stepDone();
    };
    const auto bareSelect = [&](int) {
        sqlite3_reset(select.handle());
        select.bindInt64(1, anyId(random));
        select.stepRow();
        // Result columns count from 0, unlike parameters. The text is read and dropped, so the
        // sample pays for fetching each column and not just for finding the row.
        for (int c = 0; c < width; ++c) (void)select.columnText(c);
    };
    // Lives outside the lambda so that the search loop can compare it with the store's count.
    std::size_t found = 0;
    const auto bareSearch = [&](const std::string& term) {
        sqlite3_reset(find.handle());
        find.bindText(1, term);
        found = 0;
        // The upper bound is inclusive because this SELECT puts id in front of the `width` stored
        // columns.
        for (; find.stepRow(); ++found)
            for (int c = 0; c <= width; ++c) (void)find.columnText(c);
    };

    const auto [save, saveBare] = measurePair(
        samples,
        [&](int i) {
            // Works on a copy, so the changed notes do not reach `records`, which the complete
            // samples use next. The copy is part of the measured time.
            auto record = records[static_cast<std::size_t>(i)];
            record.notes = fmt::format("save {}", i);
            database.saveInspection(record);
        },
        bareInsert);
    // Set against the same bare insert as a save. Its ratio is reported, but no goal is attached
    // to it.
    const auto [complete, completeBare] = measurePair(
        samples, [&](int i) { database.completeInspection(records[static_cast<std::size_t>(i)]); }, bareInsert);
    const auto [load, loadBare] = measurePair(samples, [&](int) { database.loadInspection(anyId(random)); }, bareSelect);

    fmt::print("columns   {} per record; {} samples; pragmas WAL, synchronous=FULL, foreign_keys=ON\n", width,
               samples);
    report("save", save, &saveBare);
    report("complete", complete, &completeBare);
    report("load", load, &loadBare);

    // Search terms: one pole number (or id), "P-01" (P-010000 to P-019999:
    // 10,000 records), "P-" (all).
    struct Term {
        const char* name;
        // Called once per sample with the sample's number, outside the timed stretch, so building
        // the term costs the search nothing.
        std::function<std::string(int)> text;
        int samples;
    };
    const std::vector<Term> terms{
        {"search 1", [&](int i) { return fmt::format("P-{:06}", anyId(random) + i % 2); }, searchSamples},
        {"search 10k", [](int) { return std::string("P-01"); }, broadSamples},
        {"search 50k", [](int) { return std::string("P-"); }, broadSamples},
    };
    double worstFirstP99 = 0, worstWholeRatio = 0;
    for (const auto& term : terms) {
        std::vector<double> firstTimes, wholeTimes, bareTimes;
        for (int i = 0; i < term.samples; ++i) {
            const std::string text = term.text(i);
            std::size_t matched = 0;
            {
                const auto start = Clock::now();
                // The constructor delivers the first screenful, so the time read right after it is
                // the crew's wait for the first rows.
                pole::RecordSearch search(database, text, firstScreen);
                firstTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                const auto rest = search.takeRest();
                // Measured from the same start, so the whole list includes its first screenful. It
                // is read inside the scope, before `rest` and `search` are freed.
                wholeTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                // The two parts do not overlap: "P-01" gives 20 first rows and 9,980 more,
                // together 10,000.
                matched = search.first().size() + rest.size();
            }
            // Runs after the scope has closed, so the store's results are already freed, and with
            // the same term, so both sides do the same work.
            bareTimes.push_back(milliseconds([&] { bareSearch(text); }));
            // A difference would mean the two times compare unequal work. It is printed and the
            // run goes on.
            if (matched != found)
                fmt::print("search for \"{}\": the store found {}, the bare SELECT {}\n", text, matched, found);
        }
        const Timing first = summary(firstTimes), whole = summary(wholeTimes), bare = summary(bareTimes);
        report(fmt::format("{} first", term.name).c_str(), first, nullptr);
        report(fmt::format("{} whole", term.name).c_str(), whole, &bare);
        // The goals must hold for every term, so the worst one is kept. For the two broad terms
        // p99 is the slowest of 20 samples.
        worstFirstP99 = std::max(worstFirstP99, first.p99);
        worstWholeRatio = std::max(worstWholeRatio, whole.median / bare.median);
    }
    // Empties the C stream's buffer, so the tables above come out before the goals even if those
    // are written through another stream.
    std::fflush(stdout);
    norv::bench::printGoal("save / bare insert, median", save.median / saveBare.median, true, 3.0);
    norv::bench::printGoal("load / bare select, median", load.median / loadBare.median, true, 3.0);
    // Times are in milliseconds and this goal is in seconds: a p99 of 85 ms is given as 0.085
    // against the limit of 0.1.
    norv::bench::printGoal("worst first screenful of a search p99, s", worstFirstP99 / 1000, true, 0.1);
    norv::bench::printGoal("worst whole search / bare SELECT, median", worstWholeRatio, true, 1.5);
    // A folder named on the command line is kept, with its database, for inspection afterwards.
    if (argc <= 1) fs::remove_all(folder);
    return 0;
}
