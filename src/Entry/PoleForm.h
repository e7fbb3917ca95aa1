#pragma once

#include "Records/Inspection.h"

#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Longest texts of the pole form's boxes, in UTF-16 units.
inline constexpr int locationMaximumLength = 1000;
inline constexpr int poleNumberMaximumLength = 16;
inline constexpr int priorInspectionMaximumLength = 100;

// The Pole # box's check: not empty, only A-Z, a-z, 0-9 and "-". A text
// that fails is still stored; only its caption shows the verdict.
bool isPoleNumberText(std::string_view text);

// A text typed or pasted into a one-line box of the form, as it is kept:
// line breaks and tabs become spaces and other control characters (C0, DEL
// and C1) are dropped, so a paste cannot put layout or escape codes into
// the record. Other text, non-ASCII included, is kept as it is.
std::string singleLineText(std::string_view text);

// What a treatment count list shows for a record.
struct TreatmentSelection {
    // The text given to the list as selected: the count, or
    // legacyAppliedMarker, which matches no item.
    std::string selected;
    // The count is empty and the older flag field reads exactly "1".
    bool legacyApplied = false;
};

inline constexpr const char* legacyAppliedMarker = "legacy-applied";
inline constexpr const char* legacyAppliedPlaceholder = "Applied";
inline constexpr const char* legacyAppliedTip = "Previously recorded as applied; quantity was not recorded.";

// The items of the Boron Rods and Tamblex™ lists: empty, then "3" to "8".
const std::vector<std::string>& treatmentCountItems();

// `countKey` "boron_count" or "tamblex_count" with its flag key "boron" or
// "tamblex".
TreatmentSelection treatmentSelection(const Inspection& record, const std::string& countKey,
                                      const std::string& flagKey);

// Width of each of the first two columns of the identification row: a
// quarter of the reference width when it is above 0, else of the width at
// hand.
double identificationColumnWidth(double referenceWidth, double widthAtHand);

// "effective_basis" after a typed Eff Circ: "manual-override" when the
// record holds calculator data, else "manual".
std::string manualEffectiveBasis(const Inspection& record);

// Stores a keypad value under `key`; for "effective" also the basis above.
void applyPoleFieldEdit(Inspection& record, const std::string& key, const std::string& value);

// The accessible name of a field button: the caption, a space, the value.
std::string fieldButtonName(std::string_view caption, std::string_view value);

// The Date button's text: the vintage, or "Set Date" when there is none.
std::string dateButtonText(const Inspection& record);

}  // namespace pole
