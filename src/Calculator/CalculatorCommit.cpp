/*
 * Writes a calculator evaluation into an inspection record, all or nothing. Every change is made
 * to a copy that replaces the record in the last step, so an exception on the way leaves the
 * record untouched.
 */
#include "Calculator/CalculatorCommit.h"

#include "Calculator/CalculatorState.h"
#include "Platform/Utf.h"
#include "Records/Inspection.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pole::decay {

namespace {

constexpr std::size_t notesLimit = 255;  // UTF-16 code units

// UTF-16 code units of UTF-8 text; a byte that is not valid UTF-8 counts as
// the one unit of its replacement character.
std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    while (!text.empty()) {
        if (const auto decoded = platform::decodeUtf8CodePoint(text)) {
            // A code point above U+FFFF takes a surrogate pair: "é" counts 1, an emoji such as
            // U+1F600 counts 2.
            units += decoded->first > 0xFFFF ? 2 : 1;
            text.remove_prefix(decoded->second);
        } else {
            units += 1;
            text.remove_prefix(1);
        }
    }
    return units;
}

}  // namespace

void commitCalculatorResult(Inspection& record, const Input& input, const Evaluation& evaluation) {
    Inspection copy = record;
    const std::string formerDisposition = inspectionFieldText(record, "disposition");

    const std::int32_t rank = dispositionRank(evaluation.disposition);
    copy.fields["disposition"] = rank == 2 ? "DANGER" : rank == 1 ? "REJECT" : "";
    if (evaluation.effective) {
        std::int32_t effective = *evaluation.effective;
        // A disposition limits the value: 30 with a cap of 25 is saved as 25, while 20 stays 20.
        if (rank != 0) effective = std::min(effective, dispositionCap(rank, input.original));
        copy.fields["effective"] = std::to_string(effective);
        copy.fields["effective_basis"] = rank != 0 ? "disposition-assigned" : "calculator-deduction";
    }
    copy.fields["calculator_input"] = writeCalculatorState(input);
    copy.fields["calculator_reference"] = evaluation.referenceId;
    copy.fields["calculator_layer"] = "1";
    copy.fields["drawing_strokes"] = "";
    // A commit never lowers the disposition: a former rank of 2 against a new rank of 1 keeps the
    // former text.
    if (dispositionRank(formerDisposition) > rank) copy.fields["disposition"] = formerDisposition;

    if (const auto findings = findingsText(input); !findings.empty()) {
        if (!copy.notes.empty() && copy.notes.back() != ' ') copy.notes += ' ';
        copy.notes += findings;
        // Exactly 255 units still pass. Without findings the notes are unchanged and their length
        // is not checked.
        if (utf16Length(copy.notes) > notesLimit)
            throw std::runtime_error(
                "Calculator comments would exceed 255 characters. Shorten Comments before committing. No "
                "calculator changes were applied.");
    }
    // Computed after all other changes, so the key is taken from the contents about to be
    // committed.
    copy.fields["calculator_signature"] = decayStateKey(copy);
    record = std::move(copy);
}

}  // namespace pole::decay
