/*
 * Decides what a tap or typed text on the form's fields means and makes the resulting change to a
 * record. A key goes through fieldAction to pick the kind of edit; a brand key can then be split
 * by parseBrandChip, whose result applyBrandChip takes. No state is kept between calls:
 * applyBrandChip, toggleFlag and applyPlss write to the Inspection passed in, while the other
 * functions only return a value. Unusable input comes back as none, false or a refusal text,
 * except that notesWithAbbreviation lets the exception of the notes rules through.
 */
#include "Tablet/FieldEditing.h"

#include "Configuration/Text.h"
#include "Records/FieldRules.h"
#include "Records/HeaderRules.h"
#include "Tablet/FieldKeys.h"

#include <algorithm>
#include <stdexcept>

namespace pole {
namespace {

// `least` is the prefix length at each call, so the bare prefix already matches. Searching
// backwards from position 0 compares the start of the text only, not the rest of it.
bool startsWith(const std::string& text, const char* prefix, std::size_t least) {
    return text.size() >= least && text.rfind(prefix, 0) == 0;
}

}  // namespace

// A bare "brand:" already counts as BrandChip here although parseBrandChip gives none for it, so
// the caller still has to check the parsed chip.
FieldAction fieldAction(const std::string& key) {
    if (startsWith(key, "brand:", 6)) return FieldAction::BrandChip;
    if (key == "images") return FieldAction::Images;
    if (key == "gps") return FieldAction::Gps;
    if (key == "diagram") return FieldAction::Diagram;
    if (key == "transformers" || key == "internal_treat") return FieldAction::Toggle;
    if (key == "comments") return FieldAction::Comments;
    if (startsWith(key, "abbr:", 5)) return FieldAction::AbbreviationChip;
    if (key == "copy") return FieldAction::CopyPrevious;
    if (key == "calculator") return FieldAction::Calculator;
    if (key == "construction") return FieldAction::Construction;
    if (key == "clearance" || key == "resistance") return FieldAction::Measurements;
    if (key == "Visual" || key == "Sound & Bore" || startsWith(key, "Partial", 7) || startsWith(key, "Excavate", 8))
        return FieldAction::Method;
    if (key == "disposition") return FieldAction::Disposition;
    if (key == "species" || key == "preservative") return FieldAction::ReferenceBrand;
    if (key == "plss") return FieldAction::Plss;
    return FieldAction::None;
}

std::optional<BrandChip> parseBrandChip(const std::string& key) {
    // The search starts behind the six characters of "brand:". In "brand:species:DF" it finds
    // index 13, giving category "species" and code "DF"; later colons stay in the code. A key
    // shorter than six characters simply finds nothing.
    const std::size_t colon = key.find(':', 6);
    if (key.rfind("brand:", 0) != 0 || colon == std::string::npos) return std::nullopt;
    BrandChip chip{key.substr(6, colon - 6), key.substr(colon + 1)};
    if (chip.category != "species" && chip.category != "preservative") return std::nullopt;
    return chip;
}

bool applyBrandChip(Inspection& record, const BrandChip& chip,
                    const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [code, label] : values) {
        // An unlisted code falls out of the loop with the record untouched. The code is what gets
        // stored, not its label.
        if (code != chip.code) continue;
        record.fields[chip.category] = code;
        return true;
    }
    return false;
}

void toggleFlag(Inspection& record, const std::string& key) {
    // A blank or any other text counts as off, so the first tap gives "1".
    record.fields[key] = inspectionFieldText(record, key) == "1" ? "0" : "1";
}

std::string notesWithAbbreviation(const std::string& notes, const std::string& code) {
    std::u16string text = toWide(notes);
    // Notes "OK" and code "XB" become "OK XB " before the rules see them, so the added spaces are
    // subject to normalisation too.
    if (!text.empty() && text.back() != u' ') text.push_back(u' ');
    text += toWide(code);
    text.push_back(u' ');
    return wideToUtf8(normalizeNotes(std::move(text)));
}

std::vector<std::string> countChoices() {
    return {"", "3", "4", "5", "6", "7", "8"};
}

std::string dispositionAfter(const std::string& current, const std::string& word) {
    if (word == "CLEAR" || current == word) return {};
    return word;
}

std::string notesTypingRefusal(const std::u16string& text) {
    try {
        // Only the exception matters; the normalised text is dropped, so the typed text stays as
        // it is.
        normalizeNotes(text);
    } catch (const std::exception& refusal) {
        return refusal.what();
    }
    return {};
}

std::u16string withoutLoneSurrogates(std::u16string text) {
    std::u16string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        const bool low = unit >= 0xDC00 && unit < 0xE000;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            kept.push_back(unit);
            // Moving `i` on here takes the low half together with its high half; otherwise the
            // next round would see that low half alone and drop it.
            kept.push_back(text[++i]);
        } else if (!high && !low) {
            kept.push_back(unit);
        }
    }
    return kept;
}

std::string refusalLine(const std::string& key, const std::string& reason) {
    return fieldCaption(key) + ": " + reason + " Escape restores the previous value.";
}

std::string refusedBoxDescription(const std::string& caption, const std::string& reason) {
    return caption + ", invalid: " + reason;
}

std::optional<std::string> effectiveBasisAfter(const Inspection& record, const std::string& previous,
                                               const std::string& stored) {
    if (stored == previous) return std::nullopt;
    // Depends only on whether "calculator_input" holds text, not on the value that was stored.
    return inspectionFieldText(record, "calculator_input").empty() ? "manual" : "manual-override";
}

std::optional<std::string> nextTextCell(const std::vector<std::string>& keys, const std::string& current,
                                        bool backwards) {
    const auto found = std::find(keys.begin(), keys.end(), current);
    if (found == keys.end()) return std::nullopt;
    const std::size_t n = keys.size();
    const auto i = static_cast<std::size_t>(found - keys.begin());
    // Adding `n` before subtracting keeps the unsigned index from wrapping below zero: with three
    // keys, going back from index 0 gives (0 + 3 - 1) % 3 = 2. `n` cannot be zero, as `current`
    // was found.
    return keys[backwards ? (i + n - 1) % n : (i + 1) % n];
}

bool PlssGroup::complete() const {
    return township && range && section && *section >= 1 && *section <= 36;
}

// Each text is parsed on its own, so one unreadable part leaves just its own value empty and
// complete() then fails.
PlssGroup parsePlssGroup(const std::string& township, const std::string& range, const std::string& section) {
    PlssGroup group;
    if (const auto token = parsePlssToken(township, "NS")) {
        group.township = token->number;
        group.townshipLetter = std::string(1, token->direction);
    }
    if (const auto token = parsePlssToken(range, "EW")) {
        group.range = token->number;
        group.rangeLetter = std::string(1, token->direction);
    }
    group.section = parseInteger(section);
    return group;
}

bool applyPlss(Inspection& record, const std::string& township, const std::string& range,
               const std::string& section, const std::string& side) {
    const PlssGroup group = parsePlssGroup(township, range, section);
    // Judged on the raw texts, so an unreadable township is not blank and gets refused instead of
    // clearing the location.
    const bool blank = township.empty() && range.empty() && section.empty();
    // Must stay ahead of the first write, since a refusal promises an unchanged record.
    if (!blank && !group.complete()) return false;
    Header& header = record.header;
    header.township = blank ? std::nullopt : group.township;
    header.range_number = blank ? std::nullopt : group.range;
    header.section = blank ? std::nullopt : group.section;
    if (!blank) {
        header.township_direction = group.townshipLetter;
        header.range_direction = group.rangeLetter;
    }
    // A blank group drops the side as well, even when the caller passes one.
    header.side = blank ? std::string() : side;
    // Drops the named field values for the same three parts, so no older text remains beside the
    // header members just written.
    for (const char* key : {"header_township", "header_range", "header_section"}) record.fields.erase(key);
    return true;
}

std::vector<std::string> groundingChoices() {
    return {"", "0", "1", "2", "3", "4", "5"};
}

}  // namespace pole
