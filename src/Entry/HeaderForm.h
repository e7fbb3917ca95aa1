#pragma once

#include "Records/Inspection.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Job Number: an edit is taken when the new text is empty or holds 1 to 16
// characters of A-Z, a-z, 0-9 and "-"; any other edit is refused whole.
bool acceptsJobNumberEdit(std::string_view text);
// A complete job number: 1 to 16 of those characters.
bool isValidJobNumber(std::string_view text);

// The two typed PLSS parts: their field key, caption and letters.
enum class PlssPart { Township, Range };
struct PlssField {
    const char* key;      // "header_township" / "header_range"
    const char* caption;  // "Township (e.g. 14N)" / "Range (e.g. 35E)"
    const char* letters;  // "NS" / "EW"
};
const PlssField& plssField(PlssPart part);

// The text a township or range box opens with: the typed text kept in the
// record, else the stored number as "{:02}{}", else empty.
std::string plssFieldText(const Inspection& record, PlssPart part);
// Keeps `text` as typed and sets the number (none when it does not parse)
// and, when it parses, the upper-case direction. Returns the message for an
// unusable non-blank entry.
std::optional<std::string> applyPlssText(Inspection& record, PlssPart part, const std::string& text);

// The section box's text: the typed text kept, else the number, else empty.
std::string sectionFieldText(const Inspection& record);
// Keeps `text` as typed; the section is its value when the whole text is a
// decimal integer 1-36, else none. Returns the message for an unusable
// non-blank entry.
std::optional<std::string> applySectionText(Inspection& record, const std::string& text);

// The Side list: the empty item, then "S", "N", "W", "E", "NW", "NE", "SW", "SE".
const std::vector<std::string>& sideChoices();
// Side is offered only with a complete township/range/section group;
// without one the side is cleared. Returns whether it is offered.
bool refreshSide(Inspection& record);

// The customers offered: the file's names in order with the settings'
// customer appended when absent, or the settings' customer alone when the
// file could not be read.
std::vector<std::string> customerChoices(const std::string& settingsCustomer,
                                         const std::optional<std::vector<std::string>>& fileNames);
// The list with the record's own customer appended when it is not in it.
std::vector<std::string> withRecordCustomer(std::vector<std::string> customers, const std::string& recordCustomer);

// CONTINUE is offered when the header passes (location not required), an
// inspector is configured and the time zone is a supported one.
bool headerContinues(const Inspection& record, const std::string& settingsInspector,
                     const std::string& settingsTimeZone);

}  // namespace pole
