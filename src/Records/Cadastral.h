#pragma once

#include "Records/Inspection.h"

#include <optional>
#include <string>
#include <vector>

namespace pole {

struct GeoPoint {
    double latitude = 0.0;
    double longitude = 0.0;
};

// One piece of verified survey geometry: a section edge or a quarter polygon.
struct CadastralFeature {
    Header location;  // township, range, section, directions and side only
    std::string provenance;
    std::string version;
    bool quarter = false;
    std::vector<GeoPoint> vertices;  // in sequence order

    // Metres from the point to the geometry on a local tangent plane; 0
    // inside a quarter polygon, +infinity without a segment.
    double distanceMeters(const GeoPoint& point) const;
};

enum class CadastralStatus : int { Unavailable = 0, Within = 1, Outside = 2 };

struct CadastralCheck {
    CadastralStatus status = CadastralStatus::Unavailable;
    std::string message = "No verified local cadastral boundaries installed.";
    std::optional<Header> nearest;  // suggestion: the nearest feature's location
};

struct CadastralReview {
    bool applies = false;
    CadastralCheck check;
    std::string changeKey;  // differs whenever anything shown would differ
};

// The verified geometry the location check measures against.
class ICadastralProvider {
public:
    virtual ~ICadastralProvider() = default;
    virtual std::vector<CadastralFeature> cadastralFeatures() const = 0;
};

// Matches the header against the features and measures the point.
CadastralCheck verifyCadastralLocation(const ICadastralProvider& provider, const Header& header, const GeoPoint& gps,
                                       double toleranceMeters);

// The check as the complete actions show it; never throws for provider
// failures, which become its message.
CadastralReview checkCadastralLocation(const ICadastralProvider& provider, const Inspection& record, bool enabled,
                                       double toleranceMeters);

}  // namespace pole
