#include "Calculator/CalculatorSession.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pole::decay {

namespace {

constexpr const char* unavailableDimensions = "Select dimensions available for this circumference.";
constexpr const char* cannotCalculate = "Cannot calculate Eff Circ for these entries. Check dimensions or use manual entry.";
constexpr const char* invalidEntry = "Enter a positive value with at most one decimal.";

bool isPocket(std::int32_t kind) {
    return kind == static_cast<std::int32_t>(Kind::ExteriorPocket) ||
           kind == static_cast<std::int32_t>(Kind::EnclosedPocket);
}

bool evaluatesFully(const Evaluation& evaluation) {
    return evaluation.complete && evaluation.referencesAvailable && evaluation.effective.has_value();
}

std::int32_t& dimensionOf(Area& area, std::int32_t index) { return index == 0 ? area.first : area.second; }

}  // namespace

Session::Session(std::int32_t original, Reference loaded) : reference(std::move(loaded)) {
    if (original < 14 || original > 120)
        throw std::invalid_argument("Original circumference must be 14 to 120 whole inches.");
    input.original = original;
}

Evaluation Session::evaluation() const { return evaluateCalculator(input, reference); }

std::int32_t Session::effectiveShown() const {
    if (input.areas.empty()) return input.original;
    const auto result = evaluation();
    return result.effective ? *result.effective : input.original;
}

bool Session::complete() const { return evaluatesFully(evaluation()); }

bool Session::canAddArea() const { return input.areas.size() < maximumAreas; }

bool Session::canChooseKind(std::int32_t kind) const {
    if (!canAddArea() || kind < 0 || kind > static_cast<std::int32_t>(Kind::HeartRot)) return false;
    if (kind == static_cast<std::int32_t>(Kind::ShellRot)) return true;
    return std::none_of(input.areas.begin(), input.areas.end(), [kind](const Area& area) { return area.kind == kind; });
}

bool Session::addArea() {
    if (step != Summary || !canAddArea()) return false;
    pending = Area{};
    pendingKindSet = false;
    status.clear();
    step = Types;
    return true;
}

bool Session::chooseKind(std::int32_t kind) {
    if (step != Types || !canChooseKind(kind)) return false;
    if (!pendingKindSet || pendingKind != kind) pending = Area{kind, 0, 0, 4, 'N'};
    pendingKind = kind;
    pendingKindSet = true;
    status.clear();
    step = Editor;
    return true;
}

bool Session::hasCoverage() const { return pending.kind == static_cast<std::int32_t>(Kind::ShellRot); }

bool Session::hasSide() const {
    if (pending.kind == static_cast<std::int32_t>(Kind::HeartRot)) return false;
    return !(hasCoverage() && pending.coverage == 4);
}

bool Session::hasSecondDimension() const { return isPocket(pending.kind); }

bool Session::setCoverage(std::int32_t coverage) {
    if (step != Editor || !hasCoverage() || (coverage != 4 && coverage != 2 && coverage != 1)) return false;
    pending.coverage = coverage;
    status.clear();
    return true;
}

bool Session::setSide(char side) {
    if (step != Editor || pending.kind == static_cast<std::int32_t>(Kind::HeartRot)) return false;
    if (side != 'N' && side != 'S' && side != 'E' && side != 'W') return false;
    pending.side = side;
    status.clear();
    return true;
}

bool Session::selectDimension(std::int32_t index) {
    if (step != Editor || index < 0 || index > 1 || (index == 1 && !hasSecondDimension())) return false;
    dimensionIndex = index;
    const auto current = tenthsText(dimensionOf(pending, index));
    entry = current == "0" ? std::string() : current;
    step = pending.kind == static_cast<std::int32_t>(Kind::ShellRot) ? Keypad : Values;
    status.clear();
    return true;
}

bool Session::acceptArea() {
    if (step != Editor) return false;
    if (auto message = decayAreaError(input.original, pending); !message.empty()) {
        status = std::move(message);
        return false;
    }
    if (!referenceAvailable(input.original, pending, reference)) {
        status = unavailableDimensions;
        return false;
    }
    Input trial = input;
    trial.areas.push_back(pending);
    if (!evaluatesFully(evaluateCalculator(trial, reference))) {
        status = cannotCalculate;
        return false;
    }
    input = std::move(trial);
    pending = Area{};
    pendingKindSet = false;
    step = Summary;
    status.clear();
    return true;
}

bool Session::chooseValue(std::int32_t value) {
    if (step != Values) return false;
    dimensionOf(pending, dimensionIndex) = value;
    step = Editor;
    status.clear();
    return true;
}

bool Session::enterKey(char key) {
    if (step != Keypad) return false;
    const bool hasPoint = entry.find('.') != std::string::npos;
    if (key == '.') {
        if (hasPoint || entry.size() >= 4) return false;
        if (entry.empty()) entry = "0";
    } else if (key >= '0' && key <= '9') {
        if (entry.size() >= 5 || (hasPoint && entry.back() != '.')) return false;
    } else {
        return false;
    }
    entry += key;
    status.clear();
    return true;
}

bool Session::clearEntry() {
    if (step != Keypad) return false;
    entry.clear();
    status.clear();
    return true;
}

bool Session::acceptEntry() {
    if (step != Keypad) return false;
    const auto value = parseTenths(entry);
    if (!value || *value <= 0) {
        status = invalidEntry;
        return false;
    }
    Area trial = pending;
    trial.first = *value;
    if (auto message = decayAreaError(input.original, trial); !message.empty()) {
        status = std::move(message);
        return false;
    }
    pending = trial;
    step = Editor;
    status.clear();
    return true;
}

bool Session::back() {
    switch (step) {
    case Types:
        pending = Area{};
        pendingKindSet = false;
        step = Summary;
        break;
    case Editor: step = Types; break;
    case Values:
    case Keypad:
        entry.clear();
        step = Editor;
        break;
    default: return false;
    }
    status.clear();
    return true;
}

void Session::dismiss() {
    input.areas.clear();
    pending = Area{};
    pendingKindSet = false;
    entry.clear();
    status.clear();
    step = Closed;
}

std::string dimensionCaption(std::int32_t kind, std::int32_t index) {
    switch (static_cast<Kind>(kind)) {
    case Kind::ShellRot: return "DEPTH";
    case Kind::ExteriorPocket: return index == 0 ? "WIDTH" : "DEPTH";
    case Kind::EnclosedPocket: return index == 0 ? "DIAMETER" : "SHELL THICK";
    case Kind::HeartRot: return "SHELL THICK";
    }
    return {};
}

std::string dimensionText(std::int32_t kind, std::int32_t index, std::int32_t value) {
    const auto caption = dimensionCaption(kind, index);
    return value == 0 ? caption : caption + " " + tenthsText(value);
}

std::string valueText(std::int32_t kind, std::int32_t value) {
    if (kind == static_cast<std::int32_t>(Kind::HeartRot)) {
        if (value == 10) return "1 or less (DANGER)";
        if (value == 15) return "1.5 (REJECT)";
    }
    return tenthsText(value);
}

}  // namespace pole::decay
