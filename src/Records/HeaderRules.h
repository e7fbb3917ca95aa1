#pragma once

#include "Records/Inspection.h"

#include <optional>
#include <string>
#include <vector>

namespace pole {

// A typed township ("14N") or range ("35E").
struct PlssToken {
    int number = 0;  // 1-999
    char direction = 0;

    friend bool operator==(const PlssToken&, const PlssToken&) = default;
};

// The header rules: every failing rule's sentence followed by one space, or
// the empty text when the header passes. requireLocation adds the
// map/location/township rule.
std::string validateHeader(const Header& header, bool requireLocation);

// validateHeader of the record's header, then the typed township, range and
// section texts.
std::string validateRecordHeader(const Inspection& record, bool requireLocation);

// A trimmed text of 2-4 bytes: 1-999 followed by one of the `allowed`
// letters (either case).
std::optional<PlssToken> parsePlssToken(std::string text, const std::string& allowed);

// Up to two display lines: "Map # ..." and the township/range/section/side parts.
std::vector<std::string> plssSummaryLines(const Inspection& record);

}  // namespace pole
