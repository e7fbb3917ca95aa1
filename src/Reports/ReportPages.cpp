/*
 * Splits the report rows into pages and condenses the rows of a page into the values shown once
 * for all of them. paginateRows groups by job and by the key from pageKey, while commonValue,
 * weatherSummary and gpsPlotPoints work on a range of rows. Nothing is kept between calls. Pages
 * and plot points refer to rows by index, so the row vector must keep its order while they are in
 * use.
 */
#include "Reports/ReportPages.h"

#include "Configuration/Text.h"
#include "Configuration/WeatherText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

namespace pole::reports {

namespace {

struct KeyLess {
    bool operator()(const PageKey& a, const PageKey& b) const { return pageKeyLess(a, b); }
};

// pageOfKey gives the position in pages of the newest page for a key. An index stays valid when
// pages grows, where a pointer might not.
struct Job {
    std::string number;
    std::vector<Page> pages;
    std::map<PageKey, std::size_t, KeyLess> pageOfKey;
};

// The tuple holds references into the key and must not outlive it. A field left out here would let
// rows that differ in it share a page.
auto keyTuple(const PageKey& key) {
    return std::tie(key.date, key.mapNumber, key.township, key.townshipDirection, key.range, key.rangeDirection,
                    key.section, key.side);
}

}  // namespace

// A direction is taken over only with its number, so a leftover "N" without a township does not
// split rows onto separate pages; plssHeaderText ignores it in the same way.
PageKey pageKey(const Inspection& record) {
    const Header& header = record.header;
    PageKey key;
    key.date = record.created_local.substr(0, 10);
    key.mapNumber = header.map_number;
    key.township = header.township;
    if (header.township) key.townshipDirection = header.township_direction;
    key.range = header.range_number;
    if (header.range_number) key.rangeDirection = header.range_direction;
    key.section = header.section;
    key.side = header.side;
    return key;
}

bool pageKeyLess(const PageKey& a, const PageKey& b) {
    // std::string and std::optional already order as the key needs: bytes
    // then length, and an absent value before any present one.
    return keyTuple(a) < keyTuple(b);
}

// Rows with the same key need not be adjacent: within a job, keys A, B, A give the pages {0, 2}
// and {1}. When a page is full, the next row opens a new one and the key then points to that, so
// 45 equal rows give pages of 20, 20 and 5.
std::vector<Page> paginateRows(const std::vector<Row>& rows) {
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Inspection& record = rows[i].record;
        auto job = std::find_if(jobs.begin(), jobs.end(),
                                [&](const Job& j) { return j.number == record.header.job_number; });
        if (job == jobs.end()) {
            jobs.push_back(Job{record.header.job_number, {}, {}});
            job = std::prev(jobs.end());
        }
        const PageKey key = pageKey(record);
        const auto found = job->pageOfKey.find(key);
        if (found != job->pageOfKey.end() && job->pages[found->second].rows.size() < rowsPerPage) {
            job->pages[found->second].rows.push_back(i);
            continue;
        }
        job->pages.push_back(Page{job->number, {i}, 1, 1});
        job->pageOfKey.insert_or_assign(key, job->pages.size() - 1);
    }

    std::vector<Page> pages;
    for (auto& job : jobs) {
        for (std::size_t p = 0; p < job.pages.size(); ++p) {
            job.pages[p].pageNumber = p + 1;
            job.pages[p].pageCount = job.pages.size();
            pages.push_back(std::move(job.pages[p]));
        }
    }
    return pages;
}

// A blank counts as a value, so a blank beside a name gives "Multiple", and so does an empty
// range. Unlike its neighbours, this function does not cut last to the row count, so the caller
// must.
std::string commonValue(const std::vector<Row>& rows, std::size_t first, std::size_t last,
                        const std::function<std::string(const Row&)>& getter) {
    std::set<std::string> values;
    for (std::size_t i = first; i < last; ++i) {
        values.insert(getter(rows[i]));
        if (values.size() > 1) break;
    }
    return values.size() == 1 ? *values.begin() : "Multiple";
}

std::string weatherSummary(const std::vector<Row>& rows, std::size_t first, std::size_t last) {
    std::string summary;
    std::set<std::string> seen;
    last = std::min(last, rows.size());
    for (std::size_t i = first; i < last; ++i) {
        std::string condition = trim(weather::conditionText(rows[i].record.header.weather));
        if (condition.empty() || !seen.insert(condition).second) continue;
        if (!summary.empty()) summary += " / ";
        summary += condition;
    }
    return summary;
}

std::vector<PlotPoint> gpsPlotPoints(const std::vector<Row>& rows, std::size_t first, std::size_t last) {
    struct Kept {
        std::size_t row;
        double longitude;
        double latitude;
    };
    std::vector<Kept> kept;
    std::vector<double> longitudes;
    double latitudeSum = 0.0;
    last = std::min(last, rows.size());
    for (std::size_t i = first; i < last; ++i) {
        const auto& gps = rows[i].record.gps;
        if (!gps) continue;
        double longitude = gps->longitude;
        const double latitude = gps->latitude;
        if (!std::isfinite(latitude) || !std::isfinite(longitude)) continue;
        if (std::abs(latitude) > 90.0 || std::abs(longitude) > 180.0) continue;
        if (longitude < 0.0) longitude += 360.0;
        kept.push_back({i, longitude, latitude});
        latitudeSum += latitude;
        longitudes.push_back(longitude);
    }
    if (kept.empty()) return {};

    // Finds the widest empty stretch of the circle and starts the map at the pole just east of it.
    // For 0.1 and 359.9 that gap is 359.8 wide, so the reference is 359.9, and the pole at 0.1
    // becomes 360.1, which is 0.2 degrees further east.
    std::sort(longitudes.begin(), longitudes.end());
    double reference = longitudes.front();
    double widest = -1.0;
    for (std::size_t k = 0; k < longitudes.size(); ++k) {
        const bool lastPosition = k + 1 == longitudes.size();
        const double next = lastPosition ? longitudes.front() + 360.0 : longitudes[k + 1];
        const double gap = next - longitudes[k];
        if (gap > widest) {
            widest = gap;
            reference = lastPosition ? longitudes.front() : longitudes[k + 1];
        }
    }

    // A degree of longitude shrinks with the cosine of the latitude, to half at 60 degrees; this
    // factor gives x and y the same unit.
    const double scale = std::cos(latitudeSum / static_cast<double>(kept.size()) * std::numbers::pi / 180.0);
    std::vector<PlotPoint> points;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const double longitude = kept[k].longitude + (reference > kept[k].longitude ? 360.0 : 0.0);
        const PlotPoint point{kept[k].row, (longitude - reference) * scale, kept[k].latitude};
        if (k == 0) {
            minX = maxX = point.x;
            minY = maxY = point.y;
        }
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
        points.push_back(point);
    }

    // Both axes are divided by the larger extent, which keeps the shape: if x spans 4 and y spans
    // 2, y runs from 0.25 to 0.75. Subtracting y puts north at the top. Poles that all coincide go
    // to the centre, which avoids a division by zero.
    const double span = std::max(maxX - minX, maxY - minY);
    const double centreX = (minX + maxX) / 2.0;
    const double centreY = (minY + maxY) / 2.0;
    for (auto& point : points) {
        if (span > 1e-12) {
            point.x = std::clamp(0.5 + (point.x - centreX) / span, 0.0, 1.0);
            point.y = std::clamp(0.5 - (point.y - centreY) / span, 0.0, 1.0);
        } else {
            point.x = 0.5;
            point.y = 0.5;
        }
    }
    return points;
}

}  // namespace pole::reports
