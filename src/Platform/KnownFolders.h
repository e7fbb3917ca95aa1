#pragma once

#include <filesystem>

namespace pole::platform {

// The user's local application-data folder: $XDG_DATA_HOME, else
// $HOME/.local/share. Empty when neither can be determined.
std::filesystem::path localAppDataFolder();

// The user's configuration folder: $XDG_CONFIG_HOME, else $HOME/.config.
// Empty when neither can be determined.
std::filesystem::path userConfigFolder();

// The folder of the running executable. Empty when it cannot be read.
std::filesystem::path programFolder();

}  // namespace pole::platform
