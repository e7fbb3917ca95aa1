#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pole::platform {

// The code point a strict UTF-8 sequence at the front of `text` encodes and
// the sequence's length, or nothing (see decodeUtf8).
std::optional<std::pair<char32_t, std::size_t>> decodeUtf8CodePoint(std::string_view text);

// Whether the text is strict UTF-8 (see decodeUtf8), without decoding it.
bool isValidUtf8(std::string_view text);

// Strict UTF-8 decoding: overlong forms, surrogates, code points above
// U+10FFFF and truncated sequences give no value.
std::optional<std::u16string> decodeUtf8(std::string_view text);

// Lenient UTF-16 encoding: an unpaired surrogate becomes U+FFFD.
std::string encodeUtf8(std::u16string_view text);

}  // namespace pole::platform
