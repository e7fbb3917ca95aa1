#include "Documentation/StrokeText.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <iterator>
#include <locale>
#include <optional>
#include <sstream>
#include <string_view>

namespace pole {

namespace {

constexpr float defaultWidth = 4;

// Widened to double, as %.6g writes it: six significant digits, no
// trailing zeros, exponent form below 1e-4 and from 1e6.
void appendNumber(std::string& text, float value) {
    fmt::format_to(std::back_inserter(text), "{:.6g}", static_cast<double>(value));
}

std::string formatted(float value) {
    std::string text;
    appendNumber(text, value);
    return text;
}

bool insideDisc(CanvasPoint point) {
    const CanvasPoint clamped = clampToDrawingDisc(point);
    return clamped.x == point.x && clamped.y == point.y;
}

// The point as the reader gets it back from its six-digit texts.
CanvasPoint readBack(const std::string& x, const std::string& y) {
    const auto value = [](const std::string& text) {
        double number = 0;
        std::from_chars(text.data(), text.data() + text.size(), number);
        return static_cast<float>(number);
    };
    return {value(x), value(y)};
}

// A point on the disc's edge may round to just outside it, and the reader
// would pull it in again to a slightly different place each save. Such a
// point (one inside the disc or on its edge) moves inward along its radius, a thousandth at a time (the last
// digit written near the edge), until its texts read back inside.
void appendPoint(std::string& text, CanvasPoint point) {
    std::string x = formatted(point.x);
    std::string y = formatted(point.y);
    const float dx = point.x - drawingDiscCentre;
    const float dy = point.y - drawingDiscCentre;
    const float radius = std::sqrt(dx * dx + dy * dy);
    // Points on the edge (within float error of it), as clamping leaves them.
    if (radius > 0 && radius <= drawingDiscRadius + 0.01F) {
        for (int step = 1; step <= 20 && !insideDisc(readBack(x, y)); ++step) {
            const float scale = (radius - 0.001F * static_cast<float>(step)) / radius;
            x = formatted(drawingDiscCentre + dx * scale);
            y = formatted(drawingDiscCentre + dy * scale);
        }
    }
    text += x;
    text += ',';
    text += y;
    text += ' ';
}

std::istringstream classicStream(std::string_view text) {
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    return in;
}

// One number as stream extraction reads it (white space skipped first).
std::optional<double> readNumber(std::istream& in) {
    double value = 0;
    if (!(in >> value)) return std::nullopt;
    return value;
}

bool onlySpaceLeft(std::istream& in) {
    char next = 0;
    return !(in >> next);
}

std::optional<float> readWidth(std::string_view text) {
    auto in = classicStream(text);
    const auto width = readNumber(in);
    if (!width || !onlySpaceLeft(in) || !std::isfinite(*width) || *width < 1 || *width > 200) return std::nullopt;
    return static_cast<float>(*width);
}

bool onCanvas(double value) { return std::isfinite(value) && value >= 0 && value <= drawingCanvasSize; }

std::vector<CanvasPoint> readPoints(std::string_view text) {
    std::vector<CanvasPoint> points;
    auto in = classicStream(text);
    for (;;) {
        const auto x = readNumber(in);
        char separator = 0;
        if (!x || !(in >> separator)) break;
        const auto y = readNumber(in);
        if (!y) break;
        if (separator == ',' && onCanvas(*x) && onCanvas(*y))
            points.push_back(clampToDrawingDisc({static_cast<float>(*x), static_cast<float>(*y)}));
    }
    return points;
}

std::optional<Stroke> readStroke(std::string_view segment) {
    Stroke stroke{{}, defaultWidth};
    if (const auto bar = segment.find('|'); bar != std::string_view::npos) {
        const auto width = readWidth(segment.substr(0, bar));
        if (!width) return std::nullopt;
        stroke.width = *width;
        segment.remove_prefix(bar + 1);
    }
    stroke.points = readPoints(segment);
    if (stroke.points.empty()) return std::nullopt;
    return stroke;
}

}  // namespace

std::string strokesText(const std::vector<Stroke>& strokes) {
    std::string text;
    for (const auto& stroke : strokes) {
        if (stroke.points.empty()) continue;
        appendNumber(text, stroke.width);
        text += '|';
        for (const auto& point : stroke.points) appendPoint(text, point);
        text += ';';
    }
    return text;
}

std::vector<Stroke> parseStrokes(const std::string& text) {
    std::vector<Stroke> strokes;
    if (text.size() > maxStrokesTextBytes) return strokes;  // unreadable: an empty drawing
    std::string_view rest = text;
    for (;;) {
        const auto end = rest.find(';');
        if (auto stroke = readStroke(rest.substr(0, end))) strokes.push_back(std::move(*stroke));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return strokes;
}

}  // namespace pole
