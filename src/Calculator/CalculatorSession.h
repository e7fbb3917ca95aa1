#pragma once

#include "Calculator/DecayEvaluation.h"
#include "Calculator/DecayModel.h"
#include "Calculator/DecayReference.h"

#include <cstdint>
#include <string>

namespace pole::decay {

// The editing state of one showing of the calculator dialog and the
// operations of its buttons. Every operation clears `status` when it
// succeeds and leaves a refusal's message there otherwise.
class Session {
public:
    // The screens, in `step`.
    enum Step : std::int32_t { Summary = 0, Types = 1, Editor = 2, Values = 3, Keypad = 4, Closed = 5 };

    // Throws std::invalid_argument "Original circumference must be 14 to 120
    // whole inches." outside 14..120.
    Session(std::int32_t original, Reference reference);

    const Reference& reference() const { return reference_; }
    // The accepted areas and the original circumference.
    const Input& input() const { return input_; }
    // The area being edited.
    const Area& pending() const { return pending_; }
    std::int32_t step() const { return step_; }
    // The dimension the values screen or the keypad is for.
    std::int32_t dimensionIndex() const { return dimensionIndex_; }
    const std::string& entry() const { return entry_; }    // keypad text
    const std::string& status() const { return status_; }  // refusal shown at the top; empty for none

    // The evaluation of the accepted areas.
    Evaluation evaluation() const;
    // The effective circumference the summary shows: the evaluation's, or
    // the original until an area has been accepted.
    std::int32_t effectiveShown() const;
    // True when the input evaluates completely to an effective circumference.
    bool complete() const;

    // Whether "Add Area" and a kind's button take a press.
    bool canAddArea() const;
    bool canChooseKind(std::int32_t kind) const;

    // Summary: start a new area (step 1).
    bool addArea();
    // Types: edit an area of this kind; the same kind again resumes the
    // pending one (step 2).
    bool chooseKind(std::int32_t kind);
    // Editor: coverage 4, 2 or 1 (shell rot only), side (not heart rot).
    bool setCoverage(std::int32_t coverage);
    bool setSide(char side);
    // Editor: go to the table values (pockets, heart rot) or the keypad
    // (shell rot depth) of a dimension.
    bool selectDimension(std::int32_t index);
    // Editor: accept the pending area into the input (step 0).
    bool acceptArea();
    // Table values: take a value for the dimension being chosen (step 2).
    bool chooseValue(std::int32_t value);
    // Keypad: one character; "Clear"; ACCEPT of the typed depth (step 2).
    bool enterKey(char key);
    bool clearEntry();
    bool acceptEntry();
    // BACK from steps 1 to 4.
    bool back();
    // "Dismiss": forget everything entered (step 5).
    void dismiss();

    // Whether the editor shows coverage and side buttons for the pending area.
    bool hasCoverage() const;
    bool hasSide() const;
    // Whether the pending kind has a second dimension (the two pockets).
    bool hasSecondDimension() const;

    // Shows a message from outside the session (a failed save, a document
    // that would not open) until the next operation; empty clears it.
    void setStatus(std::string message);

private:
    Reference reference_;
    Input input_;
    Area pending_;
    bool pendingKindSet_ = false;  // the kind of `pending_` has been chosen
    std::int32_t step_ = Summary;
    std::int32_t dimensionIndex_ = 0;
    std::string entry_;
    std::string status_;
};

// The caption of a dimension of a kind: "DEPTH", "WIDTH", "DIAMETER",
// "SHELL THICK".
std::string dimensionCaption(std::int32_t kind, std::int32_t index);

// The text of a dimension button: the caption, and the value once set
// ("WIDTH 2.5").
std::string dimensionText(std::int32_t kind, std::int32_t index, std::int32_t value);

// The text of a table value button: tenths, except the heart rot shells
// "1 or less (DANGER)" and "1.5 (REJECT)".
std::string valueText(std::int32_t kind, std::int32_t value);

}  // namespace pole::decay
