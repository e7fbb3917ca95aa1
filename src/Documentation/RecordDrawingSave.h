#pragma once

#include "Calculator/DecayLayer.h"
#include "Documentation/Stroke.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

struct Inspection;

// A write into the current record.
using RecordWrite = std::function<void(Inspection&)>;

// How the drawing changes the record a screen holds as current, which it
// only reads: `change` writes and saves, reporting the outcome itself, and
// undoes the write when the save fails (false); `store` does the same
// without a report and throws the failure.
struct RecordWrites {
    std::function<bool(const RecordWrite&)> change;
    std::function<void(const RecordWrite&)> store;
};

// What a drawing bitmap is drawn from.
struct DrawingContent {
    std::vector<Stroke> strokes;
    decay::Layer layer;
    std::filesystem::path background;
};

// The bitmap a save writes next, given the record's "drawing_path":
// "drawing-b.bmp" after "drawing-a.bmp", otherwise "drawing-a.bmp". The
// file the record references is never the one written.
std::string nextDrawingFileName(std::string_view drawingPath);

// Saves the drawing of the record a screen holds as current: its stroke text
// first (a change of the screen's, which reports itself), then the next of
// the two bitmaps in "media/<id>/" of the data folder, which becomes
// "drawing_path" and is stored with the record. A failure leaves
// "drawing_path" and its file as they were and goes to the status as
// "Drawing save failed: " and the reason.
class RecordDrawingSave {
public:
    // `layerOf` gives a record's calculator layer (it may throw) for a save
    // without an open canvas.
    RecordDrawingSave(const Inspection& current, RecordWrites writes, std::filesystem::path dataFolder,
                      std::function<void(const std::string&)> status,
                      std::function<decay::Layer(const Inspection&)> layerOf);

    // Saves `strokesText` (with "calculator_layer" "0" when the calculator
    // diagram was dropped), then the bitmap of `canvas`; without one, the
    // bitmap of the text's strokes over the record's layer. True when the
    // bitmap was saved.
    bool save(const std::string& strokesText, const DrawingContent* canvas, bool layerDropped = false) const;

private:
    void saveBitmap(const std::string& strokesText, const DrawingContent* canvas) const;

    const Inspection* current_;
    RecordWrites writes_;
    std::filesystem::path dataFolder_;
    std::function<void(const std::string&)> status_;
    std::function<decay::Layer(const Inspection&)> layerOf_;
};

}  // namespace pole
