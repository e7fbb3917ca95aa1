#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace pole {

// How a typed value stands by its caller's rules.
enum class KeypadVerdict {
    Incomplete,  // not acceptable yet; more keys may make it so
    Acceptable,
    OutOfRange,  // beyond the limits: the keypad warns and starts again
};

// Where the "." key of a value with decimals sits: in the keypad's last row
// (the full-width button below the keys is then "Clear"), or full width
// below the keys (and "Clear" takes the keypad's place).
enum class PointKey { BelowKeys, InKeypad };

// One value for the numeric keypad, described by its caller: the keypad
// holds no rules of its own.
struct KeypadEntry {
    QString title;
    QString caption;        // a hint above the read-out; none when empty
    std::string text;       // the starting text
    int wholeDigits = 3;    // digits before the point
    int decimals = 0;       // digits after it; without any there is no "." key
    PointKey point = PointKey::BelowKeys;
    std::function<KeypadVerdict(const std::string& text)> validator;
};

// Whether the text has room for one more digit.
bool takesDigit(const KeypadEntry& entry, const std::string& text);

// The text after the "." key: unchanged without decimals or when it holds a
// point; an empty text becomes "0.".
std::string withPoint(const KeypadEntry& entry, std::string text);

// The text after a digit key: a digit beyond the limits is dropped.
std::string withDigit(const KeypadEntry& entry, std::string text, char digit);

// The text after the digits typed since the keypad opened, with no other key
// pressed: the starting text followed by them while that fits the limits,
// else the digits alone, so a whole value typed over an offered start (a
// year over "19", a new value over the old one) is what the person typed.
// None when the digits alone do not fit: the last one is dropped.
std::optional<std::string> typedOverStart(const KeypadEntry& entry, const std::string& digits);

// The validator's verdict; without one any text is acceptable.
KeypadVerdict verdictOf(const KeypadEntry& entry, const std::string& text);

}  // namespace pole
