/*
 * Turns inspection records into a table of text cells laid out by an export definition. exportRows
 * filters and sorts the records, looks up each field's source in a map of cell functions that is
 * built once, and calls the functions it found for each record. In the result rows[i] holds the
 * texts of inspections[i], and each row has as many cells as the header. Missing values become
 * empty cells, which keeps them apart from a zero.
 */
#include "Reports/ExportRows.h"

#include "Configuration/CustomFields.h"
#include "Configuration/Text.h"
#include "Records/ConstructionEntry.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>

namespace pole::exports {
namespace {

using CellText = std::function<std::string(const Inspection&)>;

// An absent value gives empty text, while a present 0 gives "0".
template <typename T>
std::string decimal(const std::optional<T>& value) {
    return value ? fmt::format("{}", *value) : std::string();
}

// The direction is written only behind a number: 12 and "N" give "12N", no number and "N" give an
// empty cell.
std::string plssText(const std::optional<std::int32_t>& number, const std::string& direction) {
    return number ? fmt::format("{}", *number) + direction : std::string();
}

// The separator goes in front of a method once there is text before it, so "A" and "B" give "A, B"
// without a trailing comma.
std::string methodsText(const Inspection& record) {
    std::string text;
    for (const std::string& method : record.inspection_methods) text += (text.empty() ? "" : ", ") + method;
    return text;
}

// Wraps a getter for one GPS value so that it runs only when the record has a reading. The getters
// can therefore take the reading by reference without a test of their own.
template <typename Member>
CellText gpsCell(Member member) {
    return [member](const Inspection& r) { return r.gps ? member(*r.gps) : std::string(); };
}

// Every source key and how its cell text is made; keys absent here (the image
// sources) give an empty cell.
std::map<std::string, CellText, std::less<>> buildCellTexts() {
    std::map<std::string, CellText, std::less<>> cells{
        {"record_id", [](const Inspection& r) { return fmt::format("{}", r.id); }},
        {"uuid", [](const Inspection& r) { return r.uuid; }},
        {"status",
         [](const Inspection& r) {
             // Any status other than Completed reads as "Draft".
             return std::string(r.status == InspectionStatus::Completed ? "Completed" : "Draft");
         }},
        {"inspection_datetime", [](const Inspection& r) { return r.created_local; }},
        {"customer", [](const Inspection& r) { return r.header.customer; }},
        {"inspector", [](const Inspection& r) { return r.header.inspector; }},
        {"weather", [](const Inspection& r) { return r.header.weather; }},
        {"job_number", [](const Inspection& r) { return r.header.job_number; }},
        {"map_number", [](const Inspection& r) { return r.header.map_number; }},
        {"location", [](const Inspection& r) { return r.header.location; }},
        {"side", [](const Inspection& r) { return r.header.side; }},
        {"township", [](const Inspection& r) { return plssText(r.header.township, r.header.township_direction); }},
        {"range", [](const Inspection& r) { return plssText(r.header.range_number, r.header.range_direction); }},
        {"section", [](const Inspection& r) { return decimal(r.header.section); }},
        {"pole_number", [](const Inspection& r) { return r.pole_number; }},
        {"notes", [](const Inspection& r) { return r.notes; }},
        {"construction", [](const Inspection& record) { return readConstructionSelection(record).text(); }},
        {"inspection_methods", methodsText},
        {"resistance", [](const Inspection& r) { return inspectionFieldText(r, "reading1"); }},
        {"longitude", gpsCell([](const GpsReading& g) { return formatNumber(g.longitude); })},
        {"latitude", gpsCell([](const GpsReading& g) { return formatNumber(g.latitude); })},
        {"gps_datetime_utc", gpsCell([](const GpsReading& g) { return g.dateTimeUtc; })},
        {"gps_horizontal_accuracy", gpsCell([](const GpsReading& g) { return formatNumber(g.horizontalAccuracy); })},
        {"gps_hdop", gpsCell([](const GpsReading& g) { return formatNumber(g.hdop); })},
        {"gps_fix_quality", gpsCell([](const GpsReading& g) { return decimal(g.fixQuality); })},
        {"gps_satellites_used", gpsCell([](const GpsReading& g) { return decimal(g.satellitesUsed); })},
        {"gps_position_source", gpsCell([](const GpsReading& g) {
             // Zero gives an empty cell here, unlike the optional values handled by decimal, where
             // a present 0 is written as "0".
             return g.positionSource != 0 ? fmt::format("{}", g.positionSource) : std::string();
         })},
        {"gps_accuracy_method", gpsCell([](const GpsReading& g) { return decimal(g.accuracyMethod); })},
    };
    // For these fields the export source is also the name inspectionFieldText takes. A source
    // whose field has another name needs its own entry above, as "resistance" does for "reading1".
    for (const char* key : {"transformers",
                            "effective_basis",
                            "vintage",
                            "estimated",
                            "species",
                            "preservative",
                            "class",
                            "height",
                            "original",
                            "effective",
                            "decay_this",
                            "decay_last",
                            "previous_treatment",
                            "disposition",
                            "internal_treat",
                            "boron_count",
                            "tamblex_count",
                            "clearance",
                            "ground_wire",
                            "ground_rods",
                            "guy_markers",
                            "EDM"}) {
        cells.emplace(key, [key = std::string(key)](const Inspection& r) { return inspectionFieldText(r, key); });
    }
    // Five slots in four storage types add 20 entries. The slot is captured by value because the
    // functions outlive the loop.
    for (std::size_t slot = 0; slot < 5; ++slot) {
        using namespace pole::config;
        cells.emplace(customFieldColumn(StorageInt, slot),
                      [slot](const Inspection& r) { return decimal(r.ext_int[slot]); });
        cells.emplace(customFieldColumn(StorageFloat, slot),
                      [slot](const Inspection& r) { return formatNumber(r.ext_float[slot]); });
        cells.emplace(customFieldColumn(StorageText, slot),
                      [slot](const Inspection& r) { return r.ext_text[slot].value_or(std::string()); });
        cells.emplace(customFieldColumn(StorageBool, slot), [slot](const Inspection& r) {
            // A yes/no field has three outcomes: "1", "0", or empty when it was not answered.
            return r.ext_bool[slot] ? std::string(*r.ext_bool[slot] ? "1" : "0") : std::string();
        });
    }
    return cells;
}

// The map is built on the first call and not changed afterwards, so the pointers exportRows takes
// into it stay valid.
const std::map<std::string, CellText, std::less<>>& cellTexts() {
    static const auto cells = buildCellTexts();
    return cells;
}

// The special spellings of the formatted output of the platform the files
// were first written on.
std::string nanText(double value) {
    // NaNs compare unequal even to themselves, so the kinds are told apart by their bits.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    constexpr std::uint64_t quietBit = 0x0008000000000000u;
    constexpr std::uint64_t payloadMask = 0x000FFFFFFFFFFFFFu;
    const bool negative = std::signbit(value);
    // A clear quiet bit marks a signalling NaN: 0x7FF0000000000001 gives "nan(snan)".
    if (!(bits & quietBit)) return negative ? "-nan(snan)" : "nan(snan)";
    // Only the negative NaN with no payload bit besides the quiet one matches: 0xFFF8000000000000
    // gives "-nan(ind)", while 0xFFF8000000000001 gives "-nan".
    if (negative && (bits & payloadMask) == quietBit) return "-nan(ind)";
    return negative ? "-nan" : "nan";
}

// Records are large: their positions are sorted, then the records are put in
// place along each cycle of that order, in the memory they already occupy.
void sortById(std::vector<Inspection>& records) {
    const auto byId = [](const Inspection& a, const Inspection& b) { return a.id < b.id; };
    if (std::is_sorted(records.begin(), records.end(), byId)) return;
    std::vector<std::size_t> order(records.size());  // order[j]: the record that belongs at j
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable sort keeps records with equal ids in their incoming order.
    std::stable_sort(order.begin(), order.end(),
                     [&records](std::size_t a, std::size_t b) { return records[a].id < records[b].id; });
    // Each pass closes one cycle. Ids 30, 10, 20 give the order 1, 2, 0: record 30 is set aside,
    // 10 moves to position 0, 20 to position 1, and 30 is put into position 2, where the cycle
    // returns to its start.
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        Inspection first = std::move(records[start]);
        std::size_t j = start;
        while (order[j] != start) {
            const std::size_t next = order[j];
            records[j] = std::move(records[next]);
            // Marking the position as settled makes the outer loop skip it later. Without this the
            // same cycle would be run again and the records moved out of place.
            order[j] = j;
            j = next;
        }
        records[j] = std::move(first);
        order[j] = j;
    }
}

}  // namespace

std::string formatNumber(std::optional<double> value) {
    if (!value) return {};
    // The special values are answered first so that their spelling comes from here and not from
    // std::to_chars.
    if (std::isnan(*value)) return nanText(*value);
    if (std::isinf(*value)) return *value < 0 ? "-inf" : "inf";
    // Seventeen significant digits with sign, point and exponent take about 24 characters, so 64
    // leave ample room. That many digits let a double be read back exactly: 2.5 stays "2.5", 0.1
    // becomes "0.10000000000000001". std::to_chars ignores the locale, so the decimal separator is
    // a point.
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), *value, std::chars_format::general, 17);
    if (result.ec != std::errc()) throw std::runtime_error("Cannot format export number.");
    return std::string(buffer.data(), result.ptr);
}

ExportTable exportRows(std::vector<Inspection> records, const ExportDefinition& definition) {
    // Any other value of this setting keeps the drafts as well.
    if (definition.records == "saved") {
        std::erase_if(records, [](const Inspection& r) { return r.status != InspectionStatus::Completed; });
    }
    sortById(records);

    ExportTable table;
    // Assigns just the definition part of the table; header, rows and inspections are filled
    // below.
    static_cast<ExportDefinition&>(table) = definition;
    table.inspections = std::move(records);
    // The functions are looked up once per column instead of once per cell. A null entry stands
    // for a source without text and still yields an empty cell, which keeps the later columns in
    // their places.
    std::vector<const CellText*> columns;
    for (const ExportField& field : definition.fields) {
        table.header.push_back(field.column);
        const auto found = cellTexts().find(field.source);
        columns.push_back(found == cellTexts().end() ? nullptr : &found->second);
    }
    table.rows.reserve(table.inspections.size());
    // The loop reads the table's own records, since the parameter has been moved from by now.
    for (const Inspection& record : table.inspections) {
        std::vector<std::string> row;
        row.reserve(columns.size());
        for (const CellText* cell : columns) row.push_back(cell ? (*cell)(record) : std::string());
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace pole::exports
