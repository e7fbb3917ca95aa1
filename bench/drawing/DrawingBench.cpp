// Times the drawing bitmap, pole::rasterizeDrawing as the tablet's
// drawing dialog calls it when strokes are committed over the saved diagram:
// a drawing of 200 strokes of 100 points each over a background picture (the
// previous diagram bitmap) into a new GUID-named durable 1024 x 1024 BMP.
// The baseline writes the same BMP from a blank image into a new file with
// the durable work a new name needs (a flush of the file, then of its
// folder). The goal is at most 1.8 times.
//
// The two are run in turns, 21 times each, so that other work on the
// machine weighs on both alike; each figure is the median of its runs.
//
// usage: bench_drawing [work folder [--once]]
//
// With --once it saves the drawing once (and writes the blank BMP and works
// out the coverage alone once) and prints nothing, for a profiler to count
// one of each; a background left in the folder by an earlier run is reused.

#include "BenchSupport.h"
#include "Configuration/Files.h"
#include "Documentation/DrawingRaster.h"
#include "Documentation/StrokeCoverage.h"
#include "Documentation/StrokeText.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

using pole::CanvasPoint;
using pole::Stroke;

// Finger strokes: random walks of 100 positions about 6 units apart, kept
// inside the disc, with the normal or the larger brush.
std::vector<Stroke> fingerStrokes(int strokes, int points) {
    std::mt19937 random(24);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<Stroke> result;
    for (int s = 0; s < strokes; ++s) {
        Stroke stroke{{}, s % 4 == 0 ? 70.0F : 35.0F};
        const float radius = 480 * std::sqrt(unit(random));
        const float angle = 6.2831853F * unit(random);
        CanvasPoint at{512 + radius * std::cos(angle), 512 + radius * std::sin(angle)};
        float heading = 6.2831853F * unit(random);
        for (int p = 0; p < points; ++p) {
            stroke.points.push_back(pole::clampToDrawingDisc(at));
            heading += (unit(random) - 0.5F) * 0.6F;
            at = {at.x + 6 * std::cos(heading), at.y + 6 * std::sin(heading)};
        }
        result.push_back(std::move(stroke));
    }
    return result;
}

double medianSeconds(const std::function<void()>& work) {
    std::vector<double> runs;
    for (int run = 0; run < 15; ++run) runs.push_back(norv::bench::seconds(work));
    return norv::bench::median(runs);
}

// The baseline: a blank image written as the same BMP into a new file, then
// the file and its folder flushed.
void writeBlank(const std::filesystem::path& target) {
    QImage image(1024, 1024, QImage::Format_RGB32);
    image.fill(Qt::white);
    QFile file(QString::fromStdString(target.string()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw std::runtime_error("cannot open");
    QImageWriter writer(&file, "bmp");
    if (!writer.write(image) || !file.flush()) throw std::runtime_error("cannot write");
    file.close();
    if (pole::platform::syncFile(target) || pole::platform::syncFolder(target.parent_path()))
        throw std::runtime_error("cannot flush");
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = norv::bench::workFolder(argc, argv);
    const auto strokes = fingerStrokes(200, 100);
    const auto background = folder / "previous.bmp";
    const bool once = argc > 2 && std::string_view(argv[2]) == "--once";
    if (!once || !std::filesystem::exists(background))
        pole::rasterizeDrawing(background, fingerStrokes(40, 100), {}, {});
    if (once) {
        std::filesystem::remove(folder / "blank.bmp");
        std::filesystem::remove(folder / "drawing.bmp");
        writeBlank(folder / "blank.bmp");
        pole::rasterizeDrawing(folder / "drawing.bmp", strokes, {}, background);
        pole::StrokeCoverage cover(1024);
        for (const auto& stroke : strokes) cover.addStroke(stroke.points, stroke.width);
        return 0;
    }

    // Each run writes a new file, as each commit does; the one before is
    // removed untimed.
    std::vector<double> blankRuns, drawingRuns;
    for (int run = 0; run < 21; ++run) {
        const auto blank = pole::temporaryPathNextTo(folder / "blank.bmp");
        const auto drawing = pole::temporaryPathNextTo(folder / "tablet-raster-edit.bmp");
        blankRuns.push_back(norv::bench::seconds([&] { writeBlank(blank); }));
        drawingRuns.push_back(
            norv::bench::seconds([&] { pole::rasterizeDrawing(drawing, strokes, {}, background); }));
        std::filesystem::remove(blank);
        std::filesystem::remove(drawing);
    }
    const double blank = norv::bench::median(blankRuns), drawing = norv::bench::median(drawingRuns);
    const double coverage = medianSeconds([&] {
        pole::StrokeCoverage cover(1024);
        for (const auto& stroke : strokes) cover.addStroke(stroke.points, stroke.width);
    });
    const double text = medianSeconds([&] {
        const auto parsed = pole::parseStrokes(pole::strokesText(strokes));
        if (parsed.size() != strokes.size()) throw std::runtime_error("stroke text lost strokes");
    });

    fmt::print("blank 1024 x 1024 BMP, new file written and flushed: {:8.2f} ms\n", blank * 1e3);
    fmt::print("200 strokes x 100 points over a background:   {:8.2f} ms  ({:.2f} x the blank BMP)\n",
               drawing * 1e3, drawing / blank);
    fmt::print("  the strokes' coverage alone, on one thread:  {:8.2f} ms\n", coverage * 1e3);
    fmt::print("stroke text of those strokes, written and read: {:6.2f} ms\n", text * 1e3);
    norv::bench::printGoal("drawing save / blank BMP with the same flushes", drawing / blank, true, 1.8);
    return 0;
}
