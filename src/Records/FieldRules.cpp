#include "Records/FieldRules.h"

#include "Configuration/Text.h"
#include "Records/DecaySignature.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace pole {

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isPoleNumber(const std::string& text) {
    if (text.empty() || text.size() > 16) return false;
    for (const char c : text)
        if (!isAsciiDigit(c) && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && c != '-') return false;
    return true;
}

bool hasTwoAdjacentDigits(const std::string& text) {
    for (std::size_t i = 1; i < text.size(); ++i)
        if (isAsciiDigit(text[i - 1]) && isAsciiDigit(text[i])) return true;
    return false;
}

bool isTreatmentCount(const std::string& text) { return text.size() == 1 && text[0] >= '3' && text[0] <= '8'; }

int currentUtcYear() {
    using namespace std::chrono;
    const year_month_day today{floor<days>(system_clock::now())};
    return static_cast<int>(today.year());
}

bool isAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

bool isValidVintage(const std::string& text) {
    if (text.size() != 4) return false;
    for (const char c : text)
        if (!isAsciiDigit(c)) return false;
    return text >= "1880" && text <= std::to_string(currentUtcYear());
}

std::vector<std::string> validateInspection(const Inspection& record) {
    std::vector<std::string> messages;
    const auto field = [&](const char* key) { return inspectionFieldText(record, key); };

    if (!isPoleNumber(record.pole_number))
        messages.emplace_back("Pole number must contain 1–16 letters, digits, or hyphens.");
    if (!isValidVintage(field("vintage")))
        messages.emplace_back("Vintage must be a four-digit year from 1880 through the current year.");
    for (const char* key : {"species", "preservative", "class", "height"})
        if (field(key).empty()) messages.push_back(std::string(key) + " is required.");
    if (record.inspection_methods.empty()) messages.emplace_back("Inspection method is required.");
    const auto original = parseDigits(field("original"));
    if (!original || *original < 14 || *original > 120)
        messages.emplace_back("Circumference must be a whole number from 14 to 120 inches.");
    for (const char* key : {"effective", "decay_this", "decay_last"}) {
        const auto text = field(key);
        if (text.empty()) continue;
        const auto value = parseDigits(text);
        if (!value || *value > 120) messages.push_back(std::string(key) + " must be a whole number from 0 to 120.");
    }
    for (const auto& [key, limit] : {std::pair{"reading1", 15999}, std::pair{"clearance", 9900}}) {
        const auto text = field(key);
        if (text.empty()) continue;
        const auto value = parseHundredths(text);
        if (!value || *value > limit)
            messages.push_back(std::string(key) + " is outside its numeric range or precision.");
    }
    const auto effective = parseDigits(field("effective"));
    if (original && effective && *effective > *original)
        messages.emplace_back("Effective circumference cannot exceed original circumference.");
    for (const char* key : {"boron_count", "tamblex_count"}) {
        const auto text = field(key);
        if (!text.empty() && !isTreatmentCount(text))
            messages.push_back(std::string(key) + " must be blank or 3 through 8.");
    }
    const auto prior = field("previous_treatment");
    if (!prior.empty() && (prior.size() < 3 || !hasTwoAdjacentDigits(prior)))
        messages.emplace_back("Prior Insp needs at least three characters and a two-digit year component.");
    return messages;
}

std::vector<std::string> effectiveCircumferenceWarnings(const Inspection& record, int percent,
                                                        int toleranceHundredths) {
    std::vector<std::string> warnings;
    const auto hundredths = [&](const char* key) { return parseHundredths(inspectionFieldText(record, key)); };
    const auto original = hundredths("original");
    if (!original) return warnings;
    const bool signatureMatches = decay::calculatorSignatureMatches(record);
    const auto effective = hundredths("effective");
    if (effective && !signatureMatches) {
        const auto difference = std::int64_t{*effective} + hundredths("decay_this").value_or(0) +
                                hundredths("decay_last").value_or(0) - *original;
        if (std::llabs(difference) > toleranceHundredths)
            warnings.emplace_back("Effective circumference differs from original minus this-cycle and last-cycle decay.");
    }
    // 64-bit products: a large percent must not overflow.
    const std::int64_t remaining = effective.value_or(*original);
    const auto disposition = inspectionFieldText(record, "disposition");
    if (remaining * 100 <= std::int64_t{*original} * percent && disposition != "REJECT" && disposition != "DANGER")
        warnings.push_back("Effective circumference is " + std::to_string(percent) +
                           "% or less of original without REJECT or DANGER. This is a utility business rule.");
    const auto basis = inspectionFieldText(record, "effective_basis");
    if ((basis == "calculator-deduction" || basis == "disposition-assigned") && !signatureMatches)
        warnings.emplace_back(
            "Calculator inputs or disposition have changed since acceptance. Review the calculator or use manual Eff "
            "Circ.");
    return warnings;
}

std::u16string normalizeNotes(std::u16string notes) {
    if (notes.size() > 255) throw std::runtime_error("Notes cannot exceed 255 characters");
    for (auto& unit : notes) {
        if ((unit < 0x20 && unit != u'\n' && unit != u'\r') || unit == u'`' || unit == 0x7F)
            throw std::runtime_error("Notes cannot contain control characters or backticks");
        if (unit == u'\n' || unit == u'\r') unit = u' ';
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const char16_t quote = notes[i];
        if (quote != u'\'' && quote != u'"') continue;
        if (i + 1 < notes.size() && isAsciiLetter(notes[i + 1])) continue;
        std::size_t before = i;
        while (before > 0 && notes[before - 1] == u' ') --before;
        if (before == 0) continue;
        const char16_t previous = notes[before - 1];
        if (previous >= u'0' && previous <= u'9') notes[i] = quote == u'\'' ? u'\u2032' : u'\u2033';
    }
    return notes;
}

void setTreatmentCount(Inspection& record, const std::string& key, const std::string& value) {
    if ((key != "boron_count" && key != "tamblex_count") || (!value.empty() && !isTreatmentCount(value)))
        throw std::invalid_argument("Treatment quantity must be blank or 3 through 8.");
    record.fields[key] = value;
    record.fields.erase(key == "boron_count" ? "boron" : "tamblex");
}

std::string fieldValueText(std::uint64_t controlType, std::uint64_t slot, const Inspection& record) {
    if (slot >= 5) return {};
    switch (controlType) {
        case 0:
        case 5:
            if (const auto& value = record.ext_bool[slot]) return *value ? "1" : "0";
            return {};
        case 1:
        case 2:
        case 3:
            return record.ext_text[slot].value_or(std::string{});
        case 4:
            if (const auto& value = record.ext_int[slot]) return std::to_string(*value);
            return {};
        case 6:
            if (const auto& value = record.ext_float[slot]) {
                std::array<char, 32> buffer{};
                const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *value);
                return std::string(buffer.data(), result.ptr);
            }
            return {};
        default:
            return {};
    }
}

}  // namespace pole
