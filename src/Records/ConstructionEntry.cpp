#include "Records/ConstructionEntry.h"

#include "Records/Inspection.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace pole {
namespace {

constexpr std::string_view allowedManualBytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .-";
constexpr std::size_t maximumManualBytes = 15;
constexpr std::size_t maximumCodes = 3;
const char* const manualTextRefusal = "Use up to 15 letters, numbers, spaces, periods, or dashes.";

bool contains(const std::vector<std::string>& codes, const std::string& code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::string trimmed(std::string_view piece) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = piece.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = piece.find_last_not_of(blanks);
    return std::string(piece.substr(first, last - first + 1));
}

}  // namespace

bool isManualConstructionText(std::string_view text) {
    return text.size() <= maximumManualBytes && text.find_first_not_of(allowedManualBytes) == std::string_view::npos;
}

void setManualConstruction(ConstructionEntry& entry, const std::string& text) {
    if (!isManualConstructionText(text)) throw std::invalid_argument(manualTextRefusal);
    entry.manual = true;
    entry.manualText = text;
    entry.codes.clear();
}

ConstructionEntry readConstructionSelection(const Inspection& record) {
    ConstructionEntry entry;
    if (inspectionFieldText(record, "construction_mode") == "manual") {
        entry.manual = true;
        entry.manualText = inspectionFieldText(record, "construction_manual");
        return entry;
    }
    auto add = [&entry](const std::string& code) {
        if (!contains(entry.codes, code)) entry.codes.push_back(code);
    };
    // The order field keeps the selection order that the code set loses.
    const std::string order = inspectionFieldText(record, "construction_order");
    if (!order.empty()) {
        std::string_view rest = order;
        while (true) {
            const auto comma = rest.find(',');
            const std::string piece = trimmed(rest.substr(0, comma));
            if (record.construction_codes.count(piece)) add(piece);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    for (const std::string& code : record.construction_codes) add(code);
    if (entry.codes.empty() && !order.empty()) {
        entry.manual = true;
        entry.manualText = order;
    }
    return entry;
}

void ConstructionEntry::apply(Inspection& record) const {
    if (manual && !isManualConstructionText(manualText)) throw std::invalid_argument(manualTextRefusal);
    if (!manual && codes.size() > maximumCodes) {
        throw std::invalid_argument("Select at most three construction codes.");
    }
    record.construction_codes = manual ? std::set<std::string>() : std::set<std::string>(codes.begin(), codes.end());
    record.fields["construction_mode"] = manual ? "manual" : "codes";
    record.fields["construction_manual"] = manual ? manualText : std::string();
    record.fields["construction_order"] = manual ? std::string() : text();
    record.fields.erase("construction_extra");
}

std::string ConstructionEntry::text() const {
    if (manual) return manualText;
    std::string joined;
    for (const std::string& code : codes) {
        if (!joined.empty()) joined += ", ";
        joined += code;
    }
    return joined;
}

void ConstructionEntry::addCode(const std::string& code) {
    if (code.empty()) return;
    if (manual) {
        codes.clear();
        manualText.clear();
        manual = false;
    }
    if (contains(codes, code)) return;
    if (codes.size() < maximumCodes) {
        codes.push_back(code);
        return;
    }
    codes.resize(maximumCodes);
    codes.back() = code;
}

}  // namespace pole
