#pragma once

#include "Records/FieldMap.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace norv::test {

// The value a record's field map holds under `key`, or none.
inline std::optional<std::string> fieldOf(const pole::FieldMap& fields, std::string_view key) {
    const auto found = fields.find(key);
    if (found == fields.end()) return std::nullopt;
    return found->second;
}

// How many keys the field map holds.
inline std::size_t fieldCount(const pole::FieldMap& fields) {
    return static_cast<std::size_t>(std::distance(fields.begin(), fields.end()));
}

}  // namespace norv::test
