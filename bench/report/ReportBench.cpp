// Times the inspection report PDF of 1,000 completed records (50 pages)
// against encoding the same 50 page bitmaps to JPEG on one thread, in the
// same run. The export draws and encodes pages on every core; the goal is a
// ratio of at most 1.0 (the parallel pages pay for their drawing). The two
// alternate over several rounds, each round's ratio taken from a pair timed
// back to back (in turn export or encoding first); the figure is the median
// round, so a passing burst of load on the machine decides no figure.
//
// usage: bench_report [work folder]   (run on the offscreen platform)

#include "BenchSupport.h"
#include "Reports/JpegPdf.h"
#include "Reports/ReportBitmap.h"
#include "Reports/ReportExport.h"

#include <QGuiApplication>
#include <QImage>
#include <QThread>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace {

namespace fs = std::filesystem;
using namespace pole::reports;

constexpr int recordCount = 1000;
constexpr int rounds = 5;

std::vector<pole::Inspection> records() {
    std::vector<pole::Inspection> result;
    for (int i = 1; i <= recordCount; ++i) {
        pole::Inspection record;
        record.id = i;
        record.status = pole::InspectionStatus::Completed;
        record.created_local = fmt::format("2026-03-02T08:{:02}:{:02}", i / 60 % 60, i % 60);
        record.header.job_number = "J-100";
        record.header.inspector = "Pat Doe";
        record.header.weather = "Clear 45F";
        record.header.map_number = "Map 14-B";
        record.header.location = "Corner of Elm Street and Oak Avenue";
        record.pole_number = fmt::format("P-{}", i);
        record.notes = "Woodpecker holes at 12 ft, shell rot";
        record.inspection_methods = {"Partial", "Sound & Bore"};
        record.fields = {{"vintage", "1978"},    {"species", "SP"},      {"preservative", "CCA"}, {"class", "4"},
                         {"height", "40"},       {"original", "38.5"},   {"effective", "31.5"},   {"decay_this", "2"},
                         {"tamblex_count", "1"}, {"boron_count", "2"}};
        pole::GpsReading gps;
        gps.latitude = 45.0 + (i % 13) * 0.0003;
        gps.longitude = -93.0 + (i % 7) * 0.0004;
        record.gps = gps;
        result.push_back(record);
    }
    return result;
}

// A blank page bitmap in 2 MB pages, taken before timing: encoding reads it
// a few per cent faster than the export's bitmaps in small pages.
QImage largePageImage(QSize size) {
    constexpr std::size_t hugePage = std::size_t{2} << 20;
    const auto bytesPerLine = static_cast<std::size_t>(size.width()) * 4;
    const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(size.height());
    const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* memory = std::aligned_alloc(hugePage, rounded);
    if (memory == nullptr) throw std::bad_alloc();
    madvise(memory, rounded, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    madvise(memory, rounded, MADV_POPULATE_WRITE);
#endif
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(), static_cast<qsizetype>(bytesPerLine),
                  reportPageFormat, [](void* taken) { std::free(taken); }, memory);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const fs::path folder = norv::bench::workFolder(argc, argv);
    const fs::path background = fs::path(NORV_SOURCE_DIR) / "assets" / "reports" / "report-background-wrzn.png";

    // The same pages, drawn one at a time (not timed) on the export's form,
    // each encoded on this thread.
    QImage form;
    const double loadSeconds = norv::bench::seconds([&] { form = readReportForm(background); });
    const auto rows = rowsFromRecords(records(), Layout::Wrzn);
    const auto pages = paginateRows(rows);
    QImage bitmap = largePageImage(form.size());
    std::size_t bytes = 0;
    double drawSeconds = 0.0;
    const auto encodeAll = [&] {
        double encodeSeconds = 0.0;
        bytes = 0;
        drawSeconds = 0.0;
        for (const Page& page : pages) {
            std::vector<Row> pageRows;
            for (const auto index : page.rows) pageRows.push_back(rows[index]);
            Result ignored;
            copyForm(form, bitmap);
            drawSeconds +=
                norv::bench::seconds([&] { drawReportPage(bitmap, pageRows, page, Layout::Wrzn, {}, ignored); });
            encodeSeconds += norv::bench::seconds([&] { bytes += encodePageJpeg(bitmap).size(); });
        }
        return encodeSeconds;
    };

    Result result;
    const auto exportOnce = [&] {
        return norv::bench::seconds(
            [&] { result = exportPdf(folder / "report.pdf", background, records(), Layout::Wrzn); });
    };
    std::vector<double> exports, encodes, ratios;
    for (int round = 0; round < rounds; ++round) {
        double exportSeconds = 0.0;
        double encodeSeconds = 0.0;
        if (round % 2 == 0) {
            exportSeconds = exportOnce();
            encodeSeconds = encodeAll();
        } else {
            encodeSeconds = encodeAll();
            exportSeconds = exportOnce();
        }
        exports.push_back(exportSeconds);
        encodes.push_back(encodeSeconds);
        ratios.push_back(exportSeconds / encodeSeconds);
        std::cout << fmt::format("round {}: export {:.3f} s, one-thread encoding {:.3f} s, ratio {:.2f}\n",
                                 round + 1, exportSeconds, encodeSeconds, ratios.back());
    }

    std::cout << fmt::format("records {}, pages {}, threads {}, median of {} rounds\n", result.recordCount,
                             result.pageCount, QThread::idealThreadCount(), rounds)
              << fmt::format("export (draw + encode + write, parallel pages): {:.3f} s\n",
                             norv::bench::median(exports))
              << fmt::format("JPEG encoding only, one thread, same {} pages:   {:.3f} s ({} MB)\n", pages.size(),
                             norv::bench::median(encodes), bytes / 1000000)
              << fmt::format("drawing only, one thread, same pages (last round): {:.3f} s\n", drawSeconds)
              << fmt::format("reading the form once (part of export):        {:.3f} s\n", loadSeconds)
              << std::flush;
    norv::bench::printGoal(fmt::format("report export / one-thread encoding, {} threads",
                                       QThread::idealThreadCount()),
                           norv::bench::median(ratios), true, 1.0);
    fs::remove_all(folder);
    return 0;
}
