#pragma once

#include <filesystem>
#include <string_view>

namespace pole {

// An image of the handheld entry screens: "icons/handheld/optimized/<name>"
// under the program folder's assets.
std::filesystem::path handheldIcon(std::string_view name);

}  // namespace pole
