#pragma once

#include "Calculator/DecayLayer.h"
#include "Documentation/DrawingModel.h"
#include "Documentation/Stroke.h"

#include <QImage>
#include <QPointer>

#include <filesystem>
#include <string>
#include <vector>

class QWidget;

namespace pole::ui {

class DrawingCanvas;

// The groundline drawing canvas: free-hand strokes with a finger, pen or
// mouse inside the disc, over the calculator layer and an optional
// background picture, under the ring. Every finished stroke (release,
// capture lost, brush change, clearing) calls the change callback once with
// the stroke text of the whole drawing; saving is the owner's.
//
// Neither copied nor moved: the canvas widget refers to it. Destroying it
// detaches and removes the canvas; a stroke in progress is dropped without
// a callback.
class Drawing {
public:
    // Reads the stroke text (points pulled into the disc) and builds the
    // canvas; calls nothing back.
    Drawing(const std::string& strokesText, DrawingModel::ChangeCallback onChange, decay::Layer layer,
            std::filesystem::path background);
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    // The canvas for the owner's layout: square, it shows the 1024 x 1024
    // canvas units at its own size. Null after its parent deleted it.
    QWidget* root() const;

    // Redraws from the strokes, layer and background.
    void render();
    // Ends a stroke in progress, then 70 when `width` is exactly 70, else 35.
    void setBrushWidth(float width);
    // Empties strokes, layer and background and reports the empty text.
    void clear();

    const std::vector<Stroke>& strokes() const { return model_.strokes(); }
    const decay::Layer& layer() const { return model_.layer(); }
    const std::filesystem::path& background() const { return model_.background(); }

private:
    friend class DrawingCanvas;

    DrawingModel model_;
    std::filesystem::path shownBackground_;
    QImage backgroundPicture_;
    QPointer<DrawingCanvas> root_;
};

}  // namespace pole::ui
