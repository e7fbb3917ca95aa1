#include "Records/Cadastral.h"
#include "Records/CadastralStore.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>

namespace {

using norv::test::runCommand;
using norv::test::shellQuote;
using norv::test::StoreFixture;
using pole::CadastralFeature;
using pole::CadastralStatus;
using pole::GeoPoint;

// An independent version of the tangent-plane distance.
const char* pythonDistance = R"(import math, sys
R = 6371008.8
def dist(quarter, verts, p):
    c = math.cos(math.radians(p[0]))
    pts = [(c * math.radians(v[1] - p[1]) * R, math.radians(v[0] - p[0]) * R) for v in verts]
    if quarter and len(pts) >= 3:
        inside = False
        for i in range(len(pts)):
            (xi, yi), (xj, yj) = pts[i], pts[i - 1]
            if (yi > 0) != (yj > 0) and xi - (xj - xi) * yi / (yj - yi) > 0:
                inside = not inside
        if inside:
            return 0.0
    segs = [(pts[k], pts[(k + 1) % len(pts)]) for k in range(len(pts) if quarter else len(pts) - 1)]
    best = math.inf
    for (ax, ay), (bx, by) in segs:
        dx, dy = bx - ax, by - ay
        l2 = dx * dx + dy * dy
        t = 0.0 if l2 == 0 else min(1.0, max(0.0, -(ax * dx + ay * dy) / l2))
        best = min(best, math.hypot(ax + t * dx, ay + t * dy))
    return best
for line in sys.stdin:
    n = [float(x) for x in line.split()]
    q, p, v = n[0] == 1, (n[1], n[2]), list(zip(n[3::2], n[4::2]))
    print(repr(dist(q, v, p)))
)";

CadastralFeature feature(bool quarter, std::vector<GeoPoint> vertices, const char* side = "NE", int section = 3) {
    CadastralFeature f;
    f.location.township = 5;
    f.location.range_number = 12;
    f.location.section = section;
    f.location.side = side;
    f.quarter = quarter;
    f.vertices = std::move(vertices);
    f.provenance = "County survey";
    f.version = "2024-1";
    return f;
}

const std::vector<GeoPoint> square = {{45.0, -93.0}, {45.0, -92.99}, {45.01, -92.99}, {45.01, -93.0}};

TEST(Cadastral, DistancesMatchAnIndependentImplementation) {
    struct Case {
        CadastralFeature feature;
        GeoPoint point;
    };
    const std::vector<Case> cases = {
        {feature(true, square), {45.005, -92.995}},   // inside
        {feature(true, square), {45.02, -92.995}},    // north of it
        {feature(true, square), {44.99, -93.02}},     // off a corner
        {feature(false, square), {45.005, -92.995}},  // the open edge line
        {feature(false, {{45.0, -93.0}, {45.0, -93.0}}), {45.001, -93.0}},  // zero-length segment
        {feature(false, {{-33.9, 151.2}, {-33.8, 151.3}}), {-33.85, 151.2}},
        {feature(true, {{45.0, -93.0}}), {45.001, -93.0}},  // one-vertex ring
    };
    std::string input;
    for (const auto& c : cases) {
        std::ostringstream line;
        line.precision(17);
        line << (c.feature.quarter ? 1 : 0) << ' ' << c.point.latitude << ' ' << c.point.longitude;
        for (const auto& v : c.feature.vertices) line << ' ' << v.latitude << ' ' << v.longitude;
        input += line.str() + "\n";
    }
    const auto result = runCommand("printf %s " + shellQuote(input) + " | python3 -c " + shellQuote(pythonDistance));
    ASSERT_EQ(result.exitCode, 0);
    std::istringstream lines(result.output);
    for (const auto& c : cases) {
        std::string text;
        ASSERT_TRUE(std::getline(lines, text));
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        EXPECT_NEAR(c.feature.distanceMeters(c.point), expected, 1e-6 * std::max(1.0, expected)) << text;
    }
    EXPECT_EQ(feature(true, square).distanceMeters({45.005, -92.995}), 0.0);
    EXPECT_TRUE(std::isinf(feature(false, {{45.0, -93.0}}).distanceMeters({45.0, -93.0})));
}

// Installs verified features with their vertices through sqlite3.
void install(StoreFixture& f, const std::string& verification) {
    f.query("INSERT INTO reference_sets VALUES(40,'cadastral','plss-7','County survey','" + verification + "');"
            "INSERT INTO cadastral_features VALUES(1,40,5,'N',12,'W',3,'NE','Quarter');"
            "INSERT INTO cadastral_vertices VALUES(1,0,45.0,-93.0),(1,1,45.0,-92.99),(1,2,45.01,-92.99),"
            "(1,3,45.01,-93.0);"
            "INSERT INTO cadastral_features VALUES(2,40,5,'N',12,'W',3,'N','Edge');"
            "INSERT INTO cadastral_vertices VALUES(2,1,45.1,-93.0),(2,0,45.1,-92.99);"
            "INSERT INTO cadastral_features VALUES(3,40,5,'N',12,'W',3,'NE','Edge');"
            "INSERT INTO cadastral_vertices VALUES(3,0,45.005,-92.995),(3,1,45.006,-92.995);"
            "INSERT INTO cadastral_features VALUES(4,40,5,'N',12,'W',4,'S','Edge');"
            "INSERT INTO cadastral_vertices VALUES(4,0,45.2,-93.0);");
}

pole::Inspection recordAt(double latitude, double longitude, int section, const char* side) {
    pole::Inspection record;
    record.header.township = 5;
    record.header.range_number = 12;
    record.header.section = section;
    record.header.side = side;
    pole::GpsReading gps;
    gps.latitude = latitude;
    gps.longitude = longitude;
    record.gps = gps;
    return record;
}

TEST(Cadastral, DatabaseReadsOnlyVerifiedConsistentFeatures) {
    StoreFixture f;
    install(f, "Provisional");
    EXPECT_TRUE(pole::CadastralStore(f.db()).cadastralFeatures().empty());
    f.query("UPDATE reference_sets SET verification='Verified' WHERE id=40");
    const auto features = pole::CadastralStore(f.db()).cadastralFeatures();
    ASSERT_EQ(features.size(), 3u);  // "NE" stored as an edge is dropped
    EXPECT_TRUE(features[0].quarter);
    EXPECT_EQ(features[0].vertices.size(), 4u);
    EXPECT_EQ(features[1].vertices.front().longitude, -92.99);  // sequence order
    EXPECT_EQ(features[1].location.side, "N");
    EXPECT_EQ(features[0].version, "plss-7");
}

TEST(Cadastral, ChecksReportStatusMessageAndSuggestion) {
    StoreFixture f;
    install(f, "Verified");
    const double tolerance = 804.67;
    auto review = [&](const pole::Inspection& record) {
        return pole::checkCadastralLocation(pole::CadastralStore(f.db()), record, true, tolerance);
    };

    const auto inside = review(recordAt(45.005, -92.995, 3, "NE"));
    EXPECT_EQ(inside.check.status, CadastralStatus::Within);
    EXPECT_EQ(inside.check.message,
              "Within tolerance of verified local section-side geometry. Source: County survey; version plss-7");

    // The north edge is 900 m away and nothing else is close enough.
    const auto outside = review(recordAt(45.1 - 900.0 / 111195.0, -92.995, 3, "N"));
    EXPECT_EQ(outside.check.status, CadastralStatus::Outside);
    EXPECT_EQ(outside.check.message, "GPS is outside the configured tolerance of the entered section edge or quarter.");
    EXPECT_FALSE(outside.check.nearest);

    // No match, but the quarter of section 3 is 100 m away.
    const auto suggested = review(recordAt(45.0 - 100.0 / 111195.0, -92.995, 9, ""));
    EXPECT_EQ(suggested.check.status, CadastralStatus::Unavailable);
    EXPECT_EQ(suggested.check.message,
              "No verified geometry covers the entered township/range/section/side. Suggested: T5N R12W Section 3 NE");
    EXPECT_EQ(suggested.changeKey.substr(suggested.changeKey.size() - suggested.check.message.size()),
              suggested.check.message);

    // An empty side matches any side of the section; the first within wins.
    EXPECT_EQ(review(recordAt(45.005, -92.995, 3, "")).check.status, CadastralStatus::Within);

    auto noGps = recordAt(0, 0, 3, "NE");
    noGps.gps.reset();
    EXPECT_EQ(review(noGps).check.message, "No coordinates are recorded. The cadastral location cannot be checked.");
    EXPECT_EQ(review(noGps).changeKey.substr(0, 5), "none|");
    EXPECT_EQ(review(recordAt(91, 0, 3, "NE")).check.message,
              "The recorded coordinates are invalid. The cadastral location cannot be checked.");

    auto incomplete = recordAt(45.005, -92.995, 3, "NE");
    incomplete.header.township.reset();
    const auto off = pole::checkCadastralLocation(pole::CadastralStore(f.db()), incomplete, true, tolerance);
    EXPECT_FALSE(off.applies);
    EXPECT_EQ(off.changeKey, "");
    EXPECT_FALSE(pole::checkCadastralLocation(pole::CadastralStore(f.db()), recordAt(45.005, -92.995, 3, "NE"), false, tolerance).applies);
}

TEST(Cadastral, ChangeKeyFollowsEveryInput) {
    StoreFixture f;
    const auto record = recordAt(45.005, -92.995, 3, "NE");
    const auto key = pole::checkCadastralLocation(pole::CadastralStore(f.db()), record, true, 804.67).changeKey;
    EXPECT_EQ(key, "45.005000000000003,-92.995000000000005|5|N|12|W|3|NE|804.67|0|No verified geometry covers the "
                   "entered township/range/section/side.");
    EXPECT_EQ(pole::checkCadastralLocation(pole::CadastralStore(f.db()), record, true, 804.67).changeKey, key);
    EXPECT_NE(pole::checkCadastralLocation(pole::CadastralStore(f.db()), record, true, 804.68).changeKey, key);
    EXPECT_NE(pole::checkCadastralLocation(pole::CadastralStore(f.db()), recordAt(45.005, -92.996, 3, "NE"), true, 804.67).changeKey, key);

    // A failing provider becomes the message, never an exception.
    f.query("DROP TABLE cadastral_vertices");
    const auto failed = pole::checkCadastralLocation(pole::CadastralStore(f.db()), record, true, 804.67);
    EXPECT_EQ(failed.check.status, CadastralStatus::Unavailable);
    EXPECT_EQ(failed.check.message.rfind("Cadastral validation unavailable: ", 0), 0u);
}

}  // namespace
