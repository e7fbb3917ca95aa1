#include "Records/ColumnGroups.h"

#include "Configuration/Text.h"
#include "Records/Inspection.h"
#include "Records/Statement.h"

#include <fmt/format.h>

#include <algorithm>

namespace pole {

const std::string& fieldColumnList() {
    static const std::string list = [] {
        std::string joined;
        for (const auto key : inspectionFieldKeys()) {
            if (!joined.empty()) joined += ',';
            joined += key;
        }
        return joined;
    }();
    return list;
}

const std::string& gpsColumnList() {
    static const std::string list =
        "latitude,longitude,GPSDateTimeUTC,GPSHorizontalAccuracy,GPSFixQuality,GPSSatellitesUsed,GPSHDOP,"
        "GPSPositionSource,GPSAccuracyMethod";
    return list;
}

std::string joinCodeList(const std::set<std::string>& codes) {
    std::string joined;
    for (const auto& code : codes) {
        if (!joined.empty()) joined += ',';
        joined += code;
    }
    return joined;
}

std::set<std::string> splitCodeList(const std::string& text) {
    const auto pieces = splitCodeViews(text);
    return {pieces.begin(), pieces.end()};
}

std::vector<std::string_view> splitCodeViews(std::string_view text) {
    std::vector<std::string_view> pieces;
    if (text.empty()) return pieces;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        const auto piece = trimView(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (!piece.empty()) pieces.push_back(piece);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    std::sort(pieces.begin(), pieces.end());
    pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
    return pieces;
}

void clearPhotoColumns(sqlite3* connection, std::int64_t recordId) {
    for (int slot = 1; slot <= 3; ++slot) {
        Statement statement(connection,
                            fmt::format("UPDATE inspections SET image_{0}_mime=NULL,image_{0}_data=NULL WHERE id=?", slot));
        statement.bindInt64(1, recordId);
        statement.stepDone();
    }
}

}  // namespace pole
