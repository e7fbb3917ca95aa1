/*
 * Checks, cleans and words the values of the pole form. Apart from the constant list of count
 * items no state is kept here: the functions work on their arguments and the record handed in.
 * isPoleNumberText only judges a text, whereas singleLineText returns a changed one.
 */
#include "Entry/PoleForm.h"

namespace pole {

bool isPoleNumberText(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::string singleLineText(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The CR is skipped and the LF after it adds the space, so "a\r\nb" becomes "a b"; a CR on
        // its own adds its space below.
        if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF is one break
        if (byte == '\n' || byte == '\r' || byte == '\t') {
            kept += ' ';
        } else if (byte < 0x20 || byte == 0x7F) {
            // other C0 controls and DEL are dropped
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            ++i;  // C1 control
        } else if (byte == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            kept += ' ';  // line and paragraph separators
            i += 2;
        } else {
            kept += static_cast<char>(byte);
        }
    }
    return kept;
}

const std::vector<std::string>& treatmentCountItems() {
    static const std::vector<std::string> items{"", "3", "4", "5", "6", "7", "8"};
    return items;
}

TreatmentSelection treatmentSelection(const Inspection& record, const std::string& countKey,
                                      const std::string& flagKey) {
    const std::string count = inspectionFieldText(record, countKey);
    // A count wins over the flag: count "4" with flag "1" selects "4" and is not legacy.
    const bool legacy = count.empty() && inspectionFieldText(record, flagKey) == "1";
    return {legacy ? std::string(legacyAppliedMarker) : count, legacy};
}

double identificationColumnWidth(double referenceWidth, double widthAtHand) {
    return 0.25 * (referenceWidth > 0 ? referenceWidth : widthAtHand);
}

std::string manualEffectiveBasis(const Inspection& record) {
    return inspectionFieldText(record, "calculator_input").empty() ? "manual" : "manual-override";
}

void applyPoleFieldEdit(Inspection& record, const std::string& key, const std::string& value) {
    record.fields[key] = value;
    // The basis is renewed on each edit of "effective", even one that empties it.
    if (key == "effective") record.fields["effective_basis"] = manualEffectiveBasis(record);
}

std::string fieldButtonName(std::string_view caption, std::string_view value) {
    std::string name(caption);
    name += ' ';
    name += value;
    return name;
}

std::string dateButtonText(const Inspection& record) {
    const std::string vintage = inspectionFieldText(record, "vintage");
    return vintage.empty() ? "Set Date" : vintage;
}

}  // namespace pole
