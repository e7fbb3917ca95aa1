#pragma once

#include <filesystem>

namespace pole::config {

// Checks a staged configuration set as a whole: every required file present,
// every file accepted by its reader, the comment codes unique, the logo a
// usable image and the sync files well formed. Throws the first failure as
// std::runtime_error; reads only.
void validateConfigurationFolder(const std::filesystem::path& folder);

}  // namespace pole::config
