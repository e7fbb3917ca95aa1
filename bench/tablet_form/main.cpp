// Times what the crew waits for after each typed cell on the tablet form:
// the value committed (draft written), the whole page laid out again from
// the rows of every record, and painted, in a 1920 x 1080 window.
//
//   bench_tablet_form [work folder] [--records N] [--runs K]
//
// Each run times 20 edits whose redraw repaints the whole page, then 20
// whose redraw repaints what the form marks as changed, and reports their
// medians; the goal is one frame at 60 Hz (16 ms) for the whole page. The
// program's call is the tablet workspace's render() after InlineEditor's
// commit, as typing a value and moving on from the cell runs it.
#include "BenchSupport.h"
#include "TabletBench.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/Folders.h"
#include "Records/Database.h"
#include "Tablet/ui/FormCanvas.h"
#include "Tablet/WorkspaceModel.h"
#include "Tablet/ui/NativeTabletWorkspace.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

namespace fs = std::filesystem;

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
    norv::bench::fillTabletRecords(database, records);
    pole::DeviceSettings settings;
    settings.inspector = "Pat Lee";

    QWidget window;
    window.resize(1920, 1080);
    auto* layout = new QVBoxLayout(&window);
    auto* host = new QWidget;
    host->setLayout(new QVBoxLayout);
    layout->addWidget(host);
    window.show();
    auto made = norv::bench::makeTabletWorkspace(host, &window, database, settings, folder);
    // The form's one text box while a cell is open; the form's page.
    const auto openBox = [host]() -> QLineEdit* {
        for (QLineEdit* box : host->findChildren<QLineEdit*>())
            if (box->isVisible()) return box;
        return nullptr;
    };
    const auto canvas = [host] { return host->findChild<pole::ui::FormCanvas*>(); };
    norv::bench::PaintCounter paints;
    app.installEventFilter(&paints);
    const double load = norv::bench::seconds([&] { made->render(); });
    // A new record, its pole number cell open.
    made->tap(0, "new");
    QApplication::processEvents();
    const std::optional<pole::Inspection> opened = made->currentRecord();
    if (!made->isEditing() || !opened || !openBox()) throw std::runtime_error("no record opened");
    const std::int64_t openId = opened->id;
    // Nineteen saved records share its page: its date, job and map.
    const std::string sql = fmt::format(
        "UPDATE inspections SET created_local='{}'||substr(created_local,11),job_number='{}',map_number='{}' "
        "WHERE id<=19",
        opened->created_local.substr(0, 10), opened->header.job_number, opened->header.map_number);
    if (sqlite3_exec(database.connection(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot fill the page");
    // The form again on the changed rows, the draft left open resumed.
    made.reset();
    made = norv::bench::makeTabletWorkspace(host, &window, database, settings, folder);
    pole::ui::NativeTabletWorkspace& workspace = *made;
    workspace.render();
    workspace.tap(0, "new");
    QApplication::processEvents();
    if (!workspace.isEditing() || workspace.currentRecord()->id != openId) throw std::runtime_error("no draft resumed");
    workspace.tap(openId, "pole");
    // The window takes the form's height and the form follows the window:
    // a few rounds until both keep their size.
    for (int round = 0; round < 5; ++round) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // The same record open in the rows and pages of the form's own kind,
    // for their part of the redraw timed alone.
    pole::WorkspaceModel rowsModel(database, settings, folder);
    rowsModel.loadNew();
    rowsModel.beginEditing();
    rowsModel.reloadRows();
    if (rowsModel.record().id != openId) throw std::runtime_error("the rows' model opened another record");
    const std::size_t shown = rowsModel.pages().at(rowsModel.currentPage()).rows.size();
    if (shown != pole::reports::rowsPerPage) throw std::runtime_error(fmt::format("{} rows on the page", shown));
    fmt::print("{} records, first render {:.1f} ms, form {}x{}, {} rows and {} widgets on the page\n", records,
               load * 1000, canvas()->width(), canvas()->height(), shown,
               canvas()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());

    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2] * 1000;
    };
    std::vector<double> wholeRuns;
    for (int run = 1; run <= runs; ++run) {
        for (const bool whole : {true, false}) {
            std::vector<double> times, commits, rows, redraws, build, settle, paint;
            std::size_t kept = 0, elements = 0;
            for (int edit = 0; edit < 20; ++edit) {
                workspace.tap(openId, "pole");
                QLineEdit* box = openBox();
                if (!box) throw std::runtime_error("the pole number cell did not open");
                box->setText(QString::fromStdString(fmt::format("B-{}-{}-{}", run, whole, edit)));
                QObjectList before = canvas()->children();
                std::sort(before.begin(), before.end());
                double commit = 0, reload = 0;
                // The redraw ends when the old page is gone and the new one is
                // laid out and painted.
                times.push_back(norv::bench::seconds([&] {
                    // Enter commits the cell, as typing a value and moving on does.
                    commit = norv::bench::seconds([&] {
                        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                        QApplication::sendEvent(box, &enter);
                    });
                    redraws.push_back(norv::bench::seconds([&] {
                        build.push_back(norv::bench::seconds([&] { workspace.render(); }));
                        settle.push_back(norv::bench::seconds([&] {
                            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                        }));
                        // Every element painted again, as on a page made anew.
                        if (whole) canvas()->update();
                        // The window is shown: the event loop paints it, once.
                        const int before = paints.count;
                        paint.push_back(norv::bench::seconds([&] { QApplication::processEvents(); }));
                        if (paints.count == before) throw std::runtime_error("the page was not painted");
                    }));
                }));
                // The page's widgets that served the last page too.
                for (QObject* child : canvas()->children()) {
                    if (!child->isWidgetType()) continue;
                    ++elements;
                    kept += std::binary_search(before.begin(), before.end(), child);
                }
                // The rows and pages part of the redraw, timed on its own.
                reload = norv::bench::seconds([&] { rowsModel.reloadRows(); });
                commits.push_back(commit);
                rows.push_back(reload);
            }
            if (whole) wholeRuns.push_back(median(redraws));
            fmt::print("run {}, {}: redraw (layout and paint) median {:.2f} ms, worst {:.2f} ms; with the commit "
                       "and its draft write median {:.2f} ms (commit {:.2f} ms); rows and pages alone {:.2f} ms; "
                       "{} edits\n",
                       run, whole ? "whole page repainted" : "changed parts repainted", median(redraws),
                       *std::max_element(redraws.begin(), redraws.end()) * 1000, median(times), median(commits),
                       median(rows), times.size());
            fmt::print("  the redraw's parts: page laid out {:.2f} ms, old elements gone and layout {:.2f} ms, shown "
                       "and painted {:.2f} ms; of the page's {} widgets {} kept from the last page\n",
                       median(build), median(settle), median(paint), elements / times.size(), kept / times.size());
        }
    }
    if (!wholeRuns.empty())
        norv::bench::printGoal("tablet form redraw after one cell edit, whole page, ms", norv::bench::median(wholeRuns),
                               true, 16);
    if (rest.size() < 2) fs::remove_all(folder);
    return 0;
}
