#pragma once

#include "Records/Inspection.h"

#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Whether a measurement cell's caption shows its value as valid: only the
// Circumference ("original") is judged, by the keypad's rule (a whole
// number from 14 to 120); the other cells are always valid.
bool measurementCaptionValid(const Inspection& record, const std::string& key);

// The inspection methods, in the order the selector offers them.
const std::vector<std::string>& inspectionMethodNames();

// One click on a method of the selector. With several methods allowed the
// method is added when `checked`, else removed; with one method allowed the
// whole set becomes that method.
void chooseInspectionMethod(Inspection& record, const std::string& method, bool multiple, bool checked);

// The selector's text: the methods joined with ", " in the set's order, or
// "Select inspection methods" when there is none.
std::string inspectionMethodText(const Inspection& record);

// The disposition words of the two toggles.
inline constexpr const char* rejectWord = "REJECT";
inline constexpr const char* dangerWord = "DANGER";

// A press of the toggle `word`: the disposition becomes empty when it was
// exactly `word`, else `word` (replacing the other word or any other text).
void pressDisposition(Inspection& record, std::string_view word);

// The toggle `word` is shown active: the disposition is exactly `word`.
bool dispositionActive(const Inspection& record, std::string_view word);

}  // namespace pole
