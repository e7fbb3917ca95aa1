#pragma once

#include <string>
#include <string_view>

namespace pole::platform {

// A random version-4 GUID in braced upper-case form, 38 characters:
// "{XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}". Throws std::runtime_error when
// the random source fails: OpenSSL reports no errno, and each caller throws
// its own sentence instead.
std::string newGuid();

bool isGuidText(std::string_view text);

}  // namespace pole::platform
