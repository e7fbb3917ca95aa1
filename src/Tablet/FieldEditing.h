#pragma once

#include "Records/Inspection.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pole {

// What a tap on a key that is neither typed in place nor picked from a
// list does. Keys compare exactly; the first matching row wins.
enum class FieldAction {
    BrandChip,         // "brand:" category ":" code
    Images,            // "images"
    Gps,               // "gps"
    Diagram,           // "diagram"
    Toggle,            // "transformers", "internal_treat"
    Comments,          // "comments"
    AbbreviationChip,  // "abbr:" code
    CopyPrevious,      // "copy"
    Calculator,        // "calculator"
    Construction,      // "construction"
    Measurements,      // "clearance", "resistance"
    Method,            // "Visual", "Sound & Bore", "Partial...", "Excavate..."
    Disposition,       // "disposition"
    ReferenceBrand,    // "species", "preservative"
    Plss,              // "plss"
    None,              // no editor
};
FieldAction fieldAction(const std::string& key);

inline constexpr const char* noEditorMessage = "No native editor is registered for this field.";

// A brand chip key split into its category and code; none without the
// second colon or for a category other than "species" and "preservative".
struct BrandChip {
    std::string category;
    std::string code;
};
std::optional<BrandChip> parseBrandChip(const std::string& key);
// Sets the category's field to the chip's code when `values` (code/label
// pairs of the category's newest set) holds that code; true when set.
bool applyBrandChip(Inspection& record, const BrandChip& chip,
                    const std::vector<std::pair<std::string, std::string>>& values);

// The field becomes "0" when it is exactly "1", otherwise "1".
void toggleFlag(Inspection& record, const std::string& key);

// The notes with the abbreviation code appended (a space before it unless
// the notes are empty or end in one, a space after it), normalised by the
// notes rules. Throws their refusal.
std::string notesWithAbbreviation(const std::string& notes, const std::string& code);

// The choices of a treatment count: empty (shown as "Clear"), "3" to "8".
std::vector<std::string> countChoices();
// The disposition after tapping `word` ("REJECT", "DANGER", "CLEAR") with
// `current` set: CLEAR and the current word clear it.
std::string dispositionAfter(const std::string& current, const std::string& word);

// Typed text of the open cell.

// The notes rules' refusal of a text as typed, else empty.
std::string notesTypingRefusal(const std::u16string& text);
// The text without any half of a surrogate pair left alone (a cut at the
// length limit may leave one).
std::u16string withoutLoneSurrogates(std::u16string text);
// The status line of a refused value.
std::string refusalLine(const std::string& key, const std::string& reason);
// The description of the box holding a refused value, for those who do not
// see it turn red: its caption, that it is invalid, and why.
std::string refusedBoxDescription(const std::string& caption, const std::string& reason);
// After "effective" was stored as `stored` over `previous`: the basis the
// record takes ("manual", or "manual-override" while the calculator's input
// is kept), none when unchanged.
std::optional<std::string> effectiveBasisAfter(const Inspection& record, const std::string& previous,
                                               const std::string& stored);
// The text cell Tab (or Shift+Tab) moves to among `keys` in placement
// order, wrapping; none when `current` is not among them.
std::optional<std::string> nextTextCell(const std::vector<std::string>& keys, const std::string& current,
                                        bool backwards);

// The location editor's group check: township (N/S), range (E/W) and
// section 1-36 all given.
struct PlssGroup {
    std::optional<int> township;
    std::string townshipLetter;
    std::optional<int> range;
    std::string rangeLetter;
    std::optional<int> section;
    bool complete() const;
};
PlssGroup parsePlssGroup(const std::string& township, const std::string& range, const std::string& section);
// Writes an accepted location: blank (all three texts empty) clears the
// numbers and keeps the directions. Returns false, changing nothing, when
// the group is neither blank nor complete.
bool applyPlss(Inspection& record, const std::string& township, const std::string& range,
               const std::string& section, const std::string& side);
inline constexpr const char* incompletePlssMessage =
    "Enter a complete Township/Range/Section group, or leave all three blank.";

// The grounding choices: empty, then "0" to "5".
std::vector<std::string> groundingChoices();

}  // namespace pole
