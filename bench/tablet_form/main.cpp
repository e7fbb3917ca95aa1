// Times what the crew waits for after each typed cell on the tablet form:
// the value committed (draft written), the whole page re-laid out from the
// rows of every record, and painted, in a 1920 x 1080 window.
//
//   bench_tablet_form [work folder] [--records N] [--runs K]
//
// Each run times 20 edits and reports their median; the goal is one frame
// at 60 Hz (16 ms).
#include "BenchSupport.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/Folders.h"
#include "Records/Database.h"
#include "Tablet/ui/FormCanvas.h"
#include "Tablet/ui/NativeTabletWorkspace.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

namespace fs = std::filesystem;

// Completed records in one statement: many job pages of 20 rows.
void fill(pole::Database& database, int count) {
    const std::string sql = fmt::format(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<{}) "
        "INSERT INTO inspections(uuid,created_local,status,customer,inspector,weather,map_number,location,"
        "pole_number,notes,job_number,vintage,species,preservative,class,height,original,effective) "
        "SELECT printf('u-%d',i),printf('2026-01-%02d %02d:%02d:00',1+i/1440%28,i/60%24,i%60),'Completed',"
        "'Wrenholt Electric Cooperative','Pat Lee','Sunny',printf('M-%d',i/20),printf('County Rd %d',i%37),"
        "printf('P-%d',i),CASE WHEN i%3=0 THEN 'Woodpecker holes near the top' ELSE '' END,'J-7',"
        "'1975','SP','CCA','4','40',38+i%5,36+i%3 FROM n",
        count);
    char* error = nullptr;
    if (sqlite3_exec(database.connection(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        throw std::runtime_error(error ? error : "fill failed");
}

}  // namespace

int main(int argc, char** argv) {
    int records = 50000;
    int runs = 3;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc) records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        else rest.push_back(argv[i]);
    }
    QApplication app(argc, argv);
    const fs::path folder = norv::bench::workFolder(static_cast<int>(rest.size()), rest.data());
    pole::Database database(folder / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false);
    fill(database, records);
    pole::DeviceSettings settings;
    settings.inspector = "Pat Lee";

    QWidget window;
    window.resize(1920, 1080);
    auto* layout = new QVBoxLayout(&window);
    auto* host = new QWidget;
    host->setLayout(new QVBoxLayout);
    layout->addWidget(host);
    window.show();
    pole::ui::NativeTabletWorkspace workspace(pole::ui::WorkspaceContext{
        [host] { return host; }, &window, database, settings, pole::assetsDirectory(), folder,
        [](pole::ui::ContentDialog&) -> QCoro::Task<pole::ui::ContentDialogResult> {
            co_return pole::ui::ContentDialogResult::None;
        },
        [](std::string) {}, [] { return false; }});
    pole::ui::NativeTabletWorkspace::State& state = workspace.state();
    const double load = norv::bench::seconds([&] { workspace.render(); });
    // A new record, its pole number cell open.
    state.selectRow(0, "new");
    QApplication::processEvents();
    if (!state.editing || !state.editor) throw std::runtime_error("no record opened");
    // Nineteen saved records share its page: dated as it is, without a map.
    const std::string sql = fmt::format(
        "UPDATE inspections SET created_local='{}'||substr(created_local,11),map_number='' WHERE id<=19",
        state.record.created_local.substr(0, 10));
    if (sqlite3_exec(database.connection(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot fill the page");
    state.rowsLoaded = false;
    state.render();
    state.beginCell("pole");
    const std::size_t shown = state.pages.at(state.currentPage).rows.size();
    if (shown != pole::reports::rowsPerPage) throw std::runtime_error(fmt::format("{} rows on the page", shown));
    fmt::print("{} records, first render {:.1f} ms, form {}x{}, {} rows and {} cells on the page\n", records,
               load * 1000, state.formCanvas->width(), state.formCanvas->height(), shown, state.cells.size());

    for (int run = 1; run <= runs; ++run) {
        std::vector<double> times, commits, rows;
        for (int edit = 0; edit < 20; ++edit) {
            state.beginCell("pole");
            state.editor->setText(QString::fromStdString(fmt::format("B-{}-{}", run, edit)));
            double commit = 0, reload = 0;
            times.push_back(norv::bench::seconds([&] {
                commit = norv::bench::seconds([&] { state.commitActiveCell(); });
                state.render();
                state.formCanvas->grab();
            }));
            // The rows and pages part of the redraw, timed on its own.
            reload = norv::bench::seconds([&] { state.reloadRows(); });
            commits.push_back(commit);
            rows.push_back(reload);
        }
        const auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2] * 1000;
        };
        fmt::print("run {}: median {:.2f} ms (of which the commit with its draft write {:.2f} ms; rows and pages alone {:.2f} ms), worst "
                   "{:.2f} ms over {} edits\n",
                   run, median(times), median(commits), median(rows), *std::max_element(times.begin(), times.end()) * 1000,
                   times.size());
    }
    if (rest.size() < 2) fs::remove_all(folder);
    return 0;
}
