#pragma once

#include "Calculator/DecayModel.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole::decay {

// One cell of "decay-v1.csv". Keys and value are tenths of an inch; the
// range is whole inches of original circumference, inclusive.
struct ReferenceRow {
    std::string table;  // "T1D", "T1E", "T2", "T3" or "T4"
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::optional<std::int32_t> value;  // empty for "-"

    friend bool operator==(const ReferenceRow&, const ReferenceRow&) = default;
};

struct Reference {
    std::vector<ReferenceRow> rows;  // file order
    std::string id;                  // "DWKS1-" + FNV-1a 64 of the text, lower-case hex

    // Positions of the rows ordered by (table, a, b), made by the loader so
    // that a lookup reads only its own cell's rows. The rows are not changed
    // after loading; without this order (or with rows added) lookups read
    // every row.
    std::vector<std::uint32_t> cellOrder;
};

// The file as text with every CR LF read as LF; the empty text when it
// cannot be read.
std::string readDecayReferenceText(const std::filesystem::path& file);

// Parses the text of "decay-v1.csv". Throws std::runtime_error
// "Decay reference data unavailable.", "Invalid decay reference header.",
// "Invalid decay reference row.", "Invalid decay reference values." or
// "Duplicate decay reference cell.".
Reference loadDecayReference(std::string_view text);

// The cell at this circumference: the largest value of the matching rows,
// or none when no row matches or any matching row holds "-".
std::optional<std::int32_t> referenceLookup(const Reference& reference, std::string_view table,
                                            std::int32_t circumference, std::int32_t a, std::int32_t b);

// Whether the pending area fits and, where it needs one, has its table value.
bool referenceAvailable(std::int32_t original, const Area& area, const Reference& reference);

// The values offered for a dimension (index 0 `first`, 1 `second`) of a
// kind, given the other dimension's value (0 for any); ascending, each once.
std::vector<std::int32_t> tableValues(std::int32_t original, std::int32_t kind, std::int32_t index,
                                      std::int32_t other, const Reference& reference);

}  // namespace pole::decay
