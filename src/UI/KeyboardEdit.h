#pragma once

#include <string>
#include <string_view>

namespace pole {

struct KeyboardEdit {
    std::u16string text;
    int caret = 0;  // insertion point after the edit
    bool operator==(const KeyboardEdit&) const = default;
};

// One key of the on-screen keyboard applied to a text box's text, in UTF-16
// code units. The selection is clamped to the text. Backspace deletes the
// selection, else the unit before the insertion point (both units of a
// surrogate pair). A maximum length above 0 cuts the key text to the room
// left, counting the selection being replaced as room.
KeyboardEdit editText(std::u16string_view text, int selectionStart, int selectionLength, std::u16string_view key,
                      bool backspace, int maximumLength);

}  // namespace pole
