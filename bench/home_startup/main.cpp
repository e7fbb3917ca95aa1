// Measures the field program's start-up up to a built home screen: the main
// window and its content, then the start-up data loading (settings,
// database, reference catalogs, current record, integrity check) and the
// home screen with all saved records, on the offscreen platform.
//
//   norv_home_startup_bench [--records N] [--runs K] [--data-dir DIR]
//
// Without --data-dir a temporary folder is used and removed. A folder
// without "inspections.sqlite3" is first filled with N records (every
// fifth a draft); --runs 0 only fills it.
#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"

#include <QApplication>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void fill(const fs::path& file, int count) {
    pole::Database database(file, "Pat Lee", "Eastern Standard Time", false);
    sqlite3_exec(database.connection(), "BEGIN", nullptr, nullptr, nullptr);
    const char* methods[] = {"Sound & Bore", "Excavate", "Visual"};
    for (int i = 1; i <= count; ++i) {
        pole::Inspection record = database.createInspection();
        record.header.job_number = "J-2024-07";
        record.header.inspector = "Pat Lee";
        record.header.weather = "Sunny";
        record.header.location = fmt::format("County Rd {}", 100 + i % 37);
        record.header.map_number = fmt::format("M-{}", 1000 + i);
        record.header.township = 10 + i % 20;
        record.header.range_number = 30 + i % 9;
        record.header.section = 1 + i % 36;
        record.header.side = i % 2 ? "NE" : "W";
        record.pole_number = fmt::format("P-{}", 50000 + i);
        record.notes = i % 3 ? "Woodpecker holes near the top; shell sound." : "";
        record.fields = {{"vintage", fmt::format("{}", 1960 + i % 50)},
                         {"species", "SP"},
                         {"preservative", "CCA"},
                         {"class", fmt::format("{}", 2 + i % 4)},
                         {"height", fmt::format("{}", 35 + 5 * (i % 4))},
                         {"original", fmt::format("{}", 38 + i % 6)},
                         {"effective", fmt::format("{}", 33 + i % 6)},
                         {"disposition", i % 7 == 0 ? "REJECT" : "GOOD"}};
        record.inspection_methods = {methods[i % 3]};
        if (i % 4 == 0) record.inspection_methods.insert(methods[(i + 1) % 3]);
        if (i % 5 == 0) database.saveInspection(record);
        else database.completeInspection(record);
    }
    sqlite3_exec(database.connection(), "COMMIT", nullptr, nullptr, nullptr);
}

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char** argv) {
    int records = 50000;
    int runs = 5;
    fs::path folder;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--records") records = std::atoi(argv[i + 1]);
        else if (name == "--runs") runs = std::atoi(argv[i + 1]);
        else if (name == "--data-dir") folder = fs::absolute(argv[i + 1]);
    }
    const bool temporary = folder.empty();
    if (temporary) folder = fs::temp_directory_path() / fmt::format("norv-home-bench-{}", ::getpid());
    fs::create_directories(folder);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    pole::setDataDirectoryOverride(folder);
    pole::diagnostics::configureLogFolder(folder, "NORV");

    const fs::path file = folder / "inspections.sqlite3";
    if (!fs::exists(file)) {
        const auto start = Clock::now();
        fill(file, records);
        fmt::print("filled {} records in {:.0f} ms\n", records, milliseconds(Clock::now() - start));
    }

    QApplication application(argc, argv);
    std::vector<double> totals;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        pole::App app;
        app.createMainWindow();
        app.createWindowContent();
        app.loadData();
        app.window->show();
        QApplication::processEvents();
        const double total = milliseconds(Clock::now() - start);
        if (app.screens.current() != pole::ScreenId::Home) {
            fmt::print(stderr, "the home screen did not show\n");
            return 1;
        }
        totals.push_back(total);
        fmt::print("run {}: start-up to home screen {:.1f} ms\n", run + 1, total);
    }
    if (!totals.empty()) {
        std::sort(totals.begin(), totals.end());
        fmt::print("median {:.1f} ms, best {:.1f} ms, worst {:.1f} ms over {} runs\n", totals[totals.size() / 2],
                   totals.front(), totals.back(), totals.size());
    }
    if (runs > 0) {
        // Where the time goes: the parts of the store that start-up calls.
        pole::Database database(file, "Pat Lee", "Eastern Standard Time", true);
        auto start = Clock::now();
        const auto all = database.searchInspections("");
        fmt::print("  searchInspections of {} records: {:.1f} ms\n", all.size(), milliseconds(Clock::now() - start));
        start = Clock::now();
        const std::string integrity = database.integrityCheck();
        fmt::print("  integrityCheck (\"{}\"): {:.1f} ms\n", integrity, milliseconds(Clock::now() - start));
        start = Clock::now();
        database.latestDraft();
        fmt::print("  latestDraft: {:.1f} ms\n", milliseconds(Clock::now() - start));
    }
    if (temporary) fs::remove_all(folder);
    return 0;
}
