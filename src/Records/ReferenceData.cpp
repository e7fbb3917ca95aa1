#include "Records/ReferenceData.h"

#include "Configuration/CustomFields.h"
#include "Platform/Failure.h"

#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

namespace pole {

namespace {

constexpr std::size_t maxFileBytes = 1000000;
constexpr std::string_view header =
    "species,class,height_ft,six_foot_min_hundredths,top_min_hundredths,groundline_depth_hundredths_ft,table,"
    "pdf_page,source";
constexpr const char* provenanceText =
    "Local USDA Bulletins 1728F-700 (Tables 3,5-9; Appendix A p24), 1724E-150 p10 Eq5.2. Source dimensions "
    "transcribed; utility top-to-butt screening range is provisional, not ANSI certification.";

constexpr std::array<std::string_view, 10> species = {"SP", "DF", "WC", "EC", "YC", "WL", "JP", "LP", "WP", "NP"};
constexpr std::array<std::string_view, 15> classes = {"1",  "2",  "3",  "4",  "5",  "6",  "7", "9",
                                                      "10", "H1", "H2", "H3", "H4", "H5", "H6"};
constexpr std::array<std::string_view, 2> sources = {"UEP_Bulletin_1728F-700.pdf", "REA-Bulletin-1728F-700_1993.pdf"};

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& list, const std::string& text) {
    for (const auto item : list)
        if (item == text) return true;
    return false;
}

int positiveNumber(const std::string& cell) {
    int value = 0;
    const auto* end = cell.data() + cell.size();
    const auto result = std::from_chars(cell.data(), end, value);
    if (cell.empty() || result.ec != std::errc{} || result.ptr != end || value < 1)
        fail("Invalid circumference reference number.");
    return value;
}

bool isSupported(const CircumferenceReference& row) {
    return isOneOf(species, row.species) && isOneOf(classes, row.poleClass) && row.heightFt >= 20 &&
           row.heightFt <= 125 && row.heightFt % 5 == 0 && row.sixFootMinHundredths >= row.topMinHundredths &&
           row.sixFootMinHundredths <= 12000 && row.groundlineDepthHundredthsFt < row.heightFt * 100 &&
           row.groundlineDepthHundredthsFt <= 1200 && row.pdfPage <= 48 && row.tableNumber <= 9 &&
           isOneOf(sources, row.sourceFile);
}

CircumferenceReference parseRow(const std::string& line) {
    auto cells = splitFields(line, ',');
    // A trailing separator adds no cell.
    if (!cells.empty() && cells.back().empty()) cells.pop_back();
    if (cells.size() != 9) fail("Invalid circumference CSV row.");
    CircumferenceReference row;
    row.species = cells[0];
    row.poleClass = cells[1];
    row.heightFt = positiveNumber(cells[2]);
    row.sixFootMinHundredths = positiveNumber(cells[3]);
    row.topMinHundredths = positiveNumber(cells[4]);
    row.groundlineDepthHundredthsFt = positiveNumber(cells[5]);
    row.tableNumber = positiveNumber(cells[6]);
    row.pdfPage = positiveNumber(cells[7]);
    row.sourceFile = cells[8];
    if (!isSupported(row)) fail("Unsupported circumference reference row.");
    return row;
}

}  // namespace

std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

CircumferenceReferenceSet loadCircumferenceReferences(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) fail("Cannot open circumference reference CSV.");
    std::string content;
    content.resize(maxFileBytes + 1);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (in.bad()) fail("Cannot open circumference reference CSV.");
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (content.size() > maxFileBytes) fail("Circumference reference CSV too large.");

    CircumferenceReferenceSet set;
    set.version = "usda-local-v1-" + std::to_string(fnv1a64(content));
    set.provenance = provenanceText;

    std::set<std::string> keys;
    std::size_t start = 0;
    bool first = true;
    while (start < content.size() || first) {
        const auto end = content.find('\n', start);
        std::string line = content.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? content.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            if (line != header) fail("Invalid circumference CSV header.");
            first = false;
            continue;
        }
        if (line.empty()) continue;
        auto row = parseRow(line);
        if (!keys.insert(row.species + "|" + row.poleClass + "|" + std::to_string(row.heightFt)).second)
            fail("Duplicate circumference reference row.");
        set.rows.push_back(std::move(row));
    }
    if (set.rows.empty()) fail("Empty circumference reference CSV.");
    return set;
}

std::string formatHundredths(long long value) {
    const long long remainder = value % 100;
    return std::to_string(value / 100) + "." + (remainder < 10 ? "0" : "") + std::to_string(remainder);
}

}  // namespace pole
