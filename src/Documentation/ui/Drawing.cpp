#include "Documentation/ui/Drawing.h"

#include "Documentation/DrawingRaster.h"
#include "Documentation/ui/DrawingCanvas.h"

#include <utility>

namespace pole::ui {

Drawing::Drawing(const std::string& strokesText, DrawingModel::ChangeCallback onChange, decay::Layer layer,
                 std::filesystem::path background)
    : model_(strokesText, std::move(onChange), std::move(layer), std::move(background)),
      root_(new DrawingCanvas(*this)) {
    render();
}

Drawing::~Drawing() {
    DrawingCanvas* canvas = root_.data();
    if (!canvas) return;
    canvas->detach();
    // Destroyed from inside one of the canvas's own handlers (the change
    // callback): the canvas goes once that handler has returned.
    if (canvas->handlingEvent()) {
        canvas->hide();
        canvas->deleteLater();
    } else {
        delete canvas;
    }
}

QWidget* Drawing::root() const { return root_.data(); }

void Drawing::render() {
    if (model_.background() != shownBackground_) {
        shownBackground_ = model_.background();
        backgroundPicture_ = shownBackground_.empty() ? QImage() : readDrawingBackground(shownBackground_);
    }
    if (root_) root_->update();
}

// Qt needs no capture released: the ended stroke's later pointer events
// are ignored by the model.
void Drawing::setBrushWidth(float width) { model_.setBrushWidth(width); }

void Drawing::clear() {
    model_.clear();
    render();
}

}  // namespace pole::ui
