#pragma once

#include "Calculator/DecayLayer.h"
#include "Documentation/Stroke.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pole {

// The data and pointer rules of the groundline drawing, without a window:
// strokes, calculator layer and background picture, and the single-pointer
// stroke in progress. Positions are canvas units. Every stroke ends with one
// call of the change callback carrying the stroke text of the whole drawing.
class DrawingModel {
public:
    using ChangeCallback = std::function<void(std::string)>;

    // Reads the stroke text; calls nothing back. The brush starts at 35.
    DrawingModel(const std::string& strokesText, ChangeCallback onChange, decay::Layer layer,
                 std::filesystem::path background);
    DrawingModel(const DrawingModel&) = delete;
    DrawingModel& operator=(const DrawingModel&) = delete;

    const std::vector<Stroke>& strokes() const { return strokes_; }
    const decay::Layer& layer() const { return layer_; }
    const std::filesystem::path& background() const { return background_; }
    bool drawing() const { return drawing_; }
    std::uint32_t pointerId() const { return pointerId_; }

    // A press starts a stroke unless one is in progress or the position lies
    // outside the disc. True when the press was taken; the caller keeps the
    // pointer's later events for the drawing.
    bool press(std::uint32_t pointer, CanvasPoint position);
    // Moves and the release of the drawing pointer add a segment; those of
    // other pointers are ignored (false). A release ends the stroke and
    // reports it.
    bool move(std::uint32_t pointer, CanvasPoint position);
    bool release(std::uint32_t pointer, CanvasPoint position);
    // The capture went away: ends and reports a stroke in progress.
    void captureLost();

    // Ends and reports a stroke in progress, then takes 70 when `width` is
    // exactly 70, else 35.
    void setBrushWidth(float width);

    // Drops strokes, layer and background and a stroke in progress, then
    // reports the empty text.
    void clear();

private:
    // Extends the drawing by the segment from the last position to
    // `position`: only the part inside the disc is drawn, leaving the disc
    // ends the line on the circle and re-entering starts a new stroke.
    void addSegment(CanvasPoint position, float width);

    std::string strokesText() const;
    void report() const;

    std::vector<Stroke> strokes_;
    decay::Layer layer_;
    std::filesystem::path background_;
    float brushWidth_ = 35;
    bool drawing_ = false;
    std::uint32_t pointerId_ = 0;
    CanvasPoint lastPoint_;
    bool lastInside_ = false;
    ChangeCallback onChange_;
};

}  // namespace pole
