// Times what the crew waits for when the tablet layout is switched on over a
// data folder of 50,000 records: the tablet workspace made (as the mode
// switch makes it, NativeTabletWorkspace over the open database), rendered,
// and its first page painted in a 1920 x 1080 window. Each open makes the
// workspace anew, as each switch does; the figure is the median of the opens
// and the goal is under half a second.
//
//   bench_tablet_open [work folder] [--records N] [--opens K]
#include "BenchSupport.h"
#include "TabletBench.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/Folders.h"
#include "Records/Database.h"
#include "Tablet/ui/FormCanvas.h"
#include "Tablet/ui/FormView.h"
#include "Tablet/WorkspaceModel.h"
#include "Tablet/ui/NativeTabletWorkspace.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <memory>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    int records = 50000;
    int opens = 5;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc) records = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--opens") && i + 1 < argc) opens = std::atoi(argv[++i]);
        else rest.push_back(argv[i]);
    }
    QApplication app(argc, argv);
    const fs::path folder = norv::bench::workFolder(static_cast<int>(rest.size()), rest.data());
    {
        pole::Database filling(folder / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false);
        norv::bench::fillTabletRecords(filling, records);
    }
    pole::Database database(folder / "inspections.sqlite3", "Pat Lee", "Eastern Standard Time", false);
    pole::DeviceSettings settings;
    settings.inspector = "Pat Lee";

    QWidget window;
    window.resize(1920, 1080);
    auto* layout = new QVBoxLayout(&window);
    auto* host = new QWidget;
    host->setLayout(new QVBoxLayout);
    layout->addWidget(host);
    window.show();
    QApplication::processEvents();
    norv::bench::PaintCounter paints;
    app.installEventFilter(&paints);

    std::vector<double> times, made, rendered;
    std::size_t pages = 0, shown = 0;
    for (int open = 0; open < opens; ++open) {
        std::unique_ptr<pole::ui::NativeTabletWorkspace> workspace;
        const int before = paints.count;
        double making = 0, rendering = 0;
        times.push_back(norv::bench::seconds([&] {
            making = norv::bench::seconds([&] {
                workspace = norv::bench::makeTabletWorkspace(host, &window, database, settings, folder);
            });
            rendering = norv::bench::seconds([&] { workspace->render(); });
            // The window is shown: the event loop lays the page out and
            // paints it.
            while (paints.count == before) {
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            }
        }));
        made.push_back(making);
        rendered.push_back(rendering);
        workspace.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The pages the form drew, from the rows of the same database.
    pole::WorkspaceModel model(database, settings, folder);
    model.reloadRows();
    pages = model.pages().size();
    shown = model.pages().empty() ? 0 : model.pages().at(model.currentPage()).rows.size();
    if (shown == 0) throw std::runtime_error("no rows on the first page");
    const auto ms = [](const std::vector<double>& values) { return norv::bench::median(values) * 1000; };
    fmt::print("{} records, {} pages, {} rows on the first page; {} opens\n", records, pages, shown, opens);
    fmt::print("first page shown: median {:.0f} ms, worst {:.0f} ms (workspace made {:.0f} ms, rendered {:.0f} ms, "
               "the rest laying out and painting)\n",
               ms(times), *std::max_element(times.begin(), times.end()) * 1000, ms(made), ms(rendered));
    norv::bench::printGoal("tablet layout's first page at 50,000 records, s", norv::bench::median(times), true, 0.5);
    if (rest.size() < 2) fs::remove_all(folder);
    return 0;
}
