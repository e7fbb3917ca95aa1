// Times the pole screen's keypad edit on a database of many records: from
// the press of the keypad's Accept to the record saved (the edit's own
// save and its button update), then one rebuild of the pole screen, as the
// crew waits for them after every value.
//
//   norv_pole_edit_bench [--records N] [--runs K] [--data-dir DIR]
//
// Without --data-dir a temporary folder is used and removed. A folder
// without "Ardvane/inspections.sqlite3" is first filled with N records.
// The program is launched on that folder with a record of 40 in added, and
// the record opened as the crew opens it: its card on HOME, then EDIT.
#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/Folders.h"
#include "Records/Database.h"
#include "UI/ui/ContentDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Fills a new database with `count` records whose values depend only on the index, so two
// databases filled with the same count hold the same data. The text varies in short cycles:
// locations repeat after 37 records, and every third record has empty notes.
void fill(const fs::path& file, int count) {
    pole::Database database(file, "Pat Lee", "Eastern Standard Time", false);
    // One transaction spans the whole loop, so the records are committed together at the end
    // instead of one by one, which would make a fill of 50,000 far slower.
    sqlite3_exec(database.connection(), "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 1; i <= count; ++i) {
        pole::Inspection record = database.createInspection();
        record.header.job_number = "J-2024-07";
        record.header.inspector = "Pat Lee";
        record.header.weather = "Sunny";
        record.header.location = fmt::format("County Rd {}", 100 + i % 37);
        record.header.map_number = fmt::format("M-{}", 1000 + i);
        record.pole_number = fmt::format("P-{}", 50000 + i);
        record.notes = i % 3 ? "Woodpecker holes near the top; shell sound." : "";
        // For record 7 this gives vintage 1967, class 5, height 50, original 39 and effective 34.
        // Original and effective use the same remainder, so the effective size stays 5 below the
        // original.
        record.fields = {{"vintage", fmt::format("{}", 1960 + i % 50)},
                         {"species", "SP"},
                         {"preservative", "CCA"},
                         {"class", fmt::format("{}", 2 + i % 4)},
                         {"height", fmt::format("{}", 35 + 5 * (i % 4))},
                         {"original", fmt::format("{}", 38 + i % 6)},
                         {"effective", fmt::format("{}", 33 + i % 6)}};
        record.inspection_methods = {"Sound & Bore"};
        // Records 5, 10, 15 and so on are only saved, the rest completed, so one in five differs
        // in how it was stored.
        if (i % 5 == 0) database.saveInspection(record);
        else database.completeInspection(record);
    }
    sqlite3_exec(database.connection(), "COMMIT", nullptr, nullptr, nullptr);
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Runs the event loop by hand until the condition holds, since the benchmark never calls exec().
// The condition is tested before any event is processed, so one that already holds returns at
// once. With no events pending, processEvents() returns immediately and the loop polls again
// without sleeping, so a timed wait is not rounded up to a sleep interval. After 10 seconds it
// gives up with false, which the callers turn into an exception.
bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Qt also lists hidden top-level widgets, so visibility decides whether a dialog counts as open. A
// null result is an ordinary answer here: the edit loop waits first for a dialog to appear and
// later for it to be gone.
pole::ui::ContentDialog* openDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<pole::ui::ContentDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

// Finds a button by its exact accessible name, the first visible match at any depth below
// `parent`. Hidden ones are passed over, so a screen kept out of sight cannot answer for the one
// shown. Returns null when nothing matches, which lets waitFor() poll it.
QAbstractButton* button(QWidget* parent, const QString& name) {
    for (auto* candidate : parent->findChildren<QAbstractButton*>())
        if (candidate->accessibleName() == name && candidate->isVisible()) return candidate;
    return nullptr;
}

// The panel the screens build into.
QWidget* content() {
    // Looked up afresh on every call and never kept across a screen change. It throws rather than
    // returning null, so callers can pass the result straight on.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<pole::MainWindow*>(widget))
            if (auto* panel = window->findChild<QWidget*>(QStringLiteral("content"))) return panel;
    throw std::runtime_error("no main window");
}

// click() runs directly connected handlers before it returns, so the work they do is finished when
// this function ends; the timing of the screen build rests on that. Qt ignores a click on a
// disabled button, and that case raises no error here.
void press(QWidget* parent, const QString& name) {
    QAbstractButton* found = button(parent, name);
    if (!found) throw std::runtime_error("no button " + name.toStdString());
    found->click();
}

// One edit's three timed stretches, in milliseconds. The way back to HOME lies between the first
// and the second and is counted in neither.
struct Times {
    double saved = 0;    // Accept to the record saved and its button updated
    double built = 0;    // the pole screen built again
    double shown = 0;    // the old screen released, the new one laid out and painted
};

// Takes a copy because the caller still needs its own list for the maximum. With an even count it
// returns the upper of the two middle values: of 20 runs, index 10, the 11th smallest. The list
// must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int records = 50000;
    int runs = 20;
    fs::path folder;
    // Options come in name and value pairs. A last name without a value is not read, and an
    // unknown name is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--records") records = std::atoi(argv[i + 1]);
        else if (name == "--runs") runs = std::atoi(argv[i + 1]);
        else if (name == "--data-dir") folder = fs::absolute(argv[i + 1]);
    }
    // Remembered for the end, where only a folder made here is deleted. The process id keeps
    // benchmarks running at the same time out of each other's folders.
    const bool temporary = folder.empty();
    if (temporary) folder = fs::temp_directory_path() / fmt::format("norv-pole-bench-{}", ::getpid());
    fs::create_directories(folder);
    // The environment has to be ready before QApplication picks its platform plugin and before the
    // data and settings paths are asked for. The 0 keeps a platform the caller has already set;
    // the 1s replace the user's own data and config folders with the benchmark's.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    QApplication application(argc, argv);
    try {
        const fs::path file = pole::dataDirectory() / "inspections.sqlite3";
        fs::create_directories(file.parent_path());
        // A database already in the folder is used as it stands, so `--records` matters only for
        // the first run on a given `--data-dir`.
        if (!fs::exists(file)) {
            const auto start = Clock::now();
            fill(file, records);
            fmt::print("filled {} records in {:.0f} ms\n", records, milliseconds(Clock::now() - start));
        }

        // The settings file names the inspector; the record to edit is saved.
        pole::DeviceSettings settings;
        settings.inspector = "Pat Lee";
        settings.save(pole::settingsPath());
        std::int64_t id = 0;
        {
            // The inner scope closes this connection before the app starts; only the record's id
            // outlives it, for the printed result.
            pole::Database database(file, "Pat Lee", "Eastern Standard Time", false);
            pole::Inspection record = database.createInspection();
            // The same 40 is expected below in the name of the circumference button.
            record.fields["original"] = "40";
            database.saveInspection(record);
            id = record.id;
        }

        pole::App app;
        app.onLaunched();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<pole::MainWindow*>(widget)) window->resize(390, 844);
        // The record saved last is HOME's last card.
        QCoreApplication::processEvents();
        while (QAbstractButton* next = button(content(), QStringLiteral("Next record"))) {
            // Without this test a disabled button on the last card would be clicked without effect
            // and the loop would never end.
            if (!next->isEnabled()) break;
            press(content(), QStringLiteral("Next record"));
            QCoreApplication::processEvents();
            // Outside exec(), processEvents() leaves deleteLater() requests waiting, so they are
            // carried out explicitly. Otherwise the widgets of every card passed would pile up.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        press(content(), QStringLiteral("Edit record"));
        std::string original = "40";
        // The button's accessible name carries its value, so finding "Circumference 40" shows both
        // that the screen is up and that the value has been read.
        if (!waitFor([&] { return button(content(), QString::fromStdString("Circumference " + original)); }))
            throw std::runtime_error("the record did not open on the pole screen");
        QCoreApplication::processEvents();

        std::vector<Times> times;
        for (int run = 0; run < runs; ++run) {
            // Values run from 30 to 89 and then start over, so they have two digits and differ
            // from the one before. A repeated value would make the wait after Accept succeed on
            // the old button name.
            const std::string value = std::to_string(30 + run % 60);
            const QString before = QString::fromStdString("Circumference " + original);
            press(content(), before);
            if (!waitFor([] { return openDialog() != nullptr; })) throw std::runtime_error("no keypad");
            pole::ui::ContentDialog* keypad = openDialog();
            press(keypad, "Clear");
            for (const char digit : value) press(keypad, QString(QChar(digit)));

            const QString after = QString::fromStdString("Circumference " + value);
            // The clock starts after the digits are typed, so only Accept and what follows from it
            // is measured.
            const auto accepted = Clock::now();
            press(keypad, "Accept");
            // Both must hold: the keypad gone and the button renamed to the new value. Either
            // alone could come before the edit is complete.
            if (!waitFor([&] { return !openDialog() && button(content(), after); }))
                throw std::runtime_error("the value was not saved");
            const auto saved = Clock::now();
            // The next run looks for the button under this value.
            original = value;
            // Back on HOME, EDIT builds the pole screen again.
            press(content(), QStringLiteral("Back to Home"));
            QCoreApplication::processEvents();
            // Deletions left over from the earlier screens are carried out here, before the clock
            // starts, so they do not count towards the build.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const auto editing = Clock::now();
            press(content(), QStringLiteral("Edit record"));
            // Read straight after the click, so it covers what the handler did itself; work left
            // in the event queue falls into the next stretch.
            const auto built = Clock::now();
            // The old screen's widgets go, the new one is laid out and painted.
            QCoreApplication::processEvents();
            const auto rebuilt = Clock::now();
            times.push_back({milliseconds(saved - accepted), milliseconds(built - editing), milliseconds(rebuilt - built)});
        }
        std::vector<double> save;
        std::vector<double> build;
        std::vector<double> show;
        std::vector<double> total;
        for (const auto& t : times) {
            save.push_back(t.saved);
            build.push_back(t.built);
            show.push_back(t.shown);
            // Added up per run, so the median below is that of whole edits and can differ from the
            // sum of the three medians.
            total.push_back(t.saved + t.built + t.shown);
        }
        fmt::print("{} edits on record {} of a database of {} records\n", runs, id, records);
        fmt::print("  accept to saved:  median {:.1f} ms, worst {:.1f} ms\n", median(save),
                   *std::max_element(save.begin(), save.end()));
        fmt::print("  screen built:     median {:.1f} ms, worst {:.1f} ms\n", median(build),
                   *std::max_element(build.begin(), build.end()));
        fmt::print("  laid out, shown:  median {:.1f} ms, worst {:.1f} ms\n", median(show),
                   *std::max_element(show.begin(), show.end()));
        fmt::print("  together:         median {:.1f} ms, worst {:.1f} ms (goal: under 50 ms)\n", median(total),
                   *std::max_element(total.begin(), total.end()));
    } catch (const std::exception& error) {
        fmt::print(stderr, "{}\n", error.what());
        return 1;
    }
    // The app was a local of the try block and is destroyed by now, so its files are no longer in
    // use when the folder goes.
    if (temporary) fs::remove_all(folder);
    return 0;
}
