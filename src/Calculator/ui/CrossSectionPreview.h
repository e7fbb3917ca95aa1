#pragma once

#include "Calculator/DecayLayer.h"

#include <QWidget>

class QPainter;

namespace pole::ui {

// The calculator's 180 x 180 drawing of a pole section: a white disc 160
// across with a black outline, and the decay polygons filled black
// (even-odd, so a full shell rot leaves its centre white).
class CrossSectionPreview : public QWidget {
public:
    static constexpr int side = 180;

    explicit CrossSectionPreview(decay::Layer layer, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Paints the canvas in its own 180 x 180 units.
    static void paint(QPainter& painter, const decay::Layer& layer);

    decay::Layer layer_;
};

}  // namespace pole::ui
