/*
 * Checks how report rows are grouped into pages and how the shared texts and the GPS plot of a
 * page are worked out. Rows are referred to by their index in the whole vector, and the functions
 * that work on part of it take a first index and an end index that is not included. Most cases
 * start from identical rows and change a single field, so a differing result can be traced to that
 * field.
 */
#include "Reports/ReportPages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace pole::reports;
using Indexes = std::vector<std::size_t>;

// The defaults give two rows of one job the same page key, so they share a page until a test
// changes something.
Row row(const std::string& job, const std::string& created = "2026-03-02T10:00:00", const std::string& map = "M1") {
    Row result;
    result.record.header.job_number = job;
    result.record.created_local = created;
    result.record.header.map_number = map;
    return result;
}

std::vector<Row> rowsOf(std::size_t count, const Row& model) { return std::vector<Row>(count, model); }

// An expected page holds the job, its row indexes, its number within the job and the job's page
// count. So 45 equal rows give pages of 20, 20 and 5, numbered 1 to 3 of 3.
TEST(ReportPages, PagesFollowJobsKeysAndTheTwentyRowLimit) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        std::vector<Page> pages;
    };
    Indexes first20(20), second20(20);
    for (std::size_t i = 0; i < 20; ++i) first20[i] = i, second20[i] = i + 20;

    // Rows 0 to 19 fill page 1 and row 20 starts page 2. Row 21 has another map and gets page 3,
    // then row 22 returns to the first key and joins row 20 instead of the full page.
    std::vector<Row> reopened = rowsOf(21, row("J"));
    reopened.push_back(row("J", "2026-03-02T10:00:00", "M2"));
    reopened.push_back(row("J"));

    // Job A collects rows 0, 2 and 4 although B's rows lie between them. B's two rows fall on
    // different days and so take two pages.
    const std::vector<Row> interleaved{row("A"), row("B"), row("A"), row("B", "2026-03-03T08:00:00"), row("A")};
    const std::vector<Row> alternating{row("J"), row("J", "2026-03-02", "M2"), row("J")};
    const std::vector<Row> caseSensitive{row("J"), row("j"), row("J ")};

    const Case cases[] = {
        {"no rows", {}, {}},
        {"45 rows of one key", rowsOf(45, row("J")),
         {{"J", first20, 1, 3}, {"J", second20, 2, 3}, {"J", {40, 41, 42, 43, 44}, 3, 3}}},
        {"a full page is never reopened", reopened, {{"J", first20, 1, 3}, {"J", {20, 22}, 2, 3}, {"J", {21}, 3, 3}}},
        {"jobs in order of first appearance", interleaved,
         {{"A", {0, 2, 4}, 1, 1}, {"B", {1}, 1, 2}, {"B", {3}, 2, 2}}},
        {"keys alternate inside a job", alternating, {{"J", {0, 2}, 1, 2}, {"J", {1}, 2, 2}}},
        {"job numbers compare byte for byte", caseSensitive,
         {{"J", {0}, 1, 1}, {"j", {1}, 1, 1}, {"J ", {2}, 1, 1}}},
        {"same day, other time", {row("J", "2026-03-02T08:00"), row("J", "2026-03-02T17:30")}, {{"J", {0, 1}, 1, 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(paginateRows(c.rows), c.pages) << c.name;
}

TEST(ReportPages, KeyPartsThatSplitPages) {
    // Changes the header of the second of two equal rows and tells whether that alone puts it on a
    // second page.
    const auto split = [](auto change) {
        std::vector<Row> rows{row("J"), row("J")};
        change(rows[1].record.header);
        return paginateRows(rows).size() == 2;
    };
    EXPECT_TRUE(split([](pole::Header& h) { h.side = "E"; }));
    EXPECT_TRUE(split([](pole::Header& h) { h.map_number = "M1 "; }));
    EXPECT_TRUE(split([](pole::Header& h) { h.section = 3; }));
    EXPECT_FALSE(split([](pole::Header& h) { h.township_direction = "S"; })) << "no township: directions ignored";
    EXPECT_FALSE(split([](pole::Header& h) { h.customer = "Other"; }));

    // Once both rows have a township the direction counts, and an empty one differs from N.
    std::vector<Row> rows{row("J"), row("J")};
    rows[0].record.header.township = 5;
    rows[0].record.header.township_direction = "";
    rows[1].record.header.township = 5;
    rows[1].record.header.township_direction = "N";
    EXPECT_EQ(paginateRows(rows).size(), 2u);
}

TEST(ReportPages, KeyOrder) {
    PageKey a, b;
    EXPECT_FALSE(pageKeyLess(a, b));
    // A negative value shows that absence sorts before any number, not as if it were zero.
    b.township = -3;
    EXPECT_TRUE(pageKeyLess(a, b)) << "absent before present";
    a.township = 2;
    EXPECT_FALSE(pageKeyLess(a, b));
    // Making the keys equal again leaves the date alone to decide.
    a = b;
    a.date = "2026-01";
    b.date = "2026-01-01";
    EXPECT_TRUE(pageKeyLess(a, b)) << "a proper prefix first";
    EXPECT_FALSE(pageKeyLess(b, a));
}

TEST(ReportPages, CommonValueAndWeather) {
    std::vector<Row> rows{row("J"), row("J"), row("J"), row("J")};
    rows[0].record.header.customer = "Co-op";
    rows[1].record.header.customer = "Co-op";
    rows[2].record.header.customer = "";
    const auto customer = [](const Row& r) { return r.record.header.customer; };
    EXPECT_EQ(commonValue(rows, 0, 2, customer), "Co-op");
    EXPECT_EQ(commonValue(rows, 1, 3, customer), "Multiple") << "an empty value counts";
    // An empty range has no value to share and also yields Multiple.
    EXPECT_EQ(commonValue(rows, 2, 2, customer), "Multiple");

    rows[0].record.header.weather = "Clear 45F";
    rows[1].record.header.weather = "Cloudy 12mph-NW";
    rows[2].record.header.weather = "Clear";
    rows[3].record.header.weather = "   ";
    // Temperature and wind are dropped, repeated conditions appear once in order of first
    // appearance, and blank ones are skipped. An end past the last row, such as 99, is cut back.
    EXPECT_EQ(weatherSummary(rows, 0, 4), "Clear / Cloudy");
    EXPECT_EQ(weatherSummary(rows, 1, 99), "Cloudy / Clear");
    EXPECT_EQ(weatherSummary(rows, 3, 4), "");
    EXPECT_EQ(weatherSummary(rows, 9, 12), "");
}

TEST(ReportPages, PlotPoints) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Pole {
        double latitude, longitude;
    };
    struct Expected {
        std::size_t row;
        double x, y;
    };
    struct Case {
        const char* name;
        std::vector<Pole> poles;
        std::vector<Expected> points;
    };
    // Longitude is shrunk by this cosine, about 0.7067, and both axes share one scale. The 0.1
    // degree of latitude fills the height, so the x values lie c / 2 either side of the middle,
    // near 0.147 and 0.853.
    const double c = std::cos(135.1 / 3 * 3.14159265358979323846 / 180.0);  // mean latitude of the three poles
    // Points lie in a unit square with y growing southwards. A side without extent is centred at
    // 0.5, longitudes 179.9 and -179.9 count as 0.2 degrees apart, and the limits -90 and -180 are
    // still accepted.
    const Case cases[] = {
        {"one pole", {{45, -93}}, {{0, 0.5, 0.5}}},
        {"one spot", {{45, 10}, {45, 10}}, {{0, 0.5, 0.5}, {1, 0.5, 0.5}}},
        {"across the seam", {{0, 179.9}, {0, -179.9}}, {{0, 0, 0.5}, {1, 1, 0.5}}},
        {"north up, east right", {{45, 10}, {45.1, 10}, {45, 10.1}},
         {{0, 0.5 - 0.1 * c / 0.1 / 2, 1}, {1, 0.5 - 0.1 * c / 0.1 / 2, 0}, {2, 0.5 + 0.1 * c / 0.1 / 2, 1}}},
        {"unusable readings left out", {{91, 10}, {45, nan}, {45, 181}, {-90, -180}}, {{3, 0.5, 0.5}}},
    };
    for (const Case& k : cases) {
        std::vector<Row> rows;
        for (const Pole& p : k.poles) {
            Row r = row("J");
            r.record.gps = pole::GpsReading{};
            r.record.gps->latitude = p.latitude;
            r.record.gps->longitude = p.longitude;
            rows.push_back(r);
        }
        // This row must add no point, and the end index below reaches five past the last row.
        rows.push_back(row("J"));  // no reading at all
        const auto points = gpsPlotPoints(rows, 0, rows.size() + 5);
        ASSERT_EQ(points.size(), k.points.size()) << k.name;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].row, k.points[i].row) << k.name;
            EXPECT_NEAR(points[i].x, k.points[i].x, 1e-6) << k.name << " point " << i;
            EXPECT_NEAR(points[i].y, k.points[i].y, 1e-6) << k.name << " point " << i;
        }
    }
}

TEST(ReportPages, PlotPointsUseTheirRange) {
    std::vector<Row> rows(3, row("J"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].record.gps = pole::GpsReading{};
        rows[i].record.gps->latitude = 40.0 + static_cast<double>(i);
    }
    // Row 0 must not affect the scale: with its latitude of 40 included, row 1 at 41 would land at
    // 0.5 instead of 1.
    const auto points = gpsPlotPoints(rows, 1, 3);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].row, 1u);
    EXPECT_DOUBLE_EQ(points[0].y, 1.0);
    EXPECT_DOUBLE_EQ(points[1].y, 0.0);
    EXPECT_TRUE(gpsPlotPoints(rows, 3, 9).empty());
}

}  // namespace
