/*
 * Runs editText() through a table of single key presses, each giving the text, selection, key and
 * length limit before the edit and the text and caret expected after it. Positions and lengths
 * count UTF-16 units, so an emoji takes two. The cases cover typing, backspace, the length limit
 * and selections that lie outside the text.
 */
#include "UI/KeyboardEdit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pole::editText;
using pole::KeyboardEdit;

struct Case {
    const char* name;
    std::u16string text;
    // May lie outside the text: in abc, a start of 10 is clamped to 3 and one of -3 to 0.
    int selectionStart;
    int selectionLength;
    std::u16string key;
    // When set, the key is ignored, even if it is not empty.
    bool backspace;
    // 0 means no limit. Otherwise the room is the limit less what stays once the selection is
    // removed: for abcde with two units selected and a limit of 5, 5 - 3 leaves room for both
    // units of XY.
    int maximumLength;
    KeyboardEdit expected;
};

// U+1F600 as a surrogate pair.
const std::u16string emoji = u"\U0001F600";
const char16_t loneLow = 0xDC00;
// The same high half that begins the emoji, so two of them fail to pair only because the second is
// not a low half.
const char16_t loneHigh = 0xD83D;

TEST(KeyboardEditTest, EditsInUtf16Units) {
    const Case cases[] = {
        {"types at the insertion point", u"abcd", 2, 0, u"X", false, 0, {u"abXcd", 3}},
        {"replaces the selection", u"abcd", 1, 2, u"X", false, 0, {u"aXd", 2}},
        {"backspace removes one unit", u"abc", 3, 0, u"", true, 0, {u"ab", 2}},
        {"backspace removes a surrogate pair whole", u"a" + emoji, 3, 0, u"", true, 0, {u"a", 1}},
        {"backspace inside a pair removes one unit", u"a" + emoji, 2, 0, u"", true, 0, {u"a" + emoji.substr(1), 1}},
        {"backspace after a lone low surrogate removes one unit", std::u16string(u"ab") + loneLow, 3, 0, u"", true, 0,
         {u"ab", 2}},
        {"two high surrogates are no pair", std::u16string(1, loneHigh) + loneHigh, 2, 0, u"", true, 0,
         {std::u16string(1, loneHigh), 1}},
        {"backspace removes exactly the selection", u"abcdef", 1, 3, u"ignored", true, 0, {u"aef", 1}},
        {"backspace at the start changes nothing", u"abc", 0, 0, u"", true, 0, {u"abc", 0}},
        {"backspace on empty text", u"", 0, 0, u"", true, 5, {u"", 0}},
        {"room for one more under the maximum", u"abcd", 4, 0, u"e", false, 5, {u"abcde", 5}},
        {"no room at the maximum", u"abcde", 5, 0, u"f", false, 5, {u"abcde", 5}},
        {"a replaced selection counts as room", u"abcde", 1, 2, u"XY", false, 5, {u"aXYde", 3}},
        {"key cut to the room left", u"abcd", 4, 0, u"xyz", false, 5, {u"abcdx", 5}},
        {"text over the maximum leaves no room", u"abcdefg", 7, 0, u"x", false, 5, {u"abcdefg", 7}},
        {"no maximum never cuts", std::u16string(300, u'a'), 300, 0, u"SPACE", false, 0,
         {std::u16string(300, u'a') + u"SPACE", 305}},
        {"selection start beyond the text is clamped", u"abc", 10, 4, u"X", false, 0, {u"abcX", 4}},
        {"negative selection is clamped", u"abc", -3, -1, u"X", false, 0, {u"Xabc", 1}},
        {"selection length clamped to the text", u"abc", 1, 99, u"X", false, 0, {u"aX", 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyboardEdit edit = editText(c.text, c.selectionStart, c.selectionLength, c.key, c.backspace, c.maximumLength);
        EXPECT_TRUE(edit.text == c.expected.text);
        EXPECT_EQ(edit.caret, c.expected.caret);
    }
}

}  // namespace
