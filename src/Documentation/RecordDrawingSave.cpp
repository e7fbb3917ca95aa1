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
    const auto name = std::filesystem::path(std::string(drawingPath)).filename();
    return name == "drawing-a.bmp" ? "drawing-b.bmp" : "drawing-a.bmp";
}

RecordDrawingSave::RecordDrawingSave(Inspection& current, Database& database, std::filesystem::path dataFolder,
                                     std::function<bool()> saveCurrent,
                                     std::function<void(const std::string&)> status,
                                     std::function<decay::Layer(const Inspection&)> layerOf)
    : current_(&current),
      database_(&database),
      dataFolder_(std::move(dataFolder)),
      saveCurrent_(std::move(saveCurrent)),
      status_(std::move(status)),
      layerOf_(std::move(layerOf)) {}

bool RecordDrawingSave::save(const std::string& strokesText, const DrawingContent* canvas) const {
    current_->fields["drawing_strokes"] = strokesText;
    // Its outcome is reported by the screen's save; the bitmap goes on anyway.
    if (saveCurrent_) saveCurrent_();
    std::optional<std::string> oldPath;
    if (const auto found = current_->fields.find("drawing_path"); found != current_->fields.end())
        oldPath = found->second;
    try {
        saveBitmap(strokesText, canvas);
        if (status_) status_("Drawing saved locally (1024 \u00d7 1024).");
        return true;
    } catch (const std::exception& error) {
        if (oldPath)
            current_->fields["drawing_path"] = *oldPath;
        else
            current_->fields.erase("drawing_path");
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
        const auto layer = layerOf_ ? layerOf_(*current_) : decay::Layer{};
        rasterizeDrawing(target, parseStrokes(strokesText), layer, {});
    }
    current_->fields["drawing_path"] = target.string();
    database_->saveInspection(*current_);
}

}  // namespace pole
