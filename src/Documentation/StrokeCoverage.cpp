#include "Documentation/StrokeCoverage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pole {

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr std::uint8_t full = 255;
// Rounding room at the joints' wedge sides: a pixel there is measured by the
// band and the wedge alike, and the wedge never measures it too near.
constexpr float slack = 1e-3F;

struct Range {
    float low = infinity, high = -infinity;

    bool empty() const { return !(low <= high); }
    Range operator&(Range other) const { return {std::max(low, other.low), std::min(high, other.high)}; }
};

// The x where slope * x + offset lies within [low, high], given 1 / slope
// (0 for a slope of 0).
[[maybe_unused]] Range solve(float slope, float inverse, float offset, float low, float high) {
    if (inverse == 0) return offset >= low && offset <= high ? Range{-infinity, infinity} : Range{};
    const float a = (low - offset) * inverse, b = (high - offset) * inverse;
    return slope > 0 ? Range{a, b} : Range{b, a};
}

float inverseOf(float value) { return std::fabs(value) < 1e-12F ? 0 : 1 / value; }

// std::floor and std::ceil are calls on the baseline x86-64 instruction
// set; these run in the row loops. Values are kept within +-1e9.
int floorOf(float value) {
    value = std::clamp(value, -1e9F, 1e9F);
    const int whole = static_cast<int>(value);
    return value < whole ? whole - 1 : whole;
}
int ceilOf(float value) { return -floorOf(-value); }

// First and last pixel whose centre x + 0.5 lies within the range.
int firstPixel(float low) { return ceilOf(low - 0.5F); }
int lastPixel(float high) { return floorOf(high - 0.5F); }

// Full coverage up to half a pixel inside the edge, none from half a pixel
// outside it, linear between.
std::uint8_t ramp(float radius, float distance) {
    const float coverage = radius + 0.5F - distance;
    return coverage >= 1 ? full : coverage <= 0 ? 0 : static_cast<std::uint8_t>(coverage * 255 + 0.5F);
}

#if defined(__SSE2__)
// The steps of a row's reach, four rows at once by the same arithmetic as
// one at a time, so every bound comes out the same.
namespace fourRows {

struct Span {
    __m128 low, high;
};
__m128 all(float value) { return _mm_set1_ps(value); }
__m128i all(int value) { return _mm_set1_epi32(value); }
// _mm_max_ps and _mm_min_ps differ from std::max and std::min only for
// NaN, which never comes, and in the sign of an equal zero, which
// rounds the same.
Span both(Span a, Span b) { return {_mm_max_ps(a.low, b.low), _mm_min_ps(a.high, b.high)}; }
__m128i larger(__m128i a, __m128i b) {
    const __m128i aLarger = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(aLarger, a), _mm_andnot_si128(aLarger, b));
}
__m128i smaller(__m128i a, __m128i b) {
    const __m128i aLarger = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(aLarger, b), _mm_andnot_si128(aLarger, a));
}
// floorOf, four rows at once.
__m128i floors(__m128 value) {
    value = _mm_min_ps(_mm_max_ps(value, all(-1e9F)), all(1e9F));
    const __m128i whole = _mm_cvttps_epi32(value);
    return _mm_add_epi32(whole, _mm_castps_si128(_mm_cmplt_ps(value, _mm_cvtepi32_ps(whole))));
}
__m128i firstPixels(__m128 low) {
    const __m128 negated = _mm_xor_ps(_mm_sub_ps(low, all(0.5F)), all(-0.0F));
    return _mm_sub_epi32(_mm_setzero_si128(), floors(negated));
}
__m128i lastPixels(__m128 high) { return floors(_mm_sub_ps(high, all(0.5F))); }
__m128 rowsFrom(int y) { return _mm_cvtepi32_ps(_mm_setr_epi32(y, y + 1, y + 2, y + 3)); }
void store(std::array<int, 4>& target, __m128i values) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target.data()), values);
}
// solve(), four rows at once.
Span solve(float slope, float inverse, __m128 offset, float low, float high) {
    if (inverse == 0) {
        const __m128 within = _mm_and_ps(_mm_cmpge_ps(offset, all(low)), _mm_cmple_ps(offset, all(high)));
        const __m128 unbounded = all(infinity);
        return {_mm_xor_ps(unbounded, _mm_and_ps(within, all(-0.0F))),
                _mm_xor_ps(unbounded, _mm_andnot_ps(within, all(-0.0F)))};
    }
    const __m128 a = _mm_mul_ps(_mm_sub_ps(all(low), offset), all(inverse));
    const __m128 b = _mm_mul_ps(_mm_sub_ps(all(high), offset), all(inverse));
    return slope > 0 ? Span{a, b} : Span{b, a};
}

}  // namespace fourRows
#endif

// Rows of a piece worked out four at a time as its row loop reaches them:
// for each, the pixels the piece reaches (none where first > last).
template <typename Piece>
class RowRun {
public:
    static constexpr int rows = 4;

    // Row y's place among the rows worked out; y and the rows after it are
    // worked out first when the loop has passed those.
    std::size_t index(int y) {
        if (y >= end_) {
            static_cast<Piece*>(this)->workOut(y);
            from_ = y, end_ = y + rows;
        }
        return static_cast<std::size_t>(y - from_);
    }
    int first(std::size_t index) const { return first_[index]; }
    int last(std::size_t index) const { return last_[index]; }

protected:
    std::array<int, rows> first_{}, last_{};

private:
    int from_ = 0, end_ = std::numeric_limits<int>::min();
};

// The pixels a band reaches in each of four rows (none where first > last)
// and those it covers wholly, fullFirst .. fullLast; the others it reaches
// are measured one by one.
class BandRows : public RowRun<BandRows> {
public:
    // The band from (ax, ay) along (ux, uy) for `length`, reaching `outer`
    // across and covering wholly within `inner` (nothing for inner <= 0).
    BandRows(float ax, float ay, float ux, float uy, float length, float outer, float inner, int size)
        : ay_(ay), ux_(ux), uy_(uy), uxAx_(ux * ax), nxAx_(-uy * ax), length_(length), outer_(outer),
          inner_(inner), inverseUx_(inverseOf(ux)), inverseNx_(inverseOf(-uy)), size_(size) {}

    // Works out rows y .. y + rows - 1: along(x) = ux (x - ax) + uy yc and
    // across(x) = nx (x - ax) + ny yc, with (nx, ny) = (-uy, ux).
    void workOut(int y) {
#if defined(__SSE2__)
        using namespace fourRows;
        const __m128 yc = _mm_sub_ps(_mm_add_ps(rowsFrom(y), all(0.5F)), all(ay_));
        const __m128 alongOffset = _mm_sub_ps(_mm_mul_ps(all(uy_), yc), all(uxAx_));
        const __m128 acrossOffset = _mm_sub_ps(_mm_mul_ps(all(ux_), yc), all(nxAx_));
        const Span along = solve(ux_, inverseUx_, alongOffset, 0, length_);
        const Span reach = both(along, solve(-uy_, inverseNx_, acrossOffset, -outer_, outer_));
        const __m128i first = larger(firstPixels(reach.low), all(0));
        const __m128i last = smaller(lastPixels(reach.high), all(size_ - 1));
        const __m128i pastLast = _mm_add_epi32(last, all(1));
        __m128i fullFirst = pastLast, fullLast = last;
        if (inner_ > 0) {
            const Span inside = both(along, solve(-uy_, inverseNx_, acrossOffset, -inner_, inner_));
            fullFirst = smaller(larger(firstPixels(inside.low), first), pastLast);
            fullLast = smaller(larger(lastPixels(inside.high), _mm_sub_epi32(fullFirst, all(1))), last);
        }
        store(first_, first);
        store(last_, last);
        store(fullFirst_, fullFirst);
        store(fullLast_, fullLast);
#else
        for (std::size_t i = 0; i < rows; ++i, ++y) {
            const float yc = y + 0.5F - ay_;
            const float alongOffset = uy_ * yc - uxAx_, acrossOffset = ux_ * yc - nxAx_;
            const Range along = solve(ux_, inverseUx_, alongOffset, 0, length_);
            const Range reach = along & solve(-uy_, inverseNx_, acrossOffset, -outer_, outer_);
            first_[i] = std::max(firstPixel(reach.low), 0);
            last_[i] = std::min(lastPixel(reach.high), size_ - 1);
            fullFirst_[i] = last_[i] + 1, fullLast_[i] = last_[i];
            if (inner_ > 0) {
                const Range inside = along & solve(-uy_, inverseNx_, acrossOffset, -inner_, inner_);
                fullFirst_[i] = std::min(std::max(firstPixel(inside.low), first_[i]), last_[i] + 1);
                fullLast_[i] = std::min(std::max(lastPixel(inside.high), fullFirst_[i] - 1), last_[i]);
            }
        }
#endif
    }

    int fullFirst(std::size_t index) const { return fullFirst_[index]; }
    int fullLast(std::size_t index) const { return fullLast_[index]; }

private:
    float ay_, ux_, uy_, uxAx_, nxAx_, length_, outer_, inner_, inverseUx_, inverseNx_;
    int size_;
    std::array<int, rows> fullFirst_{}, fullLast_{};
};

// The pixels a joint's wedge reaches in each of four rows (none where
// first > last): within `outer` of `at`, beyond the segment in (direction
// `in`) and before the segment out.
class JointRows : public RowRun<JointRows> {
public:
    JointRows(CanvasPoint at, CanvasPoint in, CanvasPoint out, float outer, int size)
        : at_(at), in_(in), out_(out), inAt_(in.x * at.x), outAt_(out.x * at.x), outerSquare_(outer * outer),
          inverseIn_(inverseOf(in.x)), inverseOut_(inverseOf(out.x)), size_(size) {}

    // Works out rows y .. y + rows - 1.
    void workOut(int y) {
#if defined(__SSE2__)
        using namespace fourRows;
        const __m128 dy = _mm_sub_ps(_mm_add_ps(rowsFrom(y), all(0.5F)), all(at_.y));
        const __m128 outerSquare = _mm_sub_ps(all(outerSquare_), _mm_mul_ps(dy, dy));
        // Rows the disc misses get a square root of no use, and no pixels.
        const __m128 half = _mm_sqrt_ps(outerSquare);
        const Span disc{_mm_sub_ps(all(at_.x), half), _mm_add_ps(all(at_.x), half)};
        const __m128 inOffset = _mm_sub_ps(_mm_mul_ps(all(in_.y), dy), all(inAt_));
        const __m128 outOffset = _mm_sub_ps(_mm_mul_ps(all(out_.y), dy), all(outAt_));
        const Span reach = both(both(disc, solve(in_.x, inverseIn_, inOffset, -slack, infinity)),
                                solve(out_.x, inverseOut_, outOffset, -infinity, slack));
        const __m128i open = _mm_castps_si128(_mm_cmpgt_ps(outerSquare, _mm_setzero_ps()));
        const __m128i first = larger(firstPixels(reach.low), all(0));
        const __m128i last = smaller(lastPixels(reach.high), all(size_ - 1));
        store(first_, _mm_or_si128(_mm_and_si128(open, first), _mm_andnot_si128(open, all(size_))));
        store(last_, _mm_or_si128(_mm_and_si128(open, last), _mm_andnot_si128(open, all(-1))));
#else
        for (std::size_t i = 0; i < rows; ++i, ++y) {
            const float dy = y + 0.5F - at_.y;
            const float outerSquare = outerSquare_ - dy * dy;
            first_[i] = size_, last_[i] = -1;
            if (outerSquare <= 0) continue;
            const float half = std::sqrt(outerSquare);
            const Range reach = Range{at_.x - half, at_.x + half} &
                                solve(in_.x, inverseIn_, in_.y * dy - inAt_, -slack, infinity) &
                                solve(out_.x, inverseOut_, out_.y * dy - outAt_, -infinity, slack);
            first_[i] = std::max(firstPixel(reach.low), 0);
            last_[i] = std::min(lastPixel(reach.high), size_ - 1);
        }
#endif
    }

private:
    CanvasPoint at_, in_, out_;
    float inAt_, outAt_, outerSquare_, inverseIn_, inverseOut_;
    int size_;
};

}  // namespace

StrokeCoverage::StrokeCoverage(int size, int firstRow, int rows)
    : size_(size),
      firstRow_(firstRow),
      endRow_(firstRow + rows),
      cells_(static_cast<std::size_t>(rows) * size),
      top_(size),
      bottom_(-1),
      left_(size),
      right_(-1),
      strokeTop_(size),
      strokeBottom_(-1),
      touched_(static_cast<std::size_t>(rows), Span{size, -1}),
      wordsPerRow_((size + 64 * runPixels - 1) / (64 * runPixels)),
      coveredRuns_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(wordsPerRow_)) {}

StrokeCoverage::Columns StrokeCoverage::columns(int first, int last) const {
    first = std::max(first, 0);
    last = std::min(last, size_ - 1);
    if (first > last) return {true, 0, 0, 0, 0};
    const auto firstRun = static_cast<unsigned>(first) / runPixels, lastRun = static_cast<unsigned>(last) / runPixels;
    Columns result{false, firstRun / 64, lastRun / 64, ~std::uint64_t{0} << (firstRun % 64),
                   ~std::uint64_t{0} >> (63 - lastRun % 64)};
    if (result.firstWord == result.lastWord) result.head = result.tail = result.head & result.tail;
    return result;
}

void StrokeCoverage::noteCoveredRuns() {
    for (int y = strokeTop_; y <= strokeBottom_; ++y) {
        Span& span = touched_[static_cast<std::size_t>(y - firstRow_)];
        if (span.first > span.last) continue;
        const std::uint8_t* cells = cellsOf(y);
        std::uint64_t* words = coveredRuns_.data() + static_cast<std::size_t>(y - firstRow_) * wordsPerRow_;
        for (int run = span.first / runPixels; run <= span.last / runPixels; ++run) {
            std::uint64_t& word = words[run / 64];
            const std::uint64_t bit = std::uint64_t{1} << (run % 64);
            if (word & bit) continue;
            const int end = std::min(run * runPixels + runPixels, size_);
            bool whole = true;
            if (end - run * runPixels == runPixels) {
                Run pixels{};
                std::memcpy(&pixels, cells + run * runPixels, sizeof pixels);
                whole = pixels == static_cast<Run>(~Run{0});
            } else {
                for (int x = run * runPixels; x < end && whole; ++x) whole = cells[x] == full;
            }
            if (whole) word |= bit;
        }
        left_ = std::min(left_, span.first);
        right_ = std::max(right_, span.last);
        span = {size_, -1};
    }
}

// A pixel's distance from the stroke is its distance from the nearest point
// of the polyline. Where that is inside a segment, the segment's band
// measures it; where it is a joint between two segments, the pixel lies in
// the joint's wedge beyond both segments; where it is the first or the last
// point, in that point's dot. So the bands, the two end dots and the joint
// wedges give every pixel its coverage, without a whole dot at each joint.
void StrokeCoverage::addStroke(const std::vector<CanvasPoint>& points, float width) {
    const float radius = width / 2.0F;
    if (points.empty() || !(radius > 0)) return;
    const auto [lowest, highest] = std::minmax_element(
        points.begin(), points.end(), [](const CanvasPoint& a, const CanvasPoint& b) { return a.y < b.y; });
    if (highest->y + radius + 1 < firstRow_ || lowest->y - radius - 1 > endRow_) return;
    std::vector<CanvasPoint>& path = path_;
    path.clear();
    for (const auto& point : points) {
        // Points closer than a thousandth of a pixel are one point.
        if (path.empty() || std::fabs(point.x - path.back().x) + std::fabs(point.y - path.back().y) > 1e-3F)
            path.push_back(point);
    }
    strokeTop_ = endRow_, strokeBottom_ = firstRow_ - 1;
    addDot(path.front(), radius);
    if (path.size() > 1) {
        addDot(path.back(), radius);
        // Pieces that miss these rows are passed over here, without a call.
        for (std::size_t i = 1; i < path.size(); ++i)
            if (!outsideRows(std::min(path[i - 1].y, path[i].y), std::max(path[i - 1].y, path[i].y), radius))
                addBand(path[i - 1], path[i], radius);
        for (std::size_t i = 1; i + 1 < path.size(); ++i)
            if (!outsideRows(path[i].y, path[i].y, radius)) addJoint(path[i - 1], path[i], path[i + 1], radius);
    }
    if (strokeBottom_ < strokeTop_) return;
    top_ = std::min(top_, strokeTop_);
    bottom_ = std::max(bottom_, strokeBottom_);
    noteCoveredRuns();
}

void StrokeCoverage::addDot(CanvasPoint centre, float radius) {
    const float cx = centre.x, cy = centre.y;
    const float outer = radius + 0.5F, inner = radius - 0.5F;
    const int firstRow = std::max(firstRow_, ceilOf(cy - outer - 0.5F));
    const int lastRow = std::min(endRow_ - 1, floorOf(cy + outer - 0.5F));
    const Columns reach = columns(floorOf(cx - outer) - 1, floorOf(cx + outer) + 1);
    for (int y = nextOpenRow(firstRow, lastRow, reach); y <= lastRow; y = nextOpenRow(y + 1, lastRow, reach)) {
        const float dy = y + 0.5F - cy;
        const float outerSquare = outer * outer - dy * dy;
        if (outerSquare <= 0) continue;
        const float half = std::sqrt(outerSquare);
        const int first = std::max(firstPixel(cx - half), 0), last = std::min(lastPixel(cx + half), size_ - 1);
        if (first > last) continue;
        int fullFirst = last + 1, fullLast = last;
        const float innerSquare = inner * inner - dy * dy;
        if (inner > 0 && innerSquare > 0) {
            const float innerHalf = std::sqrt(innerSquare);
            fullFirst = std::clamp(firstPixel(cx - innerHalf), first, last + 1);
            fullLast = std::clamp(lastPixel(cx + innerHalf), fullFirst - 1, last);
        }
        touch(y, first, last);
        std::uint8_t* cells = cellsOf(y);
        const auto edge = [&](int x) {
            if (cells[x] == full) return;
            const float dx = x + 0.5F - cx;
            cells[x] = std::max(cells[x], ramp(radius, std::sqrt(dx * dx + dy * dy)));
        };
        for (int x = first; x < fullFirst; ++x) edge(x);
        if (fullFirst <= fullLast) std::memset(cells + fullFirst, full, static_cast<std::size_t>(fullLast - fullFirst + 1));
        for (int x = std::max(fullLast + 1, fullFirst); x <= last; ++x) edge(x);
    }
}

// The part of a round-capped line between its end points: pixels whose
// centre projects onto the segment, by their distance from the line. The
// dots at both ends cover the rest.
void StrokeCoverage::addBand(CanvasPoint from, CanvasPoint to, float radius) {
    const float ax = from.x, ay = from.y;
    const float dx = to.x - ax, dy = to.y - ay;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / length, uy = dy / length;  // along
    const float nx = -uy, ny = ux;                   // across
    const float outer = radius + 0.5F, inner = radius - 0.5F;
    const float spread = outer * std::fabs(ny);
    const int firstRow = std::max(firstRow_, ceilOf(std::min(ay, to.y) - spread - 0.5F));
    const int lastRow = std::min(endRow_ - 1, floorOf(std::max(ay, to.y) + spread - 0.5F));
    // Every point of the band lies within outer |nx| across of the segment.
    const float sideways = outer * std::fabs(nx);
    const Columns extent =
        columns(floorOf(std::min(ax, to.x) - sideways) - 1, floorOf(std::max(ax, to.x) + sideways) + 1);
    BandRows spans(ax, ay, ux, uy, length, outer, inner, size_);
    for (int y = nextOpenRow(firstRow, lastRow, extent); y <= lastRow; y = nextOpenRow(y + 1, lastRow, extent)) {
        const std::size_t index = spans.index(y);
        const int first = spans.first(index), last = spans.last(index);
        if (first > last) continue;
        const int fullFirst = spans.fullFirst(index), fullLast = spans.fullLast(index);
        const float yc = y + 0.5F - ay;
        touch(y, first, last);
        std::uint8_t* cells = cellsOf(y);
        const auto edge = [&](int x) {
            if (cells[x] == full) return;
            cells[x] = std::max(cells[x], ramp(radius, std::fabs(nx * (x + 0.5F - ax) + ny * yc)));
        };
        for (int x = first; x < fullFirst; ++x) edge(x);
        if (fullFirst <= fullLast) std::memset(cells + fullFirst, full, static_cast<std::size_t>(fullLast - fullFirst + 1));
        for (int x = std::max(fullLast + 1, fullFirst); x <= last; ++x) edge(x);
    }
}

// The pixels near joint `at` beyond both segments: (x - at) . u1 >= 0 and
// (x - at) . u2 <= 0 with u1, u2 the directions of the segments in and out.
// A straight joint has none; a turn has a wedge on its outer side.
void StrokeCoverage::addJoint(CanvasPoint before, CanvasPoint at, CanvasPoint after, float radius) {
    const auto direction = [](CanvasPoint from, CanvasPoint to) {
        const float length = std::sqrt((to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y));
        return CanvasPoint{(to.x - from.x) / length, (to.y - from.y) / length};
    };
    const CanvasPoint in = direction(before, at), out = direction(at, after);
    const float outer = radius + 0.5F;
    const auto inWedge = [&](float dx, float dy) {
        return dx * in.x + dy * in.y >= -slack && dx * out.x + dy * out.y <= slack;
    };
    // Rows and columns: the wedge's sides and any of the four axis directions
    // inside it.
    float top = at.y, bottom = at.y, leftmost = at.x, rightmost = at.x;
    const CanvasPoint reaches[] = {{-in.y, in.x}, {in.y, -in.x}, {-out.y, out.x}, {out.y, -out.x},
                             {0, 1},        {0, -1},       {1, 0},          {-1, 0}};
    for (const CanvasPoint& reach : reaches) {
        if (!inWedge(reach.x, reach.y)) continue;
        top = std::min(top, at.y + outer * reach.y);
        bottom = std::max(bottom, at.y + outer * reach.y);
        leftmost = std::min(leftmost, at.x + outer * reach.x);
        rightmost = std::max(rightmost, at.x + outer * reach.x);
    }
    const int firstRow = std::max(firstRow_, ceilOf(top - 0.5F));
    const int lastRow = std::min(endRow_ - 1, floorOf(bottom - 0.5F));
    const Columns extent = columns(floorOf(leftmost) - 1, floorOf(rightmost) + 1);
    JointRows spans(at, in, out, outer, size_);
    for (int y = nextOpenRow(firstRow, lastRow, extent); y <= lastRow; y = nextOpenRow(y + 1, lastRow, extent)) {
        const std::size_t index = spans.index(y);
        const int first = spans.first(index), last = spans.last(index);
        if (first > last) continue;
        const float dy = y + 0.5F - at.y;
        touch(y, first, last);
        std::uint8_t* cells = cellsOf(y);
        for (int x = first; x <= last; ++x) {
            if (cells[x] == full) continue;
            const float dx = x + 0.5F - at.x;
            cells[x] = std::max(cells[x], ramp(radius, std::sqrt(dx * dx + dy * dy)));
        }
    }
}

}  // namespace pole
