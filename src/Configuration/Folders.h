#pragma once

#include <filesystem>

namespace pole {

// The program folder (the folder of the running executable), which holds the
// default configuration files and every other asset. Throws
// std::runtime_error "Cannot locate application assets.".
std::filesystem::path assetsDirectory();

// The data folder: the "--data-dir" folder when one was given, else
// "Ardvane" in the user's local application-data folder. Does not create it.
// Throws std::system_error when the local application-data folder is unknown.
std::filesystem::path dataDirectory();

// Sets the "--data-dir" override (made absolute); an empty path clears it.
// Called once by the application entry before anything reads a folder.
void setDataDirectoryOverride(const std::filesystem::path& folder);

// The "settings.xml" in force. It lives in the data folder (created private
// when missing), copied there once from the program folder's default and
// never overwritten; an active configuration version's copy takes its place
// (config::settingsFilePath).
std::filesystem::path settingsPath();

}  // namespace pole
