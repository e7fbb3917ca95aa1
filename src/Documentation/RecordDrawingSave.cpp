/*
 * Stores a drawing in two steps: the stroke text goes through writes_.change, then a bitmap is
 * drawn and its path goes through writes_.store. The steps succeed or fail apart, and the returned
 * bool speaks only for the bitmap. Files alternate between two names, so the bitmap the record
 * points at stays intact while the next one is drawn.
 */
#include "Documentation/RecordDrawingSave.h"

#include "Documentation/DrawingRaster.h"
#include "Documentation/StrokeText.h"
#include "Records/Database.h"
#include "Records/Inspection.h"
#include "Records/MediaPaths.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace pole {

std::string nextDrawingFileName(std::string_view drawingPath) {
    // Only the last path component counts: "media/7/drawing-a.bmp" gives "drawing-b.bmp", while an
    // empty path gives "drawing-a.bmp".
    const auto name = std::filesystem::path(std::string(drawingPath)).filename();
    return name == "drawing-a.bmp" ? "drawing-b.bmp" : "drawing-a.bmp";
}

RecordDrawingSave::RecordDrawingSave(const Inspection& current, RecordWrites writes, std::filesystem::path dataFolder,
                                     std::function<void(const std::string&)> status,
                                     std::function<decay::Layer(const Inspection&)> layerOf)
    : current_(&current),
      writes_(std::move(writes)),
      dataFolder_(std::move(dataFolder)),
      status_(std::move(status)),
      layerOf_(std::move(layerOf)) {}

bool RecordDrawingSave::save(const std::string& strokesText, const DrawingContent* canvas, bool layerDropped) const {
    // Its outcome is reported by the change itself; the bitmap goes on anyway.
    if (writes_.change) {
        writes_.change([&strokesText, layerDropped](Inspection& record) {
            record.fields.insert_or_assign("drawing_strokes", strokesText);
            if (layerDropped) record.fields.insert_or_assign("calculator_layer", std::string("0"));
        });
    }
    try {
        // saveBitmap reports failure only by throwing; an empty writes_.store also ends in the
        // catch below, as std::bad_function_call.
        saveBitmap(strokesText, canvas);
        if (status_) status_("Drawing saved locally (1024 \u00d7 1024).");
        return true;
    } catch (const std::exception& error) {
        if (status_) status_(std::string("Drawing save failed: ") + error.what());
        return false;
    }
}

void RecordDrawingSave::saveBitmap(const std::string& strokesText, const DrawingContent* canvas) const {
    const auto folder = mediaFolderOf(dataFolder_) / std::to_string(current_->id);
    std::filesystem::create_directories(folder);
    const auto target = folder / nextDrawingFileName(inspectionFieldText(*current_, "drawing_path"));
    if (canvas) {
        rasterizeDrawing(target, canvas->strokes, canvas->layer, canvas->background);
    } else {
        // Runs after the change in save, so layerOf_ sees the fields as that left them; without
        // layerOf_ a default layer is drawn.
        const auto layer = layerOf_ ? layerOf_(*current_) : decay::Layer{};
        rasterizeDrawing(target, parseStrokes(strokesText), layer, {});
    }
    // A failed store leaves "drawing_path" as it was.
    writes_.store([&target](Inspection& record) { record.fields.insert_or_assign("drawing_path", target.string()); });
}

}  // namespace pole
