#include "Records/Cadastral.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pole {

namespace {

constexpr double earthRadius = 6371008.8;
constexpr double radiansPerDegree = 0.017453292519943295;

struct PlanePoint {
    double east = 0.0;
    double north = 0.0;
};

double segmentDistance(const PlanePoint& a, const PlanePoint& b) {
    const double dx = b.east - a.east;
    const double dy = b.north - a.north;
    const double lengthSquared = dx * dx + dy * dy;
    double t = 0.0;
    if (lengthSquared > 0.0) t = std::clamp(-(a.east * dx + a.north * dy) / lengthSquared, 0.0, 1.0);
    return std::hypot(a.east + t * dx, a.north + t * dy);
}

bool insidePolygon(const std::vector<PlanePoint>& ring) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const auto& vi = ring[i];
        const auto& vj = ring[j];
        if ((vi.north > 0) != (vj.north > 0) &&
            vi.east - (vj.east - vi.east) * vi.north / (vj.north - vi.north) > 0)
            inside = !inside;
    }
    return inside;
}

bool sameNumber(const std::optional<std::int32_t>& a, const std::optional<std::int32_t>& b) { return a == b; }

bool matches(const Header& header, const Header& feature) {
    return sameNumber(header.township, feature.township) && sameNumber(header.range_number, feature.range_number) &&
           sameNumber(header.section, feature.section) && (header.side.empty() || header.side == feature.side) &&
           header.township_direction == feature.township_direction &&
           header.range_direction == feature.range_direction;
}

std::string numberText(const std::optional<std::int32_t>& value) { return std::to_string(value.value_or(0)); }

}  // namespace

double CadastralFeature::distanceMeters(const GeoPoint& point) const {
    const double scale = std::cos(point.latitude * radiansPerDegree);
    std::vector<PlanePoint> plane;
    plane.reserve(vertices.size());
    for (const auto& vertex : vertices)
        plane.push_back({scale * (vertex.longitude - point.longitude) * radiansPerDegree * earthRadius,
                         (vertex.latitude - point.latitude) * radiansPerDegree * earthRadius});
    if (quarter && plane.size() >= 3 && insidePolygon(plane)) return 0.0;

    double best = std::numeric_limits<double>::infinity();
    const std::size_t segments = quarter ? plane.size() : (plane.empty() ? 0 : plane.size() - 1);
    for (std::size_t k = 0; k < segments; ++k)
        best = std::min(best, segmentDistance(plane[k], plane[(k + 1) % plane.size()]));
    return best;
}

CadastralCheck verifyCadastralLocation(const ICadastralProvider& provider, const Header& header, const GeoPoint& gps,
                                       double toleranceMeters) {
    CadastralCheck check;
    double best = std::numeric_limits<double>::infinity();
    bool matchedOutside = false;
    for (const auto& feature : provider.cadastralFeatures()) {
        if (feature.vertices.size() < (feature.quarter ? 3u : 2u)) continue;
        const double distance = feature.distanceMeters(gps);
        if (distance < best) {
            best = distance;
            check.nearest = feature.location;
        }
        if (!matches(header, feature.location)) continue;
        if (distance <= toleranceMeters) {
            check.status = CadastralStatus::Within;
            check.message = "Within tolerance of verified local section-side geometry. Source: " + feature.provenance +
                            "; version " + feature.version;
            check.nearest.reset();
            return check;
        }
        matchedOutside = true;
    }
    if (matchedOutside) {
        check.status = CadastralStatus::Outside;
        check.message = "GPS is outside the configured tolerance of the entered section edge or quarter.";
    } else {
        check.message = "No verified geometry covers the entered township/range/section/side.";
    }
    if (best > toleranceMeters) check.nearest.reset();
    return check;
}

CadastralReview checkCadastralLocation(const ICadastralProvider& provider, const Inspection& record, bool enabled,
                                       double toleranceMeters) {
    CadastralReview review;
    const auto& header = record.header;
    if (!enabled || !header.hasCompletePlss()) return review;
    review.applies = true;
    auto& check = review.check;
    if (!record.gps) {
        check.message = "No coordinates are recorded. The cadastral location cannot be checked.";
    } else if (!record.gps->hasValidCoordinates()) {
        check.message = "The recorded coordinates are invalid. The cadastral location cannot be checked.";
    } else {
        try {
            check = verifyCadastralLocation(provider, header, {record.gps->latitude, record.gps->longitude},
                                            toleranceMeters);
        } catch (const std::exception& error) {
            check = CadastralCheck{};
            check.message = std::string("Cadastral validation unavailable: ") + error.what();
        }
    }
    const std::string coordinates =
        record.gps ? fmt::format("{:.17g},{:.17g}", record.gps->latitude, record.gps->longitude) : "none";
    review.changeKey = fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", coordinates, numberText(header.township),
                                   header.township_direction, numberText(header.range_number), header.range_direction,
                                   numberText(header.section), header.side, toleranceMeters,
                                   static_cast<int>(check.status), check.message);
    if (check.nearest) {
        const auto& near = *check.nearest;
        check.message += " Suggested: T" + numberText(near.township) + near.township_direction + " R" +
                         numberText(near.range_number) + near.range_direction + " Section " +
                         numberText(near.section) + " " + near.side;
        review.changeKey += check.message;
    }
    return review;
}

}  // namespace pole
