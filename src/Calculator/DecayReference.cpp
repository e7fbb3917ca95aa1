/*
 * Turns the text of the decay table into rows and answers lookups on them. The loader parses the
 * lines in one pass, throws at the first bad one, and last of all sorts an index of row positions
 * by table and key. Lookups find their rows through that index by binary search, yet still test
 * each row, so they give the same answer when the index does not fit and all rows are visited. The
 * ranges of rows with one key may overlap; a matching row without a value then outweighs those
 * that have one.
 */
#include "Calculator/DecayReference.h"

#include "Platform/Failure.h"
#include "Records/ReferenceData.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <tuple>

namespace pole::decay {

namespace {

constexpr std::string_view header = "table,low,high,a,b,value";

// The tables in name order; a row's place in this list stands for its name
// in the duplicate test.
constexpr std::array<std::string_view, 5> tableNames = {"T1D", "T1E", "T2", "T3", "T4"};

// Gives -1 for an unknown name. parseRow rejects such a row, so the loader's duplicate test only
// sees 0 to 4.
int tableIndex(std::string_view name) {
    const auto found = std::find(tableNames.begin(), tableNames.end(), name);
    return found == tableNames.end() ? -1 : static_cast<int>(found - tableNames.begin());
}

// The six fields of a row; a single trailing comma is allowed.
std::array<std::string_view, 6> rowFields(std::string_view line) {
    // These are views into the caller's line and must not outlive its text; parseRow copies the
    // table name for that reason.
    std::array<std::string_view, 6> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto comma = line.find(',', start);
        // The first five fields must end in a comma; the sixth may also end with the line.
        if (comma == std::string_view::npos && i < 5) fail("Invalid decay reference row.");
        fields[i] = line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // After "T2,14,20,30,40,5," start equals the line's size and the row passes; with ",x"
        // behind the 5 it is smaller and the row fails. Without a last comma it lies one past the
        // end.
        start = comma == std::string_view::npos ? line.size() + 1 : comma + 1;
    }
    // Nothing may follow a comma after the sixth field.
    if (fields[5].empty() || start < line.size()) fail("Invalid decay reference row.");
    return fields;
}

ReferenceRow parseRow(std::string_view line) {
    const auto fields = rowFields(line);
    const auto low = parseTenths(fields[1]);
    const auto high = parseTenths(fields[2]);
    const auto a = parseTenths(fields[3]);
    const auto b = parseTenths(fields[4]);
    // The range goes through the tenths parser too: "14" gives 140 and is stored as 14, while
    // "14.5" gives 145, no multiple of ten, and is refused.
    if (tableIndex(fields[0]) < 0 || !low || !high || !a || !b || *low % 10 != 0 || *high % 10 != 0 || *high < *low)
        fail("Invalid decay reference values.");
    ReferenceRow row{std::string(fields[0]), *low / 10, *high / 10, *a, *b, std::nullopt};
    // A dash row is kept, without a value, because it has to block its cell in referenceLookup.
    if (fields[5] != "-") {
        row.value = parseTenths(fields[5]);
        if (!row.value) fail("Invalid decay reference values.");
    }
    return row;
}

// Shell rot and numbers outside the enum give null; callers must test for it before a lookup.
const char* tableOf(Kind kind) {
    switch (kind) {
    case Kind::ExteriorPocket:
        return "T2";
    case Kind::EnclosedPocket:
        return "T4";
    case Kind::HeartRot:
        return "T3";
    case Kind::ShellRot:
        break;
    }
    return nullptr;
}

// Orders row positions by (table, a, b); compares with a table name alone
// or with a whole cell key.
class CellOrder {
public:
    explicit CellOrder(const std::vector<ReferenceRow>& rows) : rows_(rows) {}

    struct Cell {
        std::string_view table;
        std::int32_t a = 0, b = 0;
    };

    static Cell cell(const ReferenceRow& row) { return {row.table, row.a, row.b}; }
    // Both the sort and the searches rest on this one order; if they differed, equal_range would
    // miss rows.
    static bool less(const Cell& x, const Cell& y) {
        return std::tie(x.table, x.a, x.b) < std::tie(y.table, y.a, y.b);
    }
    // The sort compares two positions; equal_range also needs a key on either side, hence the
    // mirrored overloads.
    bool operator()(std::uint32_t x, std::uint32_t y) const { return less(cell(rows_[x]), cell(rows_[y])); }
    bool operator()(std::uint32_t x, const Cell& y) const { return less(cell(rows_[x]), y); }
    bool operator()(const Cell& x, std::uint32_t y) const { return less(x, cell(rows_[y])); }
    // Table comes first in the sort order, so the rows of one table form an unbroken run that its
    // name alone can find.
    bool operator()(std::uint32_t x, std::string_view table) const { return rows_[x].table < table; }
    bool operator()(std::string_view table, std::uint32_t y) const { return table < rows_[y].table; }

private:
    // Kept by reference: the comparator is valid only while this vector lives.
    const std::vector<ReferenceRow>& rows_;
};

// Visits the rows of one table, or of one cell, in cell order; every row
// when the reference has no cell order.
template <typename Key, typename Visit>
void forEachRow(const Reference& reference, const Key& key, Visit visit) {
    // An index of another size would hide rows or point past them, so every row is visited
    // instead. Visitors must therefore check table, key and range themselves.
    if (reference.cellOrder.size() != reference.rows.size()) {
        for (const auto& row : reference.rows) visit(row);
        return;
    }
    const auto [first, last] =
        std::equal_range(reference.cellOrder.begin(), reference.cellOrder.end(), key, CellOrder{reference.rows});
    for (auto position = first; position != last; ++position) visit(reference.rows[*position]);
}

}  // namespace

std::string readDecayReferenceText(const std::filesystem::path& file) {
    std::string bytes;
    try {
        // A file that does not open yields no bytes, so the result is empty and loadDecayReference
        // refuses it.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return {};  // a read error, a folder
    }
    std::string text;
    // Only a CR directly before an LF is dropped; a lone one stays. The id is a hash of this text,
    // so copies with CR LF and with LF get the same id.
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') text += bytes[i];
    return text;
}

Reference loadDecayReference(std::string_view text) {
    Reference reference;
    reference.id = fmt::format("DWKS1-{:x}", fnv1a64(text));
    if (text.empty()) fail("Decay reference data unavailable.");
    reference.rows.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    bool headerSeen = false;
    // The range is part of the key: the same a and b may come again with another range, even an
    // overlapping one. Equal range and key are refused even when the values differ.
    std::set<std::tuple<int, std::int32_t, std::int32_t, std::int32_t, std::int32_t>> cells;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further newline find gives npos, which min cuts to the text's size; the last
        // line needs no line end.
        const auto end = std::min(text.find('\n', start), text.size());
        auto line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (!headerSeen) {
            if (line != header) fail("Invalid decay reference header.");
            headerSeen = true;
            continue;
        }
        auto row = parseRow(line);
        if (!cells.emplace(tableIndex(row.table), row.low, row.high, row.a, row.b).second)
            fail("Duplicate decay reference cell.");
        reference.rows.push_back(std::move(row));
    }
    if (reference.rows.empty()) fail("Decay reference data unavailable.");
    reference.cellOrder.resize(reference.rows.size());
    std::iota(reference.cellOrder.begin(), reference.cellOrder.end(), 0u);
    // Sorted only after the last row is in, since the comparator reads the rows through their
    // positions.
    std::stable_sort(reference.cellOrder.begin(), reference.cellOrder.end(), CellOrder{reference.rows});
    return reference;
}

std::optional<std::int32_t> referenceLookup(const Reference& reference, std::string_view table,
                                            std::int32_t circumference, std::int32_t a, std::int32_t b) {
    std::optional<std::int32_t> result;
    bool dash = false;
    // With rows 14 to 20 holding 30 and 18 to 25 holding 35, circumference 19 gives 35 and 15
    // gives 30. A dash row that also covers 19 leaves it without a value.
    forEachRow(reference, CellOrder::Cell{table, a, b}, [&](const ReferenceRow& row) {
        if (row.a != a || row.b != b || circumference < row.low || circumference > row.high || row.table != table)
            return;
        if (row.value)
            result = std::max(result.value_or(*row.value), *row.value);
        else
            dash = true;
    });
    return dash ? std::nullopt : result;
}

bool referenceAvailable(std::int32_t original, const Area& area, const Reference& reference) {
    if (!decayAreaError(original, area).empty()) return false;
    const auto kind = static_cast<Kind>(area.kind);
    if (kind == Kind::ShellRot) return true;
    // These two shells, 1 and 1.5 inches, need no row; tableValues offers them on the same terms.
    if (kind == Kind::HeartRot && (area.first == 10 || area.first == 15)) return true;
    const char* table = tableOf(kind);
    if (!table) return false;
    // Heart rot has a single dimension, so its rows are looked up with b as 0.
    const auto b = kind == Kind::HeartRot ? 0 : area.second;
    return referenceLookup(reference, table, original, area.first, b).has_value();
}

std::vector<std::int32_t> tableValues(std::int32_t original, std::int32_t kind, std::int32_t index,
                                      std::int32_t other, const Reference& reference) {
    const bool heart = kind == static_cast<std::int32_t>(Kind::HeartRot);
    const char* table = tableOf(static_cast<Kind>(kind));
    if (!table || index < 0 || index > 1 || (heart && index == 1)) return {};

    // One pass: every key of the table at this circumference, and whether
    // some matching row holds "-" (then the key has no value).
    std::map<std::pair<std::int32_t, std::int32_t>, bool> keys;
    forEachRow(reference, std::string_view(table), [&](const ReferenceRow& row) {
        if (row.table != table || original < row.low || original > row.high) return;
        // A key stays true only while each matching row has a value, so one dash withdraws it, as
        // in referenceLookup.
        auto [entry, added] = keys.try_emplace({row.a, row.b}, row.value.has_value());
        if (!added) entry->second = entry->second && row.value.has_value();
    });
    std::set<std::int32_t> values;
    for (const auto& [key, hasValue] : keys) {
        if (!hasValue) continue;
        const auto [a, b] = key;
        if (!decayAreaError(original, Area{kind, a, b, 4, 'N'}).empty()) continue;
        // Zero leaves the other dimension open. For index 0 and other 20, the key (30, 20) offers
        // 30 and (30, 25) is passed over.
        if (isPocket(kind) && other != 0 && (index == 0 ? b : a) != other) continue;
        values.insert(index == 0 ? a : b);
    }
    if (heart) {
        for (const std::int32_t shell : {10, 15})
            if (decayAreaError(original, Area{kind, shell, 0, 4, 'N'}).empty()) values.insert(shell);
    }
    return {values.begin(), values.end()};
}

}  // namespace pole::decay
