#pragma once

#include <string>
#include <string_view>

namespace pole::invoice::rules {

// The simple (one to one) Unicode lower-case mapping of one code point;
// code points without a lower-case form are returned unchanged.
char32_t simpleLowercase(char32_t codePoint);

// Lower-cases UTF-16 text code point by code point; unpaired surrogates are
// kept as they are.
std::u16string simpleLowercase(std::u16string_view text);

}  // namespace pole::invoice::rules
