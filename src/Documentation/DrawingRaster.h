#pragma once

#include "Calculator/DecayLayer.h"
#include "Documentation/Stroke.h"
#include "Platform/DurableFile.h"

#include <QImage>

#include <filesystem>
#include <functional>
#include <vector>

class QPainter;

namespace pole {

// Paints a drawing on a painter whose coordinates are canvas units: the
// white square, the background stretched over the whole square, the layer
// polygons (even-odd, black) and the strokes (black, round caps and joins;
// a one-point stroke is a dot of its width), all cut at the disc, and last
// the ring of `ringWidth` over the disc's edge.
void paintDrawing(QPainter& painter, const std::vector<Stroke>& strokes, const decay::Layer& layer,
                  const QImage& background, double ringWidth);

// The background picture: a regular file of at most 100 MiB, decoded by its
// content. A null image when it cannot be read. A path taken from a stored
// record is passed here (and to rasterizeDrawing) only once
// storedMediaFile has found it inside the media folder.
QImage readDrawingBackground(const std::filesystem::path& file);

// What the bitmap writer asks of the machine. Tests replace parts of it.
struct RasterPlatform {
    // A size x size RGB32 image to draw on; null when none can be made.
    std::function<QImage(int size)> newImage;
    std::function<platform::FileSyncSteps(const std::filesystem::path&)> syncFile;
    std::function<std::error_code(const std::filesystem::path&)> syncFolder;
};
RasterPlatform systemRasterPlatform();

// Writes the 1024 x 1024 BMP of a drawing as the canvas shows it (the ring
// 4 pixels wide; strokes through StrokeCoverage) and flushes it and its
// folder, so a caller may name it in a record once this returns. A new
// `target` is written under its own name (a kill leaves at most a partial
// file there that nothing names); an existing one is replaced through a
// temporary beside it (temporaryPathNextTo), flushed and renamed over it, so
// it is always a whole bitmap. A failure leaves an existing `target`
// untouched and removes what was written. Throws std::runtime_error "Cannot
// initialize bitmap encoder", "Cannot read the saved diagram bitmap. The
// original has been retained.", "Unable to save drawing bitmap", "Cannot
// open saved media for durable flush" or "Cannot flush media to local
// storage".
void rasterizeDrawing(const std::filesystem::path& target, const std::vector<Stroke>& strokes,
                      const decay::Layer& layer, const std::filesystem::path& background,
                      const RasterPlatform& platform = systemRasterPlatform());

}  // namespace pole
