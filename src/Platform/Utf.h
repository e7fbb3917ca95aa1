#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pole::platform {

// Strict UTF-8 decoding: overlong forms, surrogates, code points above
// U+10FFFF and truncated sequences give no value.
std::optional<std::u16string> decodeUtf8(std::string_view text);

// Lenient UTF-16 encoding: an unpaired surrogate becomes U+FFFD.
std::string encodeUtf8(std::u16string_view text);

}  // namespace pole::platform
