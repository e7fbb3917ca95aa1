#pragma once

#include "Reports/ReportRow.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pole::reports {

// The most rows one report page holds.
inline constexpr std::size_t rowsPerPage = 20;

// A page of the report: indexes into the paginated rows, in their order.
struct Page {
    std::string jobNumber;
    std::vector<std::size_t> rows;
    std::size_t pageNumber = 1;  // among the pages of its job, from 1
    std::size_t pageCount = 1;   // pages of its job

    friend bool operator==(const Page&, const Page&) = default;
};

// The header values that must agree for rows to share a page.
struct PageKey {
    std::string date;
    std::string mapNumber;
    std::optional<std::int32_t> township;
    std::string townshipDirection;
    std::optional<std::int32_t> range;
    std::string rangeDirection;
    std::optional<std::int32_t> section;
    std::string side;
};

// A pole on the page's small map: x grows eastward, y southward, both in
// [0, 1].
struct PlotPoint {
    std::size_t row = 0;
    double x = 0.0;
    double y = 0.0;
};

PageKey pageKey(const Inspection& record);
bool pageKeyLess(const PageKey& a, const PageKey& b);

// Jobs in order of first appearance, each job's pages in the order they
// were opened; a full page is never reopened.
std::vector<Page> paginateRows(const std::vector<Row>& rows);

// The one value the getter gives over [first, last), else "Multiple".
std::string commonValue(const std::vector<Row>& rows, std::size_t first, std::size_t last,
                        const std::function<std::string(const Row&)>& getter);

// The distinct weather conditions of the rows, joined with " / ".
std::string weatherSummary(const std::vector<Row>& rows, std::size_t first, std::size_t last);

// The usable GPS positions of the rows, scaled to the unit square; poles on
// both sides of the 0/360 longitude seam stay neighbours.
std::vector<PlotPoint> gpsPlotPoints(const std::vector<Row>& rows, std::size_t first, std::size_t last);

}  // namespace pole::reports
