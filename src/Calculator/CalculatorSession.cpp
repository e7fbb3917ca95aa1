/*
 * Runs the calculator dialog as a state machine: step_ names the screen that is up, and an
 * operation called on the wrong screen returns false and changes nothing. A new area is built in
 * pending_ on the way from Summary through Types to Editor, with trips to Values or Keypad for its
 * dimensions. It reaches input_ only through acceptArea, so input_ holds just areas that evaluated
 * fully together. Nothing computed is stored: the evaluation is worked out again from input_ and
 * reference_ on each request.
 */
#include "Calculator/CalculatorSession.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pole::decay {

namespace {

constexpr const char* unavailableDimensions = "Select dimensions available for this circumference.";
constexpr const char* cannotCalculate = "Cannot calculate Eff Circ for these entries. Check dimensions or use manual entry.";
constexpr const char* invalidEntry = "Enter a positive value with at most one decimal.";

// An input without areas fails here too, because evaluateCalculator marks it incomplete.
bool evaluatesFully(const Evaluation& evaluation) {
    return evaluation.complete && evaluation.referencesAvailable && evaluation.effective.has_value();
}

// Returns a reference into the area so callers can read or assign through it. Every index but 0
// means the second dimension; selectDimension lets only 0 and 1 through.
std::int32_t& dimensionOf(Area& area, std::int32_t index) { return index == 0 ? area.first : area.second; }

}  // namespace

Session::Session(std::int32_t original, Reference loaded) : reference_(std::move(loaded)) {
    // The same range is tested by decayAreaError and evaluateCalculator, so once a session exists
    // a refusal comes from the areas or the tables, not from the original.
    if (original < 14 || original > 120)
        throw std::invalid_argument("Original circumference must be 14 to 120 whole inches.");
    input_.original = original;
}

Evaluation Session::evaluation() const { return evaluateCalculator(input_, reference_); }

std::int32_t Session::effectiveShown() const {
    // Without areas the evaluation has no effective value, so the original is returned without
    // running it.
    if (input_.areas.empty()) return input_.original;
    const auto result = evaluation();
    return result.effective ? *result.effective : input_.original;
}

bool Session::complete() const { return evaluatesFully(evaluation()); }

bool Session::canAddArea() const { return input_.areas.size() < maximumAreas; }

// Shell rot may be entered repeatedly while there is room; the other kinds are allowed once each.
// With one heart rot accepted, a second is refused but another shell rot is not.
bool Session::canChooseKind(std::int32_t kind) const {
    if (!canAddArea() || kind < 0 || kind > static_cast<std::int32_t>(Kind::HeartRot)) return false;
    if (kind == static_cast<std::int32_t>(Kind::ShellRot)) return true;
    return std::none_of(input_.areas.begin(), input_.areas.end(), [kind](const Area& area) { return area.kind == kind; });
}

bool Session::addArea() {
    if (step_ != Summary || !canAddArea()) return false;
    pending_ = Area{};
    // Clearing the flag makes chooseKind start from its defaults whichever kind is picked.
    pendingKindSet_ = false;
    status_.clear();
    step_ = Types;
    return true;
}

bool Session::chooseKind(std::int32_t kind) {
    if (step_ != Types || !canChooseKind(kind)) return false;
    // Choosing the same kind after BACK keeps the dimensions already entered, while another kind
    // starts blank with full coverage and side N. The flag is needed because an untouched Area
    // also carries a kind, and a chance match would skip these defaults. The preset side also
    // satisfies decayAreaError for kinds that offer no side buttons.
    if (!pendingKindSet_ || pending_.kind != kind) pending_ = Area{kind, 0, 0, 4, 'N'};
    pendingKindSet_ = true;
    status_.clear();
    step_ = Editor;
    return true;
}

bool Session::hasCoverage() const { return pending_.kind == static_cast<std::int32_t>(Kind::ShellRot); }

// Heart rot is centred and full shell rot goes all the way round, so neither has a direction.
bool Session::hasSide() const {
    if (pending_.kind == static_cast<std::int32_t>(Kind::HeartRot)) return false;
    return !(hasCoverage() && pending_.coverage == 4);
}

bool Session::hasSecondDimension() const { return isPocket(pending_.kind); }

bool Session::setCoverage(std::int32_t coverage) {
    if (step_ != Editor || !hasCoverage() || (coverage != 4 && coverage != 2 && coverage != 1)) return false;
    pending_.coverage = coverage;
    status_.clear();
    return true;
}

bool Session::setSide(char side) {
    // Only heart rot is refused. Full shell rot still stores a side, which takes effect once
    // coverage drops to half or quarter.
    if (step_ != Editor || pending_.kind == static_cast<std::int32_t>(Kind::HeartRot)) return false;
    if (side != 'N' && side != 'S' && side != 'E' && side != 'W') return false;
    pending_.side = side;
    status_.clear();
    return true;
}

bool Session::selectDimension(std::int32_t index) {
    if (step_ != Editor || index < 0 || index > 1 || (index == 1 && !hasSecondDimension())) return false;
    dimensionIndex_ = index;
    const auto current = tenthsText(dimensionOf(pending_, index));
    // Zero means not set yet. Starting from empty text keeps a stray leading 0 out of the typed
    // number.
    entry_ = current == "0" ? std::string() : current;
    step_ = pending_.kind == static_cast<std::int32_t>(Kind::ShellRot) ? Keypad : Values;
    status_.clear();
    return true;
}

// Checks go from narrow to wide: the area's own geometry, then its table entry, then the whole
// input with the area added. Each failure has its own message and stays on the editor with
// pending_ intact.
bool Session::acceptArea() {
    if (step_ != Editor) return false;
    if (auto message = decayAreaError(input_.original, pending_); !message.empty()) {
        status_ = std::move(message);
        return false;
    }
    if (!referenceAvailable(input_.original, pending_, reference_)) {
        status_ = unavailableDimensions;
        return false;
    }
    // Working on a copy leaves input_ as it was when the combined evaluation fails. That
    // evaluation also refuses a list longer than maximumAreas.
    Input trial = input_;
    trial.areas.push_back(pending_);
    if (!evaluatesFully(evaluateCalculator(trial, reference_))) {
        status_ = cannotCalculate;
        return false;
    }
    input_ = std::move(trial);
    pending_ = Area{};
    pendingKindSet_ = false;
    step_ = Summary;
    status_.clear();
    return true;
}

bool Session::chooseValue(std::int32_t value) {
    if (step_ != Values) return false;
    // The value is stored unchecked; acceptArea tests it later together with the other dimension.
    dimensionOf(pending_, dimensionIndex_) = value;
    step_ = Editor;
    status_.clear();
    return true;
}

bool Session::enterKey(char key) {
    if (step_ != Keypad) return false;
    const bool hasPoint = entry_.find('.') != std::string::npos;
    if (key == '.') {
        // The point needs room for one digit after it within five characters: "120" may become
        // "120.5", but "1205" takes no point. A point typed first becomes "0.".
        if (hasPoint || entry_.size() >= 4) return false;
        if (entry_.empty()) entry_ = "0";
    } else if (key >= '0' && key <= '9') {
        // Once there is a point, a digit fits only directly behind it, so "2." takes a 5 and "2.5"
        // takes nothing more.
        if (entry_.size() >= 5 || (hasPoint && entry_.back() != '.')) return false;
    } else {
        return false;
    }
    entry_ += key;
    status_.clear();
    return true;
}

bool Session::clearEntry() {
    if (step_ != Keypad) return false;
    entry_.clear();
    status_.clear();
    return true;
}

bool Session::acceptEntry() {
    if (step_ != Keypad) return false;
    // Empty text and an unfinished "2." both fail to parse and get the same message as zero.
    const auto value = parseTenths(entry_);
    if (!value || *value <= 0) {
        status_ = invalidEntry;
        return false;
    }
    Area trial = pending_;
    // Always the first dimension, since selectDimension opens the keypad only for shell rot, which
    // has no second one.
    trial.first = *value;
    if (auto message = decayAreaError(input_.original, trial); !message.empty()) {
        status_ = std::move(message);
        return false;
    }
    pending_ = trial;
    step_ = Editor;
    status_.clear();
    return true;
}

// Leaving Types drops the pending area, but leaving Editor keeps it so that chooseKind can resume
// it.
bool Session::back() {
    switch (step_) {
    case Types:
        pending_ = Area{};
        pendingKindSet_ = false;
        step_ = Summary;
        break;
    case Editor: step_ = Types; break;
    case Values:
    case Keypad:
        entry_.clear();
        step_ = Editor;
        break;
    default: return false;
    }
    status_.clear();
    return true;
}

void Session::setStatus(std::string message) { status_ = std::move(message); }

// No operation leads out of Closed, so another showing needs a new Session. The original
// circumference stays in input_.
void Session::dismiss() {
    input_.areas.clear();
    pending_ = Area{};
    pendingKindSet_ = false;
    entry_.clear();
    status_.clear();
    step_ = Closed;
}

std::string dimensionCaption(std::int32_t kind, std::int32_t index) {
    switch (static_cast<Kind>(kind)) {
    case Kind::ShellRot: return "DEPTH";
    case Kind::ExteriorPocket: return index == 0 ? "WIDTH" : "DEPTH";
    case Kind::EnclosedPocket: return index == 0 ? "DIAMETER" : "SHELL THICK";
    case Kind::HeartRot: return "SHELL THICK";
    }
    // Reached only for a number that is no Kind; the caption is then empty.
    return {};
}

std::string dimensionText(std::int32_t kind, std::int32_t index, std::int32_t value) {
    const auto caption = dimensionCaption(kind, index);
    return value == 0 ? caption : caption + " " + tenthsText(value);
}

std::string valueText(std::int32_t kind, std::int32_t value) {
    // These two heart rot values fall where areaDeduction forces a disposition: DANGER up to 10
    // tenths, REJECT above that and below 20.
    if (kind == static_cast<std::int32_t>(Kind::HeartRot)) {
        if (value == 10) return "1 or less (DANGER)";
        if (value == 15) return "1.5 (REJECT)";
    }
    return tenthsText(value);
}

}  // namespace pole::decay
