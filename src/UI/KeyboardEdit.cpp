/*
 * Computes the text and caret after one on-screen key as a single replacement: the clamped range
 * of from and count is cut out and key is put in its place. Backspace is the same replacement with
 * an empty key.
 */
#include "UI/KeyboardEdit.h"

#include <algorithm>

namespace pole {
namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

KeyboardEdit editText(std::u16string_view text, int selectionStart, int selectionLength, std::u16string_view key,
                      bool backspace, int maximumLength) {
    const auto length = static_cast<std::ptrdiff_t>(text.size());
    std::ptrdiff_t from = std::clamp<std::ptrdiff_t>(selectionStart, 0, length);
    std::ptrdiff_t count = std::clamp<std::ptrdiff_t>(selectionLength, 0, length - from);

    if (backspace) {
        key = {};
        if (count == 0 && from > 0) {
            // The test for from >= 2 keeps the look-behind inside the text when only one unit
            // precedes the caret.
            const bool pair = from >= 2 && isLowSurrogate(text[static_cast<std::size_t>(from - 1)]) &&
                              isHighSurrogate(text[static_cast<std::size_t>(from - 2)]);
            count = pair ? 2 : 1;
            from -= count;
        }
    }
    if (maximumLength > 0) {
        // With "abcd", two units selected from 1, key "xyz" and a maximum of 4, room is 4 - (4 -
        // 2) = 2, giving "axyd" with the caret at 3.
        const std::ptrdiff_t room = std::max<std::ptrdiff_t>(maximumLength - (length - count), 0);
        if (static_cast<std::ptrdiff_t>(key.size()) > room) key = key.substr(0, static_cast<std::size_t>(room));
    }

    KeyboardEdit edit;
    edit.text.reserve(text.size() - static_cast<std::size_t>(count) + key.size());
    edit.text.append(text.substr(0, static_cast<std::size_t>(from)));
    edit.text.append(key);
    edit.text.append(text.substr(static_cast<std::size_t>(from + count)));
    edit.caret = static_cast<int>(from + static_cast<std::ptrdiff_t>(key.size()));
    return edit;
}

}  // namespace pole
